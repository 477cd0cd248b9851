/*
 * Checks how JSON values are saved to and loaded from files in the tool data folder. A save has to
 * produce an exact byte layout, and one that fails or is killed has to leave the earlier content
 * whole. A load answers a missing, damaged or unreadable file with the caller's default, and
 * load_data also tells which state it met. Damaged bytes stay in place until the next save, which
 * moves them aside before writing. Checks that need another user, a size limit, rival writers or a
 * sudden death fork child processes, and the parent judges their exit status and the files they
 * leave.
 */
#include "blocks/helpers/data_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tied_spawn.h"

using helpers::Json;
using testing_support::names_in;
using testing_support::read_bytes;
using testing_support::ScratchEnv;
using testing_support::write_bytes;

namespace {

// Each test works in its own ScratchEnv; memory_ stays empty unless the test calls
// data_in_memory().
class DataStore : public ::testing::Test {
  protected:
    ScratchEnv env;
    // Only builds a path below the ScratchEnv folder: it creates nothing and doesn't follow
    // APPDATA. Tests that have called data_in_memory() must therefore ask helpers::data_dir()
    // instead, and tests that need the folder to exist go through helpers::data_path().
    std::filesystem::path file(const std::string& name) const { return env.data_dir() / name; }

    // Moves the app data folder into memory, where there is a memory file
    // system: the tests that use it check how processes leave and share
    // the file, not the disk, and saves without a real flush are fast
    // enough for thousands within seconds.
    void data_in_memory() {
        // mkdtemp replaces the six X in place, so the string must be writable and afterwards holds
        // the real folder name. Without /dev/shm, or when mkdtemp fails, APPDATA is left as it was
        // and the test runs in the ordinary scratch folder. Call this before the first save, or
        // the earlier files stay in the old folder.
        std::string tmpl = "/dev/shm/qrn-store.XXXXXX";
        if (std::filesystem::is_directory("/dev/shm") && ::mkdtemp(tmpl.data())) {
            memory_ = tmpl;
            ::setenv("APPDATA", memory_.c_str(), 1);
        }
    }
    // Runs after a failed assertion as well, so the memory folder doesn't pile up. The error_code
    // form keeps a failed removal from throwing.
    void TearDown() override {
        std::error_code ec;
        if (!memory_.empty()) std::filesystem::remove_all(memory_, ec);
    }

