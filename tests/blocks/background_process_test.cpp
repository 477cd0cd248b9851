// The background copy as real processes of a small tool program.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "tests/support/scratch_env.h"
#include "tests/support/tied_spawn.h"

extern char** environ;

using testing_support::read_bytes;
using testing_support::ScratchEnv;

namespace {

const std::filesystem::path BGTOOL = QRN_BUILD_DIR "/tests/qrn_test_bgtool";

struct LogLine {
    std::string word;
    pid_t pid = 0;
    std::string exe;
};

class BackgroundProcess : public ::testing::Test {
  protected:
    ScratchEnv env;
    std::filesystem::path log_path = env.dir() / "probe.log";
    std::vector<pid_t> started;  // whatever ran in the background, killed at the end

    void SetUp() override { ::setenv("QRN_BGPROBE_LOG", log_path.c_str(), 1); }
    void TearDown() override {
        for (const auto& l : log())
            if (l.word == "running") ::kill(l.pid, SIGKILL);
        for (pid_t p : started) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
    }

    std::vector<LogLine> log() const {
        std::vector<LogLine> lines;
        std::istringstream in(read_bytes(log_path));
        std::string line;
        while (std::getline(in, line)) {
            LogLine l;
            auto a = line.find('\t'), b = line.find('\t', a + 1);
            l.word = line.substr(0, a);
            l.pid = std::stoi(line.substr(a + 1, b - a - 1));
            l.exe = line.substr(b + 1);
            lines.push_back(l);
        }
        return lines;
    }
    std::vector<LogLine> with_word(const std::string& word) const {
        std::vector<LogLine> out;
        for (const auto& l : log())
            if (l.word == word) out.push_back(l);
        return out;
    }
    bool wait_for(const std::function<bool()>& done, int ms = 10000) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    pid_t start(const std::vector<std::string>& argv) {
        pid_t pid = testing_support::spawn_tied(argv, nullptr, environ, "KILL");
        if (pid <= 0) return -1;
        started.push_back(pid);
        return pid;
    }
    // The exit status of `pid`, waiting at most `ms`; -1 while it still runs.
    int exit_status(pid_t pid, int ms = 10000) {
        int st = 0;
        bool done = wait_for([&] { return ::waitpid(pid, &st, WNOHANG) == pid; }, ms);
        if (!done) return -1;
        std::erase(started, pid);
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    int run(const std::vector<std::string>& argv) { return exit_status(start(argv), 20000); }
};

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// What a desktop session, a terminal and `kill` send end a background copy
// the way its window's end would: cleanly, and the job is free at once.
TEST_F(BackgroundProcess, PoliteSignalsEndTheCopyCleanly) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const size_t before = with_word("running").size();
        pid_t pid = start({BGTOOL, "--background", "BgProbe"});
        ASSERT_TRUE(wait_for([&] { return with_word("running").size() == before + 1; }))
            << read_bytes(log_path);
        ASSERT_EQ(with_word("running").back().pid, pid);
        ::kill(pid, sig);
        EXPECT_EQ(exit_status(pid), 0);
    }
}

