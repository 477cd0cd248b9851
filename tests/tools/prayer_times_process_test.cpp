// The real program's background copy on an X server of its own, its clock
// set by libfaketime to just before Dhuhr in Cairo: the adhan toast shows
// and sounds at Dhuhr, and not before.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <regex>
#include <thread>

#include "tests/support/private_display.h"
#include "tests/support/scratch_env.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/tied_spawn.h"

extern char** environ;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const std::string PROGRAM = QRN_BUILD_DIR "/PrayerTimes";
const std::string FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr int SCREEN_W = 1280, SCREEN_H = 1024;  // the private display's size

std::string output_of(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

struct Box {
    int x, y, w, h;
};

// A top-level window standing where toasts stand: 20 pixels from the
// right edge of the screen and 60 above its bottom.
std::optional<Box> toast_on_screen() {
    const std::string tree = output_of("xwininfo -root -children 2>/dev/null");
    static const std::regex line(R"((\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$)",
                                 std::regex::multiline);
    for (std::sregex_iterator it(tree.begin(), tree.end(), line), end; it != end; ++it) {
        Box b{std::stoi((*it)[5]), std::stoi((*it)[6]), std::stoi((*it)[1]), std::stoi((*it)[2])};
        if (b.w > 50 && b.x + b.w == SCREEN_W - 20 && b.y + b.h == SCREEN_H - 60) return b;
    }
    return std::nullopt;
}

// The colour of one pixel of the screen, as 0xRRGGBB.
std::uint32_t pixel(int x, int y) {
    const std::string cmd = "ffmpeg -loglevel error -f x11grab -video_size 1x1 -i '" +
                            std::string(std::getenv("DISPLAY")) + "+" + std::to_string(x) + "," +
                            std::to_string(y) + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -";
    const std::string rgb = output_of(cmd);
    if (rgb.size() != 3) return 0xFFFFFFFF;
    return std::uint32_t(std::uint8_t(rgb[0])) << 16 | std::uint32_t(std::uint8_t(rgb[1])) << 8 |
           std::uint8_t(rgb[2]);
}

class PrayerProcess : public ::testing::Test {
  protected:
    testing_support::PrivateDisplay display;
    testing_support::ScratchEnv env;
    std::vector<pid_t> started;

    void TearDown() override {
        for (pid_t p : started) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
    }

    // Starts the background copy with its clock starting at `local` (Cairo).
    pid_t start_at(const std::string& local) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            bool replaced = false;
            for (const char* name : {"TZ=", "LD_PRELOAD=", "FAKETIME=", "ASAN_OPTIONS="})
                replaced = replaced || v.rfind(name, 0) == 0;
            if (!replaced) vars.push_back(v);
        }
        vars.push_back("TZ=Africa/Cairo");
        vars.push_back("LD_PRELOAD=" + FAKETIME_LIB);
        vars.push_back("FAKETIME=@" + local);
        // A sanitizer build wants its runtime first; the clock library is
        // only a test's guest.
        vars.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                       ":verify_asan_link_order=0");
        std::vector<char*> envp;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        pid_t pid = testing_support::spawn_tied({PROGRAM, "--background", "PrayerTimes"}, nullptr,
                                                envp.data(), "KILL");
        if (pid <= 0) return -1;
        started.push_back(pid);
        return pid;
    }
    bool running(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
};

TEST_F(PrayerProcess, TheBackgroundCopyAlertsAtDhuhrAudiblyAndNotBefore) {
    ASSERT_TRUE(display.ok());
    ASSERT_TRUE(std::filesystem::exists(FAKETIME_LIB));
    testing_support::SinkRecorder rec;

    // Dhuhr in Cairo that day is 12:58:20; the first check at 12:58:05
    // finds it ahead, the next, 30 seconds later, within its minute.
    const auto t0 = Clock::now();
    pid_t copy = start_at("2024-06-21 12:58:05");
    ASSERT_GT(copy, 0);
    std::this_thread::sleep_for(8s);
    ASSERT_TRUE(running(copy));
    EXPECT_FALSE(toast_on_screen());
    EXPECT_EQ(rec.loud_seconds(), 0);

    // A second copy finds the job taken and ends at once.
    pid_t second = start_at("2024-06-21 12:58:05");
    int status = -1;
    for (int i = 0; i < 200 && ::waitpid(second, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::erase(started, second);

    std::optional<Box> toast;
    while (!toast && Clock::now() - t0 < 50s) {
        std::this_thread::sleep_for(250ms);
        toast = toast_on_screen();
    }
    ASSERT_TRUE(toast) << "no toast within 50 s";
    const auto seen = Clock::now() - t0;
    EXPECT_GT(seen, 25s);
    EXPECT_LT(seen, 45s);
    // Its own green, untouched by the dark look.
    EXPECT_EQ(pixel(toast->x + 3, toast->y + 3), 0x166534u);

    auto heard = [&] { return rec.loud_seconds() > 0; };
    for (int i = 0; i < 100 && !heard(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(heard());
    EXPECT_GT(*rec.first_loud() - t0, 25s);
    EXPECT_TRUE(running(copy));
}

}  // namespace
