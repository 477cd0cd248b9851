// The real program on an X server of its own, its clock set by libfaketime:
// the background copy's adhan toast shows and sounds at Dhuhr, and not
// before; the page's countdown goes on through a clock set back.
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

#include "tests/support/fake_clock.h"
#include "tests/support/private_display.h"
#include "tests/support/program.h"
#include "tests/support/scratch_env.h"
#include "tests/support/shown_texts.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/tied_spawn.h"
#include "tests/support/tk_env.h"

extern char** environ;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const std::string PROGRAM = QRN_BUILD_DIR "/PrayerTimes";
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
        testing_support::FakeClock clock(env.dir() / ("clock" + std::to_string(started.size())),
                                         "@" + local);
        std::vector<std::string> vars = clock.env("Africa/Cairo");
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
    ASSERT_TRUE(std::filesystem::exists(testing_support::FAKETIME_LIB));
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

// The page's countdown under a clock set back 90 seconds: it takes up the
// new time at once and goes on second by second.
TEST(PrayerPageProcess, TheCountdownKeepsTickingThroughAClockSetBack) {
    static testing_support::PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    testing_support::ScratchEnv env;
    testing_support::start_tk();
    testing_support::FakeClock clock(env.dir() / "clock", "@2024-06-21 13:00:00");
    testing_support::Program page("PrayerTimes", {}, clock.env("Africa/Cairo"));
    ASSERT_TRUE(page.started());

    // Seconds left on the countdown ("باقي على العصر:  03:32:34").
    auto left = []() -> std::optional<int> {
        static const std::regex hms(R"((\d\d+):(\d\d):(\d\d))");
        for (const auto& t :
             testing_support::shown_texts("PrayerTimes").value_or(std::vector<std::string>{})) {
            std::smatch m;
            if (std::regex_search(t, m, hms))
                return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
        }
        return std::nullopt;
    };
    std::optional<int> first;
    for (auto end = Clock::now() + 30s; !first && Clock::now() < end;) {
        testing_support::pump(200);
        first = left();
    }
    ASSERT_TRUE(first) << "the page never showed its countdown";
    // 13:00 in Cairo that day: Asr at 16:32:34 is next.
    EXPECT_NEAR(*first, 3 * 3600 + 32 * 60 + 34, 30);

    testing_support::pump(2500);
    const int before = left().value_or(0);
    EXPECT_LT(before, *first);

    clock.set("@2024-06-21 12:58:30");
    const auto stepped = Clock::now();
    std::optional<int> after;
    // Taken up within a few seconds, not after the 90 that went back.
    while (Clock::now() - stepped < 5s) {
        testing_support::pump(250);
        after = left();
        if (after && *after > before + 60) break;
    }
    ASSERT_TRUE(after);
    EXPECT_GT(*after, before + 80);
    EXPECT_LT(*after, before + 100);
    testing_support::pump(3000);
    const int later = left().value_or(0);
    EXPECT_LT(later, *after);
    EXPECT_GT(later, *after - 8);
}

}  // namespace
