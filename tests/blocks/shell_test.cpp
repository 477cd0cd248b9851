/*
 * Exercises the helpers that run programs, open folders, recycle files, choose fonts, shape Arabic
 * and ask questions, using real processes and real files. Desktop programs are replaced by small
 * scripts in scratch folders, and environment variables steer the helpers to them, so each
 * variable has to be set before the call that reads it. Work that a helper starts without waiting
 * for is observed through the files it leaves, which the tests poll for. Awkward names and texts
 * run through the cases to show that no shell, URI or option parser reinterprets them.
 */
#include "blocks/helpers/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "tests/support/fake_file_manager.h"
#include "tests/support/scratch.h"
#include "tests/support/tk_env.h"

using namespace std::chrono_literals;
using testing_support::EnvVar;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;
using testing_support::write_script;

namespace fs = std::filesystem;

namespace {

// Polls every 20 ms on the steady clock, which changes to the system time don't affect. The last
// check after the loop catches a file that appeared during the final sleep.
bool wait_for_file(const fs::path& p, std::chrono::milliseconds limit = 5000ms) {
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end;) {
        if (fs::exists(p)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return fs::exists(p);
}

// ---- text from child processes ----

TEST(ShellText, DecodesUtf8ElseArabicCodePage) {
    // `lossy` drops the bytes that are not UTF-8, while `console` rereads the whole text in the
    // other encoding. For D9 85 C7 the first two bytes are a valid meem and C7 is cut short, so
    // lossy keeps "م"; byte by byte in code page 1256 the same three are ظ, … and ا.
    struct Case {
        std::string bytes, lossy, console;
    };
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"عربي", "عربي", "عربي"},
        // "العربية" in code page 1256: not UTF-8 at all.
        {"\xC7\xE1\xDA\xD1\xC8\xED\xC9", "", "العربية"},
        // One stray byte makes the whole text code page 1256.
        {"\xD9\x85\xC7", "م", "ظ…ا"},
        {"ok\x80!", "ok!", "ok€!"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(helpers::utf8_lossy(c.bytes), c.lossy);
        EXPECT_EQ(helpers::decode_console(c.bytes), c.console);
    }
}

// ---- show_in_folder, open_path ----

// A trash record's Path value back as a path.
std::string unescape(const std::string& s) {
    // Works on bytes: "%D9%85" gives two bytes that together form one UTF-8 letter. A % with fewer
    // than two characters after it is copied as it stands, and two that are not hexadecimal make
    // stoi throw.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            // Two more characters are used up here and the loop's own step passes the third, so
            // "%20" is skipped whole.
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Paths whose characters a shell, a URI or an option parser would mangle.
const char* const kAwkwardNames[] = {
    "a b/ملف صوت.mp3",
    "q'uo\"te/$(touch pwned) `x`.mp3",
    "-dash/-x.mp3",
    "100% #1?/a&b=c.wav",
};

// Reads one JSON object per log line and joins the URIs of all calls in call order, so the result
// can be compared with a list built up over several calls.
std::vector<std::string> logged_uris(const fs::path& log) {
    std::vector<std::string> uris;
    std::istringstream lines(read_file(log));
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["method"], "ShowItems");
        for (const auto& u : j["uris"]) uris.push_back(u);
    }
    return uris;
}

TEST(ShowInFolder, AsksTheFileManagerToSelectTheFile) {
    ScratchDir dir;
    testing_support::FakeFileManager manager;
    ASSERT_TRUE(manager.ready());
    std::vector<std::string> expected;
    for (const char* name : kAwkwardNames) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        write_file(p, "x");
        // Written the long way round: "." and ".." parts are dropped.
        fs::path roundabout =
            p.parent_path() / "." / ".." / p.parent_path().filename() / p.filename();
        // For "a b/x.mp3" the helper gets "a b/./../a b/x.mp3", while the expected URI is made
        // from the plain path; they match only if the parts are resolved before the request goes
        // out.
        helpers::show_in_folder(roundabout);
        expected.push_back(helpers::file_uri(p));
    }
    EXPECT_EQ(logged_uris(manager.log()), expected);
    // The URIs name exactly the files: unescaped they give the paths back.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(unescape(expected[i].substr(7)), (dir / kAwkwardNames[i]).string());
        // The two searches agree only if the first of these characters after the scheme is the %
        // of an escape, or if there is none of them. A raw space or quote ahead of it would make
        // the left side smaller.
        EXPECT_EQ(expected[i].find_first_of(" '\"$`%#?&", 7), expected[i].find('%', 7));
    }
    EXPECT_FALSE(fs::exists(dir / "q'uo\"te" / "pwned"));
}

