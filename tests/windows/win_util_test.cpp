// Pure parts of the Windows backends: command-line quoting, the console
// script, the SAPI rate scale and the Run value's command line.
#include "platform/windows/win_util.h"

#include <gtest/gtest.h>

#include "platform/autostart.h"
#include "platform/shell.h"
#include "platform/windows/sapi_rate.h"

namespace {

using platform::win::command_line;
using platform::win::quote_arg;

TEST(WinQuote, ArgumentsReadBackAsGiven) {
    struct Case {
        std::wstring arg, quoted;
    };
    const Case cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"tab\there", L"\"tab\there\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"C:\\dir\\file", L"C:\\dir\\file"},
        {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"سلام عليكم", L"\"سلام عليكم\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quote_arg(c.arg), c.quoted);
}

TEST(WinQuote, CommandInterpreterTakesItsCommandAsWritten) {
    EXPECT_EQ(command_line({"ffmpeg", "-i", "in put.wav", "out.mp3"}),
              L"ffmpeg -i \"in put.wav\" out.mp3");
    // cmd.exe has no backslash escapes: after /c the text goes as it is.
    EXPECT_EQ(command_line({"cmd.exe", "/c", "\"dir \"C:\\a b\"\""}),
              L"cmd.exe /c \"dir \"C:\\a b\"\"");
    // The interpreter is recognised by its file name, whatever the folder or letter case, and /k
    // counts like /c.
    EXPECT_EQ(command_line({"C:\\Windows\\System32\\CMD.EXE", "/k", "echo \"x\""}),
              L"C:\\Windows\\System32\\CMD.EXE /k echo \"x\"");
    // Before /c, and for any other program, the usual quoting holds.
    EXPECT_EQ(command_line({"other.exe", "/c", "a \"b\""}), L"other.exe /c \"a \\\"b\\\"\"");
}

TEST(WinConsole, ScriptAndTerminal) {
    const std::string closing = " & echo. & echo ===== خلص - تقدر تقفل الشباك ده =====";
    EXPECT_EQ(platform::console_script("sfc /scannow", true),
              "/k chcp 65001 >nul & sfc /scannow" + closing);
    EXPECT_EQ(platform::console_script("sfc /scannow", false),
              "/c chcp 65001 >nul & sfc /scannow" + closing);
    // The script is cut after its switch. The rest stays one argument, since cmd.exe has to get
    // the chained commands as a single text.
    auto argv = platform::terminal_running(platform::console_script("echo hi", false));
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[0], "cmd.exe");
    EXPECT_EQ(argv[1], "/c");
    EXPECT_EQ(argv[2], "chcp 65001 >nul & echo hi" + closing);
    // The outer quotes wrap the whole command and, coming after /c, are passed on unescaped by
    // command_line.
    EXPECT_EQ(platform::shell_command("dir /b"),
              (std::vector<std::string>{"cmd.exe", "/c", "\"dir /b\""}));
}

// The cases fit a scale in powers of three around 175: 525 is three times that and gives 10, 58 is
// about a third and gives -10, and 271, about 1.55 times, gives 4. Speeds beyond the ends stay at
// 10 or -10, and zero and negative speeds must give -10 too.
TEST(SapiRate, ReaderSpeedsOnSapiScale) {
    struct Case {
        int wpm, rate;
    };
    // The reader's slider runs from 79 (-8) over 175 (0) to 271 (8).
    const Case cases[] = {{175, 0},  {187, 1},   {163, -1}, {79, -7}, {271, 4}, {525, 10},
                          {58, -10}, {1000, 10}, {10, -10}, {0, -10}, {-5, -10}};
    for (const auto& c : cases) EXPECT_EQ(platform::win::sapi_rate(c.wpm), c.rate) << c.wpm;
    // Faster never maps to a lower rate.
    for (int wpm = 50; wpm < 600; ++wpm)
        EXPECT_LE(platform::win::sapi_rate(wpm), platform::win::sapi_rate(wpm + 1));
}

TEST(RunValue, ProgramQuotedArgumentsWhereNeeded) {
    EXPECT_EQ(platform::command_line(
                  {"C:\\Program Files\\Zorvane\\PrayerTimes.exe", "--background", "PrayerTimes"}),
              "\"C:\\Program Files\\Zorvane\\PrayerTimes.exe\" --background PrayerTimes");
    // Quoted even though nothing in the path needs it.
    EXPECT_EQ(platform::command_line({"C:\\z\\a.exe"}), "\"C:\\z\\a.exe\"");
    // With no program there is nothing to start, and a quote inside the program's path would end
    // its quoting early; both throw instead of producing a broken value.
    EXPECT_THROW(platform::command_line({}), std::system_error);
    EXPECT_THROW(platform::command_line({"C:\\a\"b.exe"}), std::system_error);
}

}  // namespace
