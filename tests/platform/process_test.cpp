/*
 * Starts real programs, mostly small shell scripts, and checks what comes back: output, exit
 * status, errors, and which processes are still alive afterwards. Some tests use run(), which
 * collects everything under a time limit; others hold a Child, read its lines and wait for it.
 * Scripts report facts the parent can't see, such as process ids, through files in a scratch
 * directory, so a test must know that the file is written before it reads it.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "tests/support/scratch.h"

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_script;

namespace {

// Arguments that a shell would rewrite if one ever saw them.
const std::vector<std::string> kHostileArgs = {
    "with space",
    "\"double\" and 'single'",
    "$(touch pwned)",
    "`touch pwned`",
    "-leading-dash",
    "ملف عربي.mp3",
    "semi;colon&amp|pipe>redirect",
    "",
    "*",
    "back\\slash",
};

// Prints each argument on its own line.
const std::vector<std::string> kEcho = {"/bin/sh", "-c", "for a; do printf '%s\\n' \"$a\"; done",
                                        "sh"};

// Running, not a zombie waiting for whoever adopted it.
bool alive(pid_t pid) {
    // Signal 0 only asks whether the process exists, and a zombie still does, so the state in
    // /proc decides.
    if (::kill(pid, 0) != 0) return false;
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The program name in parentheses may itself hold a ")", so the last one counts. In "12 (sh) S
    // 1" it is at index 6 and the state letter at 8.
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST(Process, ArgumentsReachTheProgramUnchanged) {
    ScratchDir dir;
    auto argv = kEcho;
    // The last word of kEcho becomes the script's $0, so its loop begins with the first argument
    // added here.
    argv.insert(argv.end(), kHostileArgs.begin(), kHostileArgs.end());
    // "touch pwned" names a relative path. Working inside the scratch directory makes the file
    // appear where the last check looks, should a shell ever run it.
    std::filesystem::current_path(dir.path());
    auto out = platform::run(argv, 10);
    std::string expected;
    for (const auto& a : kHostileArgs) expected += a + "\n";
    EXPECT_EQ(out.out, expected);
    EXPECT_EQ(out.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(Process, OutputsStatusAndNullInput) {
    struct Case {
        std::string script;
        std::string out, err;
        // A child killed by signal N is reported as 128 + N, so kill -9 gives 137.
        int status;
    };
    const Case cases[] = {
        {"echo out; echo err >&2; exit 3", "out\n", "err\n", 3},
        // Standard input is the null device: cat ends at once.
        {"cat; echo done", "done\n", "", 0},
        {"kill -9 $$", "", "", 128 + 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto o = platform::run({"/bin/sh", "-c", c.script}, 10);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.status, c.status);
    }
}

TEST(Process, MissingProgramIsAnError) {
    // An absent path, a name not found in PATH and an empty argument list all throw; none is
    // reported as an exit status.
    EXPECT_THROW(platform::run({"/no/such/program"}), platform::ProcessError);
    EXPECT_THROW(platform::run({"qrn-no-such-program-in-path"}), platform::ProcessError);
    EXPECT_THROW(platform::run({}), platform::ProcessError);
}

TEST(Process, TimeLimitKillsTheChildAndWhatItStarted) {
    ScratchDir dir;
    auto pidfile = dir / "pid";
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(
        platform::run(
            {"/bin/sh", "-c", "sleep 30 & echo $! > \"$1\"; wait", "sh", pidfile.string()}, 0.5),
        platform::TimeoutError);
    // The limit is 0.5 s and the script would take 30, so 5 s leaves room for a slow machine and
    // still proves that run() didn't wait for the sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // The shell writes this id before it waits, so the file is there by the time the limit
    // strikes.
    pid_t grandchild = std::stoi(read_file(pidfile));
    // The grandchild was killed with its group; init reaps it soon after.
    for (int i = 0; i < 100 && alive(grandchild); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(alive(grandchild));
}

TEST(Process, ReadsLinesWithAnyEnding) {
    auto child = platform::Child::start({"/bin/sh", "-c", "printf 'a\\nb\\r\\nc\\rd\\n\\ne'"});
    std::vector<std::string> lines;
    std::string line;
    while (child.read_line(line)) lines.push_back(line);
    // The blank line is kept, CR LF counts once, and the final "e" is delivered although no line
    // end follows it.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(child.wait(), 0);
}

TEST(Process, ErrorFileIsReadAfterTheEndAndLeavesNothingBehind) {
    ScratchDir tmp;
    // Set before the child starts, so that a file left in the temporary directory shows up in the
    // last check. The inner block destroys the child before that check.
    testing_support::EnvVar env("TMPDIR", tmp.path().string());
    {
        auto child = platform::Child::start(
            {"/bin/sh", "-c", "echo bad >&2; echo ok; echo worse >&2; exit 2"},
            platform::ErrorSink::temp_file);
        std::string line;
        ASSERT_TRUE(child.read_line(line));
        EXPECT_EQ(line, "ok");
        EXPECT_EQ(child.wait(), 2);
        // Text written both before and after "ok" is there, in order.
        EXPECT_EQ(child.error_file_text(), "bad\nworse\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(Process, DroppingARunningChildKillsIt) {
    ScratchDir dir;
    auto pidfile = dir / "pid";
    pid_t pid;
    {
        auto child = platform::Child::start(
            {"/bin/sh", "-c", "echo $$ > \"$1\"; echo up; sleep 30", "sh", pidfile.string()});
        std::string line;
        // The script writes its id first and prints "up" second, so once this line arrives the
        // file can be read.
        ASSERT_TRUE(child.read_line(line));
        pid = std::stoi(read_file(pidfile));
        EXPECT_TRUE(alive(pid));
    }
    EXPECT_FALSE(alive(pid));  // killed and reaped: not even a zombie
}

TEST(Process, AnOrphanEndsWithTheThreadThatStartedItWhenAskedTo) {
    struct Case {
        platform::Orphan orphan;
        bool ends;
    };
    for (auto c : {Case{platform::Orphan::killed, true}, Case{platform::Orphan::lives_on, false}}) {
        SCOPED_TRACE(c.ends);
        // Started on a thread that then ends, the child handed out alive.
        std::optional<platform::Child> child;
        // Joined at once: the starting thread is gone before the wait below begins, while the
        // Child object stays with the test.
        std::thread([&] {
            child.emplace(platform::Child::start({"sh", "-c", "echo up; sleep 30"},
                                                 platform::ErrorSink::pipe, c.orphan));
            std::string line;
            ASSERT_TRUE(child->read_line(line));  // running for sure
        }).join();
        ASSERT_TRUE(child);
        auto waited = std::chrono::steady_clock::now();
        std::thread killer([&] {
            // Only reached when the child lives on.
            std::this_thread::sleep_for(2s);
            child->kill_group();
        });
        int status = child->wait();
        // Taken before the join, so the other thread's two seconds don't count.
        auto took = std::chrono::steady_clock::now() - waited;
        killer.join();
        EXPECT_EQ(status, 128 + SIGKILL);
        // Both cases end with SIGKILL, so only the time tells them apart: under a second the child
        // died with its thread, at about two seconds it had to be killed.
        EXPECT_EQ(took < 1s, c.ends);
    }
    // A missing program is still an error of its own.
    EXPECT_THROW(platform::Child::start({"no-such-program-xyz"}, platform::ErrorSink::pipe,
                                        platform::Orphan::killed),
                 platform::ProcessError);
}

TEST(Process, DetachedStartRunsInItsOwnSession) {
    ScratchDir dir;
    auto out = dir / "stat";
    platform::spawn_detached({"/bin/sh", "-c",
                              "cat /proc/$$/stat > \"$1.part\"; mv \"$1.part\" \"$1\"", "sh",
                              out.string()});
    // The file is polled for up to 250 * 20 ms = 5 s. The script renames it into place when
    // complete, so a half-written one is never read.
    for (int i = 0; i < 250 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(std::filesystem::exists(out));
    // Field 6 of /proc/<pid>/stat is the session id.
    auto session = [](const std::string& stat) {
        // Past the ") " the first word is field 3, so the fourth word read is field 6.
        std::istringstream s(stat.substr(stat.rfind(')') + 2));
        std::string f;
        for (int i = 0; i < 4; ++i) s >> f;
        return f;
    };
    EXPECT_NE(session(read_file(out)), session(read_file("/proc/self/stat")));
    EXPECT_THROW(platform::spawn_detached({"/no/such/program"}), platform::ProcessError);
}

TEST(Process, FindsProgramsInPath) {
    ScratchDir dir;
    write_script(dir / "qrn-tool", "exit 0\n");
    testing_support::write_file(dir / "qrn-plain", "not executable");
    // The scratch directory comes second, so the search has to go on past a directory that doesn't
    // exist.
    testing_support::EnvVar path("PATH", "/nonexistent:" + dir.path().string());
    EXPECT_EQ(platform::find_program("qrn-tool"), dir / "qrn-tool");
    EXPECT_EQ(platform::find_program("qrn-plain"), std::nullopt);
    // This PATH has no directory holding sh, while the name with a slash below is taken as it
    // stands, without a search.
    EXPECT_EQ(platform::find_program("sh"), std::nullopt);
    EXPECT_EQ(platform::find_program("/bin/sh"), std::filesystem::path("/bin/sh"));
    EXPECT_EQ(platform::find_program_in(dir.path(), "qrn-tool"), dir / "qrn-tool");
}

}  // namespace