// A stand-in xdg-open that writes its arguments to "opened" beside itself.
void fake_opener(const fs::path& bin) {
    // Writes one argument per line to a temporary name and renames it when complete, so a test
    // that waits for "opened" can't read a half-written file.
    write_script(bin / "xdg-open",
                 "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/opened.part\"\n"
                 "mv \"$(dirname \"$0\")/opened.part\" \"$(dirname \"$0\")/opened\"\n");
}

TEST(ShowInFolder, WithoutAFileManagerOpensTheFolder) {
    ScratchDir dir, bin;
    fake_opener(bin.path());
    EnvVar path("PATH", bin.path().string() + ":/usr/bin:/bin");
    // No socket exists at this address, so no file manager can be reached and the helper has to
    // fall back to opening the folder.
    EnvVar bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string());
    fs::create_directories(dir / "مجلد فيه مسافة");
    helpers::show_in_folder(dir / "مجلد فيه مسافة" / "-ملف.mp3");
    ASSERT_TRUE(wait_for_file(bin / "opened"));
    // A single line proves that the folder arrived as one argument despite its spaces, and that
    // the file name was left out.
    EXPECT_EQ(read_file(bin / "opened"), (dir / "مجلد فيه مسافة").string() + "\n");

    // Now PATH has no opener at all, so the fallback fails too and the caller gets an exception.
    EnvVar no_path("PATH", dir.path().string());
    EXPECT_THROW(helpers::show_in_folder(dir / "x.mp3"), std::runtime_error);
}

TEST(OpenPath, OpensExistingPathsAbsolutely) {
    ScratchDir dir, bin;
    fake_opener(bin.path());
    EnvVar path("PATH", bin.path().string() + ":/usr/bin:/bin");
    fs::current_path(dir.path());
    write_file(dir / "-x $(y).txt", "x");
    // Given relative to the current folder and starting with a dash, this name would look like an
    // option if it were passed on as it is; the absolute path starts with a slash.
    helpers::open_path("-x $(y).txt");
    ASSERT_TRUE(wait_for_file(bin / "opened"));
    EXPECT_EQ(read_file(bin / "opened"), (dir / "-x $(y).txt").string() + "\n");
    EXPECT_THROW(helpers::open_path(dir / "missing.txt"), std::runtime_error);
}

// ---- run_out, ps_json ----

TEST(ShellCommands, RunOutJoinsOutputThenErrors) {
    // Error text written first still comes after all of the output.
    EXPECT_EQ(helpers::run_out(std::vector<std::string>{
                  "/bin/sh", "-c", "echo e1 >&2; echo o1; echo e2 >&2; echo o2"}),
              "o1\no2\ne1\ne2\n");
    // Arabic console text in code page 1256 never fails to decode.
    EXPECT_EQ(
        helpers::run_out(std::vector<std::string>{"printf", "\\307\\341\\332\\321\\310\\355\\311"}),
        "العربية");
    // A text is a command line: pipes and expansions are the shell's job.
    EXPECT_EQ(helpers::run_out("echo abc | tr a-c x-z; exit 4"), "xyz\n");
}

