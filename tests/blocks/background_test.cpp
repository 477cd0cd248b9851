// Sign-in entries, command lines and the one-copy-per-job guard.
#include "blocks/helpers/background.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

#include "platform/autostart.h"
#include "platform/system.h"
#include "tests/support/scratch_env.h"

using testing_support::read_bytes;
using testing_support::ScratchEnv;
using testing_support::write_bytes;

namespace {

// Google Test builds a new fixture for each test, so the tests don't share a ScratchEnv.
class Background : public ::testing::Test {
  protected:
    ScratchEnv env;
    // The file name is the autostart name with its blank turned into a dash: "Brixmont BgProbe"
    // gives Brixmont-BgProbe.desktop. It fits the BgProbe entry only.
    std::filesystem::path entry() const {
        return env.config() / "autostart" / "Brixmont-BgProbe.desktop";
    }
};

// The program's path is quoted in each case, a later argument only when it holds a blank or a
// reserved character. Inside quotes a backslash goes before the double quote, dollar, backtick and
// backslash. A percent sign is doubled, quoted or not: 50% becomes 50%%.
TEST(CommandLine, QuotesWhatTheEntryFormReserves) {
    struct Case {
        std::vector<std::string> argv;
        std::string line;
    };
    const Case cases[] = {
        {{"/usr/bin/app"}, R"("/usr/bin/app")"},
        {{"/opt/My Apps/app", "--background", "PrayerTimes"},
         R"("/opt/My Apps/app" --background PrayerTimes)"},
        {{R"(/o/a"b$c`d\e/app)"}, R"("/o/a\"b\$c\`d\\e/app")"},
        {{"/o/100%/app", "50%"}, R"("/o/100%%/app" 50%%)"},
        {{"/o/app", "two words", "it's", "a;b", "~", "x|y", "(z)", "#", "*?", "<>&"},
         R"x("/o/app" "two words" "it's" "a;b" "~" "x|y" "(z)" "#" "*?" "<>&")x"},
        {{"/o/app", "tab\there"}, "\"/o/app\" \"tab\there\""},
        {{"/o/برنامج/app"}, R"("/o/برنامج/app")"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::command_line(c.argv), c.line);
    // The entry form has no way to hold "=" in the program's path.
    EXPECT_THROW(platform::command_line({"/o/a=b/app"}), std::system_error);
}

TEST_F(Background, CommandsNameThisProgramAndTheTool) {
    const std::string exe = platform::executable_path().string();
    // The expected strings below put the path between quotes unchanged. A path with one of these
    // characters would be escaped or refused, and the comparisons would fail for that reason
    // alone.
    ASSERT_EQ(exe.find_first_of(" \"$\\`%="), std::string::npos) << "the test needs a plain path";
    EXPECT_EQ(helpers::app_command(), "\"" + exe + "\"");
    EXPECT_EQ(helpers::background_command("PrayerTimes"),
              "\"" + exe + "\" --background PrayerTimes");
    // The argv form carries the bare path, since quoting belongs only to the one-line form.
    EXPECT_EQ(helpers::background_argv("PrayerTimes"),
              (std::vector<std::string>{exe, "--background", "PrayerTimes"}));
    EXPECT_EQ(helpers::autostart_name("PrayerTimes"), "Brixmont PrayerTimes");
}

TEST_F(Background, AutostartEntryRoundTrip) {
    EXPECT_FALSE(helpers::is_autostart("BgProbe"));
    helpers::set_autostart("BgProbe", true);
    EXPECT_TRUE(helpers::is_autostart("BgProbe"));
    // The whole file is compared, so the order of the keys and the last newline count too.
    EXPECT_EQ(read_bytes(entry()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Brixmont BgProbe\n"
              "Exec=\"" +
                  platform::executable_path().string() +
                  "\" --background BgProbe\n"
                  "Terminal=false\n"
                  "NoDisplay=true\n"
                  "X-GNOME-Autostart-enabled=true\n");
    // Switching on again replaces the entry; other tools have their own.
    helpers::set_autostart("BgProbe", true);
    EXPECT_FALSE(helpers::is_autostart("Other"));
    helpers::set_autostart("BgProbe", false);
    EXPECT_FALSE(helpers::is_autostart("BgProbe"));
    EXPECT_FALSE(std::filesystem::exists(entry()));
    // Switching off what is already off is no failure.
    EXPECT_NO_THROW(helpers::set_autostart("BgProbe", false));
}

TEST_F(Background, AnEntryThatCannotBeWrittenGoesToTheCaller) {
    // A file where the autostart folder should be.
    write_bytes(env.config() / "autostart", "x");
    // With a plain file named autostart in the way, no entry can be created below it. Switching on
    // reports that, while asking and switching off treat it as no entry.
    EXPECT_THROW(helpers::set_autostart("BgProbe", true), std::system_error);
    EXPECT_FALSE(helpers::is_autostart("BgProbe"));
    EXPECT_NO_THROW(helpers::set_autostart("BgProbe", false));
}

// The exit status of a child that tries to take `job`: 0 taken, 1 busy.
int other_process_takes(const std::string& job) {
    pid_t pid = ::fork();
    // _exit skips the exit handlers and stream flushes copied from the test process. A lock the
    // child took ends with it.
    if (pid == 0) ::_exit(helpers::single_instance(job) ? 0 : 1);
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The lock outlasts the call that took it: the test keeps no handle, yet later calls find the job
// busy.
TEST_F(Background, OneCopyPerJobAndUser) {
    EXPECT_TRUE(helpers::single_instance("prayer"));
    EXPECT_TRUE(std::filesystem::exists(env.runtime() / "QRN_prayer.lock"));
    EXPECT_FALSE(helpers::single_instance("prayer"));  // held already, here too
    EXPECT_EQ(other_process_takes("prayer"), 1);
    EXPECT_TRUE(helpers::single_instance("breaks"));  // another job is free
    EXPECT_EQ(other_process_takes("clipboard"), 0);
    // The child above has ended, so its job is free again.
    EXPECT_EQ(other_process_takes("clipboard"), 0);
}

TEST_F(Background, ALockLeftByACrashedCopyBlocksNobody) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // A child that fails to get the lock exits normally, so the WIFSIGNALED check below tells
        // that apart from the intended kill.
        if (!helpers::single_instance("crash")) ::_exit(1);
        ::raise(SIGKILL);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st));
    // The file stays behind after the kill, so its presence alone doesn't mean the job is busy.
    EXPECT_TRUE(std::filesystem::exists(env.runtime() / "QRN_crash.lock"));
    EXPECT_TRUE(helpers::single_instance("crash"));
}

TEST_F(Background, WithoutARuntimeFolderTheLockLivesInTheAppDataFolder) {
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(helpers::single_instance("noruntime"));
    EXPECT_TRUE(std::filesystem::exists(env.app_dir() / "QRN_noruntime.lock"));
    EXPECT_EQ(other_process_takes("noruntime"), 1);
}

TEST_F(Background, ALockThatCannotBeMadeLetsTheCopyRun) {
    ::setenv("XDG_RUNTIME_DIR", (env.dir() / "missing").c_str(), 1);
    write_bytes(env.app_dir() / "QRN_x.lock", "");
    std::filesystem::remove(env.app_dir() / "QRN_x.lock");
    // The runtime folder is missing and a folder holds the lock's name in the app data folder, so
    // neither place can give a lock.
    std::filesystem::create_directories(env.app_dir() /
                                        "QRN_x.lock");  // a folder: cannot be opened
    // Failing to make a lock counts as free, not as busy; otherwise the job could not start at all
    // here.
    EXPECT_TRUE(helpers::single_instance("x"));
}

}  // namespace