  private:
    std::filesystem::path memory_;
};

// Runs `fn` in a child process and returns its exit status (-1 when it did
// not exit normally). Lets a test change process limits or its user
// without touching the test process.
int in_child(const std::function<int()>& fn) {
    pid_t pid = ::fork();
    // _exit keeps the child from flushing output buffered by the test process a second time. An
    // EXPECT that fails inside fn would be lost with the child, so callers report through distinct
    // return codes.
    if (pid == 0) ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The unprivileged user the access tests run as when the tests run as root,
// who would otherwise pass every permission check.
constexpr uid_t NOBODY = 65534;
// Returns 0 when the process is already unprivileged or has just become so. Call it only in a
// child: root given up through setuid cannot be taken back.
int as_plain_user() {
    if (::geteuid() != 0) return 0;
    // The group goes first, because after setuid the process no longer has the right to change it.
    // The 99 differs from the codes the callers return for their own checks.
    if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) return 99;
    return 0;
}

// The format test fills all three fields; the test of broken files leaves data as a null value and
// uses only the bytes.
struct Case {
    const char* what;
    Json data;
    std::string bytes;
};

// The layout has one blank of indent per level, CRLF line ends and no line end after the last
// bracket. Keys stay in the order they were given, Arabic is written as it is, and empty
// containers stay on one line. A whole floating number keeps its fraction (1.0), so it reads back
// as the same kind of number.
TEST_F(DataStore, WritesTheExactFileFormat) {
    const Case cases[] = {
        {"keys keep their order", Json::parse(R"({"eye": 20, "water": 60})"),
         "{\r\n \"eye\": 20,\r\n \"water\": 60\r\n}"},
        {"keys not in sorted order stay as given",
         Json::object({{"zeta", 1}, {"alpha", 2}, {"mid", 3}}),
         "{\r\n \"zeta\": 1,\r\n \"alpha\": 2,\r\n \"mid\": 3\r\n}"},
        {"nested data with Arabic and empty containers",
         Json::parse(R"({"city": "القاهرة", "on": true, "alerts": {"الفجر": false, "offset": -2.5},
                         "items": [{"t": "نص", "pin": null}, [], {}], "none": [], "nothing": {}})"),
         "{\r\n"
         " \"city\": \"القاهرة\",\r\n"
         " \"on\": true,\r\n"
         " \"alerts\": {\r\n"
         "  \"الفجر\": false,\r\n"
         "  \"offset\": -2.5\r\n"
         " },\r\n"
         " \"items\": [\r\n"
         "  {\r\n"
         "   \"t\": \"نص\",\r\n"
         "   \"pin\": null\r\n"
         "  },\r\n"
         "  [],\r\n"
         "  {}\r\n"
         " ],\r\n"
         " \"none\": [],\r\n"
         " \"nothing\": {}\r\n"
         "}"},
        {"texts that need escapes keep them on one line",
         Json::array({"a\"b\\c", "line\nnext\r\tend", std::string("nul\x01", 4), "/ and é"}),
         "[\r\n"
         " \"a\\\"b\\\\c\",\r\n"
         " \"line\\nnext\\r\\tend\",\r\n"
         " \"nul\\u0001\",\r\n"
         " \"/ and é\"\r\n"
         "]"},
        {"an empty object", Json::object(), "{}"},
        {"an empty array", Json::array(), "[]"},
        {"a lone text", Json("مرحبا"), "\"مرحبا\""},
        {"numbers", Json::array({0, 1.0, 1e100, -7, 12345678901234LL, 0.1}),
         "[\r\n 0,\r\n 1.0,\r\n 1e+100,\r\n -7,\r\n 12345678901234,\r\n 0.1\r\n]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case goes to the same name, so from the second on the save also replaces a file of
        // another length.
        helpers::save_json("fmt.json", c.data);
        EXPECT_EQ(read_bytes(file("fmt.json")), c.bytes);
        // The text "default" is not the value of any case, so a load that fell back to it could
        // not pass.
        EXPECT_EQ(helpers::load_json("fmt.json", Json("default")), c.data);
    }
}

TEST_F(DataStore, FilesLiveInTheToolDataFolder) {
    EXPECT_EQ(helpers::data_path("breaks.json"), env.data_dir() / "breaks.json");
    EXPECT_TRUE(std::filesystem::is_directory(env.data_dir()));

    // APPDATA, when set, is the roaming folder, read anew at each call.
    auto roaming = env.dir() / "Roaming";
    ::setenv("APPDATA", roaming.c_str(), 1);
    EXPECT_EQ(helpers::data_path("breaks.json"), roaming / "Brixmont" / "data" / "breaks.json");
    helpers::save_json("breaks.json", Json::object({{"eye", 20}}));
    EXPECT_TRUE(std::filesystem::is_regular_file(roaming / "Brixmont" / "data" / "breaks.json"));
    ::unsetenv("APPDATA");
    // The save under APPDATA must have gone to the roaming folder alone, with no copy in the usual
    // one.
    EXPECT_FALSE(std::filesystem::exists(file("breaks.json")));
}

TEST_F(DataStore, FirstReadGivesTheDefault) {
    const Json def = Json::object({{"eye", 20}, {"on", false}});
    EXPECT_EQ(helpers::load_json("prayer_cfg.json", def), def);
    // Handing out the default doesn't write it to disk.
    EXPECT_FALSE(std::filesystem::exists(file("prayer_cfg.json")));
}

TEST_F(DataStore, UnusableFilesGiveTheDefaultAndTheNextSaveMendsThem) {
    // The 100000-deep text has matching brackets, so a check for broken syntax alone would not
    // turn it away; loading it must still end in the default and not in a crash.
    const Case broken[] = {
        {"broken JSON", {}, "{\"eye\": 20,"},
        {"cut in half", {}, "{\r\n \"eye\": 2"},
        {"empty", {}, ""},
        {"Latin-1 text", {}, "{\"city\": \"caf\xe9\"}"},
        {"stray bytes", {}, "\xff\xfe{}"},
        {"trailing garbage", {}, "{} x"},
        {"nested 100000 deep",
         {},
         "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
    };
    const Json def = Json::object({{"default", true}});
    const Json fresh = Json::object({{"eye", 25}, {"name", "تمام"}});
    for (const auto& c : broken) {
        SCOPED_TRACE(c.what);
        // data_path() makes the folder, which doesn't exist yet in the first round.
        write_bytes(helpers::data_path("b.json"), c.bytes);
        EXPECT_EQ(helpers::load_json("b.json", def), def);
        helpers::save_json("b.json", fresh);
        // fresh differs from def, so this shows that the file was really read.
        EXPECT_EQ(helpers::load_json("b.json", def), fresh);
    }
}

TEST_F(DataStore, ADamagedFileIsNeverWrittenOverButSetAside) {
    const std::string good =
        "{\r\n \"city\": \"أسوان\",\r\n \"method\": \"رابطة العالم الإسلامي\"\r\n}";
    std::string ff = good;
    // Bytes 0 to 12 run from the brace to the quote that opens the city's name. Bytes 13 and 14
    // are its first Arabic letter, so 0xFF breaks that letter and the text is no longer UTF-8.
    ff[14] = '\xff';
    std::string nul = good;
    // Byte 5 is the c of "city", so the NUL sits inside a key.
    nul[5] = '\0';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a byte set to 0xFF", ff},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"a NUL inside", nul},
        {"not JSON", "city = Aswan"},
    };
    const Json def = Json::object({{"city", "القاهرة"}});
    const Json fresh = Json::object({{"city", "الجيزة"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case set aside, so that the counts below start from zero.
        std::filesystem::remove_all(env.data_dir());
        write_bytes(helpers::data_path("prayer_cfg.json"), c.bytes);
        // load_data tells damage apart from a missing file, which load_json can't, as both give
        // the default there.
        auto loaded = helpers::load_data("prayer_cfg.json", def);
        EXPECT_EQ(loaded.state, text::FileState::Damaged);
        EXPECT_EQ(loaded.value, def);
        EXPECT_EQ(helpers::load_json("prayer_cfg.json", def), def);
        // Reading changes nothing.
        EXPECT_EQ(read_bytes(file("prayer_cfg.json")), c.bytes);
        EXPECT_TRUE(testing_support::set_aside_files(env.data_dir(), "prayer_cfg").empty());

        helpers::save_json("prayer_cfg.json", fresh);
        EXPECT_EQ(helpers::load_json("prayer_cfg.json", def), fresh);
        auto aside = testing_support::set_aside_files(env.data_dir(), "prayer_cfg");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0].extension(), ".json");
        // The copy set aside holds the damaged bytes unchanged, so whatever can still be read in
        // them is not lost.
        EXPECT_EQ(read_bytes(aside[0]), c.bytes);
        // A whole file is replaced as before, with nothing set aside.
        helpers::save_json("prayer_cfg.json", def);
        EXPECT_EQ(testing_support::set_aside_files(env.data_dir(), "prayer_cfg").size(), 1u);
    }
    // Missing is no damage.
    std::filesystem::remove_all(env.data_dir());
    // The state must be Missing and not Damaged, since the save that follows has nothing to set
    // aside.
    EXPECT_EQ(helpers::load_data("prayer_cfg.json", def).state, text::FileState::Missing);
    helpers::save_json("prayer_cfg.json", fresh);
    EXPECT_TRUE(testing_support::set_aside_files(env.data_dir(), "prayer_cfg").empty());
}

TEST_F(DataStore, AnOversizedFileIsDamagedAndNeverRead) {
    // 100 MB that take no room: a sparse file, its bytes never read.
    const auto p = helpers::data_path("breaks.json");
    write_bytes(p, "{}");
    // Growing the file adds zero bytes after the braces: 100u << 20 is 104857600 bytes, all but
    // two of them a hole.
    std::filesystem::resize_file(p, 100u << 20);
    auto loaded = helpers::load_data("breaks.json", Json(1));
    EXPECT_EQ(loaded.state, text::FileState::Damaged);
    EXPECT_EQ(loaded.value, Json(1));
    EXPECT_EQ(text::read_bounded(p, text::JSON_FILE_MAX_BYTES).state, text::FileState::Damaged);
    // Just at the bound is still read.
    write_bytes(file("at_bound.json"),
                "\"" + std::string(text::JSON_FILE_MAX_BYTES - 2, 'x') + "\"");
    // The two quotes count as well: MAX - 2 letters plus 2 make exactly the bound, which is
    // accepted.
    EXPECT_EQ(helpers::load_data("at_bound.json", Json(1)).state, text::FileState::Ok);
    // One letter more gives MAX - 1 + 2 = MAX + 1 bytes. The text is still valid JSON, so only its
    // size makes it damaged.
    write_bytes(file("past_bound.json"),
                "\"" + std::string(text::JSON_FILE_MAX_BYTES - 1, 'x') + "\"");
    EXPECT_EQ(helpers::load_data("past_bound.json", Json(1)).state, text::FileState::Damaged);

    helpers::save_json("breaks.json", Json::object());
    auto aside = testing_support::set_aside_files(env.data_dir(), "breaks");
    ASSERT_EQ(aside.size(), 1u);
    // The full size shows that the file was set aside whole, not cut to the bound.
    EXPECT_EQ(std::filesystem::file_size(aside[0]), 100u << 20);
}

TEST_F(DataStore, AnUnreadableFileIsSetAsideAtTheNextSave) {
    helpers::save_json("u.json", Json::object({{"city", "أسوان"}}));
    // The child may run as another user, who has to pass through every folder on the way and
    // create and rename files in the last one.
    for (const auto& p : {env.dir(), env.config(), env.app_dir(), env.data_dir()})
        std::filesystem::permissions(p, std::filesystem::perms::all,
                                     std::filesystem::perm_options::add);
    // With no permission bits even the owner can't read the file. Renaming it needs rights on the
    // folder only, so it can still be set aside.
    std::filesystem::permissions(file("u.json"), std::filesystem::perms::none);
    // Each code names the step that failed: 1 the state, 2 the save, 3 the content read back, 99
    // the change of user.
    int status = in_child([] {
        if (int r = as_plain_user()) return r;
        if (helpers::load_data("u.json", Json("def")).state != text::FileState::Damaged) return 1;
        try {
            helpers::save_json("u.json", Json::object({{"city", "القاهرة"}}));
        } catch (const std::exception&) {
            return 2;
        }
        return helpers::load_json("u.json", Json("def"))["city"] == "القاهرة" ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    auto aside = testing_support::set_aside_files(env.data_dir(), "u");
    ASSERT_EQ(aside.size(), 1u);
    // The file may still carry its empty permissions, so the owner's read bit is set before its
    // content is checked.
    std::filesystem::permissions(aside[0], std::filesystem::perms::owner_read);
    EXPECT_EQ(helpers::load_json(aside[0].filename().string(), Json())["city"], "أسوان");
}

TEST_F(DataStore, AFolderInPlaceOfTheFileIsNoDataAndIsKept) {
    // The inner folder makes c.json a folder with content, so a save that deleted it would be
    // noticed below.
    std::filesystem::create_directories(file("c.json") / "inner");
    EXPECT_EQ(helpers::load_json("c.json", Json(1)), Json(1));
    // Replacing a folder would mean deleting what is in it: the save fails.
    EXPECT_THROW(helpers::save_json("c.json", Json::object()), std::system_error);
    EXPECT_TRUE(std::filesystem::is_directory(file("c.json") / "inner"));
}

TEST_F(DataStore, AToolDataFolderThatCannotBeMadeGivesTheDefault) {
    std::filesystem::create_directories(env.app_dir());
    // A plain file takes the place of the data folder, so no path below it can exist. load_json
    // answers with the default, while data_path and save_json pass the error on.
    write_bytes(env.data_dir(), "not a folder");
    EXPECT_EQ(helpers::load_json("d.json", Json(7)), Json(7));
    EXPECT_THROW(helpers::data_path("d.json"), std::system_error);
    EXPECT_THROW(helpers::save_json("d.json", Json(1)), std::system_error);
    EXPECT_EQ(read_bytes(env.data_dir()), "not a folder");
}

TEST_F(DataStore, ValuesJsonCannotHoldFailAndKeepTheOldFile) {
    helpers::save_json("v.json", Json::object({{"ok", 1}}));
    const std::string before = read_bytes(file("v.json"));
    // JSON has no form for NaN or infinity. The two texts are not UTF-8: 0xC3 must be followed by
    // a byte from 0x80 to 0xBF and 0x28 is not one, and 0xFF occurs in no UTF-8 text. The last
    // case puts the bad bytes in a key, not a value.
    const Json bad[] = {
        Json::object({{"x", std::nan("")}}),
        Json::array({1, INFINITY}),
        Json::object({{"t", std::string("\xc3\x28")}}),
        Json::object({{std::string("\xff"), 1}}),
    };
    for (const auto& b : bad) {
        EXPECT_THROW(helpers::save_json("v.json", b), std::system_error);
        // Compared after each failure, so a save that emptied the file before finding the bad
        // value would show.
        EXPECT_EQ(read_bytes(file("v.json")), before);
    }
}

TEST_F(DataStore, TheNextSaveRemovesWhatAKilledSaveLeft) {
    // The temporaries of saves that died midway, of this file and another.
    const char* left[] = {".t.json.0123abcd.part", ".t.json.ffffffff.part"};
    write_bytes(helpers::data_path("other.json"), "[]");
    for (const char* n : left) {
        // Longer than the new content and open to everyone, so a save that reused a leftover could
        // show it in the bytes or the permissions checked below.
        write_bytes(file(n), std::string(5000, 'x'));
        std::filesystem::permissions(file(n), std::filesystem::perms::all);
    }
    // Belongs to other.json, whose own save might still be under way, so saving t.json must leave
    // it alone.
    write_bytes(file(".other.json.0123abcd.part"), "x");
    write_bytes(file("t.json"), "[0]");
    std::filesystem::permissions(file("t.json"), std::filesystem::perms::all);

    helpers::save_json("t.json", Json::array({1}));
    EXPECT_EQ(read_bytes(file("t.json")), "[\r\n 1\r\n]");
    // Both t.json leftovers are gone, the one of other.json is still there, and the save added no
    // file of its own.
    EXPECT_EQ(names_in(env.data_dir()),
              (std::vector<std::string>{".other.json.0123abcd.part", "other.json", "t.json"}));
    // The user's records are the user's alone, whatever the file or the
    // leftovers allowed before.
    EXPECT_EQ(std::filesystem::status(file("t.json")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A tool's page and its background copy, or two copies of a program, may
// save the same file at the same moment: every save succeeds, every read
// finds one of the saved contents whole, and no temporary is left.
TEST_F(DataStore, SavesAtTheSameMomentNeitherFailNorMix) {
    data_in_memory();
    constexpr int WRITERS = 4;
    std::vector<Json> docs;
    for (int w = 0; w < WRITERS; ++w) {
        // Sizes apart, so that a file cut short or mixed is no document.
        Json d = Json::object({{"writer", w}});
        // Writer 0 gets 300 keys besides "writer", writer 3 gets 1200. The values differ as well:
        // k5 holds the number 5 for writer 0 and 100005 for writer 1, so a mix of two documents
        // equals neither.
        for (int i = 0; i < 300 * (w + 1); ++i)
            d["k" + std::to_string(i)] = "قيمة " + std::to_string(w * 100000 + i);
        docs.push_back(std::move(d));
    }
    // The file must exist before the first read, or a reader ahead of all the writers would get
    // the default and count it as bad.
    helpers::save_json("same.json", docs[0]);

    std::vector<pid_t> writers;
    for (int w = 0; w < WRITERS; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            int failed = 0;
            // Stops after 1500 saves or three seconds, whichever comes first, so a slow disk
            // doesn't hold up the test.
            for (int n = 0; n < 1500 && std::chrono::steady_clock::now() < end; ++n) {
                try {
                    helpers::save_json("same.json", docs[static_cast<size_t>(w)]);
                } catch (const std::system_error&) {
                    ++failed;
                }
            }
            ::_exit(failed == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    int reads = 0, bad_reads = 0, failed_writers = 0;
    // Reads go on for as long as a writer is left; WNOHANG lets the loop look for ended children
    // without waiting for them.
    for (std::size_t done = 0; done < writers.size();) {
        Json got = helpers::load_json("same.json", Json("unreadable"));
        ++reads;
        // The default "unreadable" is not among the documents, so a read that fell back to it
        // counts as bad too.
        if (std::find(docs.begin(), docs.end(), got) == docs.end()) ++bad_reads;
        for (auto& pid : writers) {
            int status = 0;
            // An ended writer is marked with -1 below. The pid > 0 test must come first, because
            // waitpid given -1 would collect any child and its status would be missed.
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                // Adds 1 for a writer that was killed or reported a failed save.
                failed_writers += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                pid = -1;
                ++done;
            }
        }
    }
    EXPECT_EQ(bad_reads, 0) << "of " << reads << " reads";
    EXPECT_EQ(failed_writers, 0) << "writers had a save fail";
    EXPECT_EQ(names_in(helpers::data_dir()), std::vector<std::string>{"same.json"});
}

TEST_F(DataStore, AWriteThatRunsOutOfSpaceKeepsTheOldFile) {
    helpers::save_json("s.json", Json::object({{"old", "قديم"}}));
    const std::string before = read_bytes(file("s.json"));
    // A file size limit makes the write fail part way, as a full disk does.
    int status = in_child([] {
        ::signal(SIGXFSZ, SIG_IGN);
        // The text of 100000 letters passes the 4096-byte limit part way. With SIGXFSZ ignored the
        // write fails with EFBIG; by default the signal would kill the child before it could
        // report anything.
        rlimit lim{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 98;
        try {
            helpers::save_json("s.json", Json::object({{"big", std::string(100000, 'b')}}));
        } catch (const std::system_error& e) {
            // The exception must carry the error number of the failed write; any other one gives
            // 2, and a save that succeeds gives 1.
            return e.code().value() == EFBIG ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    // The old content is untouched, so the failed write went to some other file.
    EXPECT_EQ(read_bytes(file("s.json")), before);
}

TEST_F(DataStore, AReadOnlyFolderFailsTheSaveAndKeepsTheOldFile) {
    helpers::save_json("r.json", Json::object({{"old", 1}}));
    const std::string before = read_bytes(file("r.json"));
    std::filesystem::permissions(env.dir(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    // As root, the folders and the file are handed to the user the child turns into, so that the
    // child is their owner, as it already is when the tests run as a plain user.
    if (::geteuid() == 0) {
        for (const auto& p : {env.config(), env.app_dir(), env.data_dir(), file("r.json")})
            ASSERT_EQ(::chown(p.c_str(), NOBODY, NOBODY), 0);
    }
    // Reading and passing through stay allowed, writing doesn't. No new file can be made in the
    // folder, though the old one in it can still be read.
    std::filesystem::permissions(env.data_dir(), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec |
                                                     std::filesystem::perms::others_read |
                                                     std::filesystem::perms::others_exec);
    int status = in_child([] {
        if (int r = as_plain_user()) return r;
        // Checked first, so that a failing save can't be put down to a folder the child cannot
        // enter at all.
        if (helpers::load_json("r.json", Json()) != Json::object({{"old", 1}})) return 3;
        try {
            helpers::save_json("r.json", Json::object({{"new", 2}}));
        } catch (const std::system_error& e) {
            // The refusal has to reach the caller as EACCES, not as some general error.
            return e.code().value() == EACCES ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(file("r.json")), before);
}

TEST_F(DataStore, AnUnreadableFileGivesTheDefault) {
    helpers::save_json("u.json", Json::object({{"secret", 1}}));
    std::filesystem::permissions(env.dir(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    // The folders are opened so that only the file's own permissions stand in the way.
    for (const auto& p : {env.config(), env.app_dir(), env.data_dir()})
        std::filesystem::permissions(p, std::filesystem::perms::all,
                                     std::filesystem::perm_options::add);
    std::filesystem::permissions(file("u.json"), std::filesystem::perms::none);
    int status = in_child([] {
        if (int r = as_plain_user()) return r;
        // The child only reads: being refused gives the default and no exception.
        return helpers::load_json("u.json", Json("def")) == Json("def") ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// A writer killed at any moment leaves the old or the new file, whole.
TEST_F(DataStore, AKilledWriterNeverLeavesAPartialFile) {
    // What is tested is how a dying process leaves the file, not the disk:
    // a memory file system, where there is one, makes each save fast enough
    // for thousands of kills within seconds.
    data_in_memory();

    // The two contents differ in length and keys, so a cut or mixed file equals neither of them.
    const Json small = Json::object({{"v", "صغير"}});
    Json large = Json::object();
    for (int i = 0; i < 200; ++i) large["k" + std::to_string(i)] = "قيمة " + std::to_string(i);

    // Kills fall anywhere within about two saves of each content.
    auto t0 = std::chrono::steady_clock::now();
    helpers::save_json("k.json", large);
    helpers::save_json("k.json", small);
    // Times one save of each content, so the range of the delays follows the speed of the machine.
    auto pair_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    std::mt19937 rng(12345);
    // For a pair that took 500 microseconds the delays run from 0 to 1000. For a pair of 60 the
    // doubled time is 120, so the floor of 200 applies and the child still gets time to start.
    std::uniform_int_distribution<long long> delay_us(0, std::max<long long>(200, 2 * pair_us));

    int seen_small = 0, seen_large = 0, kills = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    // Ends after 3000 kills or twelve seconds, whichever comes first.
    for (; kills < 3000 && std::chrono::steady_clock::now() < end; ++kills) {
        // Taken before the fork: a child asking for its parent later could get another process's
        // id if the test had died by then.
        const pid_t parent = ::getpid();
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child saves without end, so it must not outlive a test process that dies before
            // killing it.
            if (!testing_support::tie_to_parent(parent, SIGKILL)) ::_exit(1);
            // Even rounds write the large content and odd ones the small, starting with large.
            for (int n = 0;; ++n) helpers::save_json("k.json", n % 2 ? small : large);
        }
        ::usleep(static_cast<useconds_t>(delay_us(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Read only after waitpid, when the child can no longer change the file. A child killed
        // before its first save leaves the content of the round before, which is valid too.
        Json got = helpers::load_json("k.json", Json("broken"));
        if (got == small) {
            ++seen_small;
        } else if (got == large) {
            ++seen_large;
        } else {
            // FAIL ends the test here, so the file is not written again by a later round.
            FAIL() << "after kill " << kills << " the file holds neither content";
        }
    }
    // Kills fell both while the large and while the small content was
    // being written.
    EXPECT_GT(seen_small, 0);
    // If only one content ever turned up, the kills would have missed part of the cycle and the
    // test would show little.
    EXPECT_GT(seen_large, 0);
    RecordProperty("kills", kills);
    // What the killed saves left goes with the next save.
    helpers::save_json("k.json", small);
    // Asks helpers::data_dir() because data_in_memory() may have moved the data away from env's
    // folder.
    EXPECT_EQ(names_in(helpers::data_dir()), std::vector<std::string>{"k.json"});
}

}  // namespace