TEST(ShellCommands, RunOutListIsNeverReadByAShell) {
    ScratchDir dir;
    // The current folder is the one checked below, so a touch that did run would leave its file
    // there.
    fs::current_path(dir.path());
    EXPECT_EQ(helpers::run_out(
                  std::vector<std::string>{"echo", "$(touch pwned)", "`touch pwned`", "a;b"}),
              "$(touch pwned) `touch pwned` a;b\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(ShellCommands, RunOutTimeOutAndStartFailureAreErrors) {
    // The limit is far below the 20 seconds of sleep. A timeout and a program that can't start
    // have exception types of their own, whereas a non-zero exit code, as in the test above, is no
    // error.
    EXPECT_THROW(helpers::run_out("sleep 20", 0.3), platform::TimeoutError);
    EXPECT_THROW(helpers::run_out(std::vector<std::string>{"/no/such/program"}),
                 platform::ProcessError);
}

TEST(ShellCommands, JsonValuesAlwaysGiveAList) {
    // An array gives its elements, another single value gives a list of one, and blank or
    // malformed text gives an empty list. "null" is a value too, so it yields one null and not an
    // empty list.
    struct Case {
        const char* text;
        std::vector<nlohmann::ordered_json> values;
    };
    const Case cases[] = {
        {"", {}},
        {" \r\n", {}},
        {"{\"Name\":\"a\",\"Id\":1}", {nlohmann::ordered_json{{"Name", "a"}, {"Id", 1}}}},
        {"[{\"Name\":\"a\"},{\"Name\":\"b\"}]",
         {nlohmann::ordered_json{{"Name", "a"}}, nlohmann::ordered_json{{"Name", "b"}}}},
        {"42", {42}},
        {"null", {nullptr}},
        {"\"نص\"", {"نص"}},
        {"not json", {}},
        {"[1,2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(helpers::json_values(c.text), c.values);
    }
}

TEST(ShellCommands, PsJsonRunsPowerShellWithTheWholePipeline) {
    ScratchDir dir;
    // A stand-in PowerShell that records its arguments and answers JSON.
    write_script(dir / "pwsh",
                 "for a; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
                 "printf '[{\"Name\":\"\\330\\271\"},{\"Name\":\"b\"}]\\377'\n");
    EnvVar path("PATH", dir.path().string() + ":/usr/bin:/bin");
    // The answer ends in octal 377, a byte that never occurs in UTF-8. The list still parses and
    // the first name is still ع, so that byte has to be dropped without rereading the whole text
    // in another encoding.
    auto values = helpers::ps_json("Get-Thing | Select Name");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]["Name"], "ع");
    // The recorded arguments show that the pipeline travels as one argument after -Command, with
    // the output encoding set ahead of it and the JSON conversion added behind it.
    EXPECT_EQ(read_file(dir / "args"),
              "-NoProfile\n-Command\n[Console]::OutputEncoding=[Text.Encoding]::UTF8; Get-Thing | "
              "Select Name "
              "| ConvertTo-Json -Depth 3 -Compress\n");
}

TEST(ShellCommands, PsJsonWithoutPowerShellIsAnError) {
    ScratchDir dir;
    // An empty folder as the whole PATH: a missing PowerShell must raise an error and not pass for
    // an empty answer.
    EnvVar path("PATH", dir.path().string());
    EXPECT_THROW(helpers::ps_json("Get-Thing"), platform::ProcessError);
}

// ---- privileges ----

