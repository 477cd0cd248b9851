// The real TextToSpeech program under the test display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/host/x11_probe.h"
#include "tests/support/private_display.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
const std::string TITLE = "قارئ النصوص بالصوت — زورفان";

using x11_probe::find_window;
using x11_probe::output_of;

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
            if (waitpid(pid_, &st, WNOHANG) == pid_)
                status_ = st;
            else
                std::this_thread::sleep_for(10ms);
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
    testing_support::PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    for (const auto& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--background"}}) {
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