TEST_F(BackgroundProcess, TwoCopiesOfOneJobStartedTogetherRunOnce) {
    pid_t a = start({BGTOOL, "--background", "BgProbe"});
    pid_t b = start({BGTOOL, "--background", "BgProbe"});
    ASSERT_TRUE(wait_for([&] { return log().size() == 2; })) << read_bytes(log_path);
    auto running = with_word("running");
    auto busy = with_word("busy");
    ASSERT_EQ(running.size(), 1u);
    ASSERT_EQ(busy.size(), 1u);
    pid_t winner = running[0].pid, loser = busy[0].pid;
    EXPECT_TRUE((winner == a && loser == b) || (winner == b && loser == a));
    // The second copy ends at once and quietly; the first stays up.
    EXPECT_EQ(exit_status(loser), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(exit_status(winner, 0), -1);

    // Once the running copy is killed, the job is free for the next one.
    ::kill(winner, SIGKILL);
    EXPECT_EQ(exit_status(winner), 128 + SIGKILL);
    pid_t c = start({BGTOOL, "--background", "BgProbe"});
    ASSERT_TRUE(wait_for([&] { return log().size() == 3; }));
    EXPECT_EQ(log().back().word, "running");
    EXPECT_EQ(log().back().pid, c);
    // And while it runs, a later copy finds the job taken again.
    EXPECT_EQ(run({BGTOOL, "--background", "BgProbe"}), 0);
    EXPECT_EQ(log().back().word, "busy");
}

// The sign-in entry, read and started by a real desktop-entry launcher,
// runs the program from a folder whose name needs every kind of quoting.
TEST_F(BackgroundProcess, TheSignInEntryStartsTheProgramFromAnOddPath) {
    const std::string base = env.dir().string();
    ASSERT_EQ(base.find_first_of(" \"$\\`%="), std::string::npos);
    auto odd_dir = env.dir() / R"(my apps "q" $HOME `x` back\slash)";
    std::filesystem::create_directories(odd_dir);
    auto exe = odd_dir / "bg tool";
    std::filesystem::copy_file(BGTOOL, exe);

    ASSERT_EQ(run({exe, "--autostart", "on"}), 0);
    ASSERT_EQ(with_word("ok").size(), 1u) << read_bytes(log_path);
    auto entry = env.config() / "autostart" / "Brixmont-BgProbe.desktop";
    const std::string text = read_bytes(entry);
    // Quoted for the command line, then every backslash doubled once more
    // for the entry's string value.
    const std::string exec =
        "Exec=\"" + base +
        R"(/my apps \\"q\\" \\$HOME \\`x\\` back\\\\slash/bg tool" --background BgProbe)";
    EXPECT_NE(text.find("\n" + exec + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=Brixmont BgProbe\n"), std::string::npos) << text;

    ASSERT_EQ(run({"/usr/bin/gio", "launch", entry}), 0);
    ASSERT_TRUE(wait_for([&] { return !with_word("running").empty(); })) << read_bytes(log_path);
    EXPECT_EQ(with_word("running")[0].exe, exe.string());

    ASSERT_EQ(run({exe, "--autostart", "off"}), 0);
    EXPECT_FALSE(std::filesystem::exists(entry));
    ASSERT_EQ(run({exe, "--autostart", "off"}), 0);
    EXPECT_EQ(with_word("ok").size(), 3u) << read_bytes(log_path);
}

// The page's check box: ticking writes the entry and starts the copy at
// once; ticking it off and on again starts another, which finds the job
// taken, so one copy runs.
TEST_F(BackgroundProcess, TheCheckBoxSwitchesTheEntryAndStartsOneCopy) {
    ASSERT_EQ(run({BGTOOL, "--box", "on", "off", "on"}), 0);
    auto box_values = [&] {
        std::vector<std::string> v;
        std::istringstream in(read_bytes(log_path));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("box ", 0) == 0) v.push_back(line.substr(4, 1));
        return v;
    };
    EXPECT_EQ(box_values(), (std::vector<std::string>{"0", "1", "0", "1"}));
    EXPECT_TRUE(std::filesystem::exists(env.config() / "autostart" / "Brixmont-BgProbe.desktop"));
    ASSERT_TRUE(wait_for([&] {
        return with_word("running").size() + with_word("busy").size() == 2;
    })) << read_bytes(log_path);
    EXPECT_EQ(with_word("running").size(), 1u);
    EXPECT_EQ(with_word("busy").size(), 1u);
    EXPECT_TRUE(alive(with_word("running")[0].pid));

    // A page opened later shows the box ticked and starts nothing.
    ASSERT_EQ(run({BGTOOL, "--box", "on"}), 0);
    EXPECT_EQ(box_values(), (std::vector<std::string>{"0", "1", "0", "1", "1", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(with_word("running").size() + with_word("busy").size(), 2u);
}

}  // namespace