TEST(ShellAdmin, SplitsParameterTextLikeACommandLine) {
    // Words end at spaces or tabs outside quotes. Quotes in the middle of a word join it, a quoted
    // nothing is still a word, and a backslash before a quote makes the quote literal.
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"-c \"touch my file\" x", {"-c", "touch my file", "x"}},
        {"\"\" end", {"", "end"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"ملف\" عربي\"", {"ملف عربي"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(helpers::split_args(c.text), c.words);
    }
}

// A stand-in pkexec on PATH: `answer` is what it does with the request.
struct FakeElevation {
    // Declared before `path` because members are initialised in this order and the PATH value is
    // built from this folder.
    ScratchDir dir;
    EnvVar path;
    explicit FakeElevation(const std::string& answer)
        : path("PATH", dir.path().string() + ":/usr/bin:/bin") {
        write_script(dir / "pkexec", answer);
        // A terminal that runs its command without a window.
        write_script(dir / "x-terminal-emulator", "shift\nexec \"$@\"\n");
    }
};

TEST(ShellAdmin, RunAsAdminTrueOnlyWhenTheProgramRuns) {
    {
        // exec replaces the script with the requested program, as if the user had agreed.
        FakeElevation consent("exec \"$@\"\n");
        auto marker = consent.dir / "ran here";
        // The text splits into -c, the command, and the marker's path. sh -c takes the word after
        // the command as $0, so the touch creates the marker, and the quotes keep the space in
        // "ran here" within one word.
        EXPECT_TRUE(helpers::run_as_admin(
            "/bin/sh", "-c \"sleep 0.3; touch \\\"$0\\\"\" \"" + marker.string() + "\""));
        EXPECT_TRUE(wait_for_file(marker));
        // True as soon as the program runs; its end is not waited for.
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(helpers::run_as_admin("/bin/sleep", "5"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    }
    {
        // pkexec exits with 126 when the dialog is dismissed and 127 when authorisation fails. The
        // short sleep makes the refusal arrive late, so a helper that answered true as soon as
        // pkexec started would fail here.
        FakeElevation dismissed("sleep 0.2; exit 126\n");
        EXPECT_FALSE(helpers::run_as_admin("/bin/true", ""));
    }
    {
        FakeElevation refused("exit 127\n");
        EXPECT_FALSE(helpers::run_as_admin("/bin/true", ""));
    }
    ScratchDir empty;
    EnvVar path("PATH", empty.path().string());
    EXPECT_FALSE(helpers::run_as_admin("/bin/true", ""));  // no pkexec at all
}

TEST(ShellAdmin, AdminCmdRunsTheCommandInATerminal) {
    FakeElevation consent("exec \"$@\"\n");
    auto marker = consent.dir / "done";
    // The redirection and the single quotes have to come through the terminal and the elevated
    // shell intact for the marker to appear.
    EXPECT_TRUE(helpers::admin_cmd("sleep 0.3; echo ok > '" + marker.string() + "'", false));
    EXPECT_TRUE(wait_for_file(marker));
    EXPECT_EQ(helpers::run_out(std::vector<std::string>{"/bin/sh", "-c",
                                                        helpers::admin_script("echo hi", false)}),
              "hi\n\n===== خلص - تقدر تقفل الشباك ده =====\n");
    // With true the script contains exec, with false it does not; the run above shows that the
    // false form ends after its closing message.
    EXPECT_NE(helpers::admin_script("echo hi", true).find("exec"), std::string::npos);
    EXPECT_EQ(helpers::admin_script("echo hi", false).find("exec"), std::string::npos);
}

// ---- recycle ----

std::string record_path(const fs::path& info) {
    // Cuts out the text between "\nPath=" and the next newline. In "[Trash Info]\nPath=/a\n" the
    // match is at 12, the value starts at 18 and the newline is at 20, so the length is 20 - 12 -
    // 6 = 2.
    std::string rec = read_file(info);
    auto at = rec.find("\nPath=");
    auto end = rec.find('\n', at + 1);
    return unescape(rec.substr(at + 6, end - at - 6));
}

TEST(Recycle, MovesToTheTrashAndCanBePutBack) {
    ScratchDir data, work;
    // Points the trash at a scratch folder, which keeps the test out of the user's own.
    EnvVar xdg("XDG_DATA_HOME", data.path().string());
    const std::string name = "ملف 'مهم' $(x) #1.txt";
    fs::path trash = data / "Trash";
    for (int round = 1; round <= 2; ++round) {
        write_file(work / name, "round " + std::to_string(round));
        ASSERT_TRUE(helpers::recycle(work / name));
        EXPECT_FALSE(fs::exists(work / name));
    }
    // The second item of the same name gets a name of its own.
    const std::string second = "ملف 'مهم' $(x) #1.2.txt";
    EXPECT_EQ(read_file(trash / "files" / name), "round 1");
    EXPECT_EQ(read_file(trash / "files" / second), "round 2");
    std::string rec = read_file(trash / "info" / (name + ".trashinfo"));
    // A reverse search that may only match at position 0 is a starts-with test; the slash at its
    // end shows that the recorded path is absolute.
    EXPECT_EQ(rec.rfind("[Trash Info]\nPath=/", 0), 0u) << rec;
    EXPECT_NE(rec.find("%D9%85%D9%84%D9%81%20%27"), std::string::npos) << rec;  // "ملف '" escaped
    EXPECT_NE(rec.find("\nDeletionDate=20"), std::string::npos) << rec;

    // Putting it back where the record says restores the file.
    fs::path origin = record_path(trash / "info" / (second + ".trashinfo"));
    EXPECT_EQ(origin, fs::absolute(work / name));
    // Both rounds moved their file away, so nothing stands at the original place.
    fs::rename(trash / "files" / second, origin);
    EXPECT_EQ(read_file(work / name), "round 2");

    // A folder has to move together with what is inside it.
    fs::create_directories(work / "مجلد" / "داخل");
    EXPECT_TRUE(helpers::recycle(work / "مجلد"));
    EXPECT_TRUE(fs::is_directory(trash / "files" / "مجلد" / "داخل"));
}

TEST(Recycle, MissingPathIsFalse) {
    ScratchDir data, work;
    EnvVar xdg("XDG_DATA_HOME", data.path().string());
    EXPECT_FALSE(helpers::recycle(work / "no such file"));
    // A failed call must not leave a record for an item that was never moved.
    EXPECT_FALSE(fs::exists(data / "Trash" / "info" / "no such file.trashinfo"));
}

// ---- font ----

TEST(Font, PicksTahomaThenArialElseTheSystemArabicFont) {
    // One real font is copied under each name, so every candidate loads and only the file name
    // tells which was picked.
    const fs::path ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(fs::exists(ttf));
    struct Case {
        // Regular and bold files are looked up apart: with only tahoma.ttf present, a bold request
        // goes to the system font.
        std::vector<std::string> present;
        bool bold;
        std::string chosen;  // empty: the system font
    };
    const Case cases[] = {
        {{"tahoma.ttf", "arial.ttf"}, false, "tahoma.ttf"},
        {{"arial.ttf", "arialbd.ttf"}, false, "arial.ttf"},
        {{"arial.ttf", "arialbd.ttf"}, true, "arialbd.ttf"},
        {{"tahomabd.ttf", "arialbd.ttf"}, true, "tahomabd.ttf"},
        {{"tahoma.ttf"}, true, ""},
        {{}, false, ""},
    };
    for (const auto& c : cases) {
        ScratchDir fonts;
        for (const auto& f : c.present) fs::copy_file(ttf, fonts / f);
        auto font = helpers::font_from(fonts.path(), 20, c.bold);
        SCOPED_TRACE(font.file().string());
        EXPECT_EQ(font.size(), 20);
        if (c.chosen.empty()) {
            // The fallback must come from outside the scratch folder and be able to draw Arabic.
            EXPECT_NE(font.file().parent_path(), fonts.path());
            EXPECT_TRUE(font.has_glyph(U'ب'));
        } else {
            EXPECT_EQ(font.file(), fonts / c.chosen);
        }
        EXPECT_GT(font.text_width("abc"), 0);
    }
}

TEST(Font, BrokenFontFileIsAnErrorAndFolderFollowsWindir) {
    ScratchDir fonts;
    write_file(fonts / "tahoma.ttf", "not a font");
    // A file that exists but can't be loaded is reported, not skipped in favour of the next
    // candidate.
    EXPECT_THROW(helpers::font_from(fonts.path(), 12, false), std::runtime_error);
    EXPECT_EQ(helpers::font_dir_from("D:\\Win"), fs::path("D:\\Win") / "Fonts");
    EXPECT_EQ(helpers::font_dir_from(nullptr), fs::path("C:\\Windows") / "Fonts");
    EXPECT_EQ(helpers::font_dir_from(""), fs::path("C:\\Windows") / "Fonts");
}

// ---- ar ----

TEST(Ar, ShapesAndReordersForLeftToRightDrawing) {
    // "سلام" joined: initial seen, medial lam, final alef... in visual order.
    std::string out = helpers::ar("سلام");
    EXPECT_NE(out, "سلام");
    EXPECT_EQ(out.find("س"), std::string::npos);  // only presentation forms are left
    EXPECT_EQ(helpers::ar("abc 123"), "abc 123");
    // Direction comes from the text: the Arabic word ends up at the left.
    std::string mixed = helpers::ar("مرحبا abc");
    // The first strong letter is Arabic, so the line runs right to left: drawn from the left,
    // "abc" comes first and the Arabic word stands at the right.
    EXPECT_EQ(mixed.rfind("abc", 0), 0u) << mixed;
}

// ---- ask ----

TEST(Ask, TrueOnlyForYes) {
    testing_support::start_tk();
    for (const char* button : {"yes", "no"}) {
        // Scheduled before ask is called, because ask doesn't return until the dialog is answered;
        // the timer fires inside that wait and presses the button.
        tk::after(300, [button] {
            tk::call({".__tk__messagebox." + std::string(button), "invoke"});
        });
        EXPECT_EQ(helpers::ask("سؤال", "متأكد؟"), std::string(button) == "yes");
    }
}

}  // namespace
