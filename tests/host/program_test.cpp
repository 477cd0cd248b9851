// The real TextToSpeech program under the test display.
#include "tests/support/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <thread>

#include "tests/host/x11_probe.h"
#include "tests/support/private_display.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"
#include "tk/tk.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
const std::string TITLE = "قارئ النصوص بالصوت — زورفان";

using x11_probe::find_window;
using x11_probe::output_of;

using testing_support::Program;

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
        Program p("TextToSpeech", args);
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

// Settings and caches are read only within their bound: a 100 MB link
// cache (sparse, so it costs no disk) counts as damaged and is not read,
// and the window opens as without it.
TEST(Program, AHugeLinkCacheDoesNotHoldTheWindowBack) {
    testing_support::PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    testing_support::ScratchEnv env;
    std::filesystem::create_directories(env.app_dir());
    const auto cache = env.app_dir() / "links_cache.json";
    { std::ofstream(cache) << "{\"links\": []}"; }
    std::filesystem::resize_file(cache, 100u << 20);
    Program p("TextToSpeech");
    ASSERT_TRUE(p.started());
    // Reading and parsing the whole file took over 20 s; the bound here
    // only keeps a broken run from hanging.
    auto w = wait_window(p, 15s);
    ASSERT_TRUE(w.has_value()) << "no window titled " << TITLE;
    auto info = output_of("xwininfo -id " + std::to_string(*w));
    EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
    EXPECT_EQ(std::filesystem::file_size(cache), 100u << 20);
}

// What a desktop session (log-out), a terminal (Ctrl+C, hang-up) and
// `kill` send ends every program the way closing its window does: the
// window goes and the program ends with status 0.
TEST(Program, PoliteSignalsEndEveryProgramAsClosingItsWindowDoes) {
    testing_support::start_tk();
    const std::string me = tk::call({"tk", "appname"});
    const char* const programs[] = {"TextToSpeech",     "ZakatCalc",     "PrayerTimes",
                                    "ClipboardHistory", "WorldClock",    "BreakReminder",
                                    "ReelsConverter",   "VideoCompress", "AudioExtract"};
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    int n = 0;
    for (const char* name : programs) {
        const int sig = signals[n++ % 3];
        SCOPED_TRACE(std::string(name) + " " + strsignal(sig));
        Program p(name);
        ASSERT_TRUE(p.started());
        // Up once its interpreter answers on the display.
        bool up = testing_support::pump_until(
            [&] {
                for (const auto& app : tk::Cmd{"winfo", "interps"}.run().list()) {
                    if (app == me) continue;
                    try {
                        if (tk::call({"send", app, "pid"}) == std::to_string(p.pid())) return true;
                    } catch (const tk::Error&) {
                        // Gone meanwhile, or not ours.
                    }
                }
                return false;
            },
            20000);
        ASSERT_TRUE(up);
        ASSERT_EQ(::kill(p.pid(), sig), 0);
        EXPECT_EQ(p.wait_exit(10s), std::optional<int>(0));
    }
}

}  // namespace
