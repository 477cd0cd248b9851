// The real TextToSpeech program under the test display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/host/x11_probe.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
const std::string TITLE = "قارئ النصوص بالصوت — زورفان";

using x11_probe::find_window;
using x11_probe::output_of;

// An X server of this test's own, so that windows of tests running at the
// same time never get in the way; DISPLAY points at it while it lives.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (const char* d = getenv("DISPLAY")) old_ = d;
        if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
        ok_ = !number.empty();
    }
    ~PrivateDisplay() {
        if (old_) setenv("DISPLAY", old_->c_str(), 1);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
    std::optional<std::string> old_;
};

class Program {
public:
    explicit Program(std::vector<std::string> args) {
        args.insert(args.begin(), std::string(QRN_BUILD_DIR) + "/TextToSpeech");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~Program() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    // The exit status once the program ended within `limit`.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!status_ && std::chrono::steady_clock::now() < end) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
            else std::this_thread::sleep_for(10ms);
        }
        if (!status_) return std::nullopt;
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::optional<unsigned long> wait_window(Program& p, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (auto w = find_window(TITLE)) return w;
        if (p.wait_exit(0ms)) return std::nullopt;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// With no argument, and with "--background" that this tool does not offer,
// the window opens; closing it ends the program at once.
TEST(Program, OpensItsWindowAndEndsWhenItIsClosed) {
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--background"}}) {
        Program p(args);
        ASSERT_TRUE(p.started());
        auto w = wait_window(p, 15s);
        ASSERT_TRUE(w.has_value()) << "no window titled " << TITLE;
        auto info = output_of("xwininfo -id " + std::to_string(*w));
        EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
        EXPECT_NE(info.find("Width: 1000"), std::string::npos) << info;
        EXPECT_NE(info.find("Height: 760"), std::string::npos) << info;
        ASSERT_TRUE(x11_probe::send_close(*w));
        EXPECT_EQ(p.wait_exit(5s), std::optional<int>(0));
        EXPECT_FALSE(find_window(TITLE).has_value());
    }
}

}  // namespace
