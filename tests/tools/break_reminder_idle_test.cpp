// The break reminder's background check with the real idle time and
// full-screen check of the X server the tests run on (Xvfb, which has the
// screen-saver extension and no window manager).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/idle.h"
#include "platform/process.h"
#include "tests/support/private_display.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"
#include "tools/tools_daily2/break_reminder_logic.h"
#include "tools/tools_daily2/break_reminder_page.h"

namespace breaks = tools_daily2::breaks;
using namespace std::chrono_literals;

namespace {

// A key press through the XTEST extension, as the user's own would come.
void press_a_key() {
    auto r = platform::run({"xdotool", "key", "shift"}, 20.0);
    ASSERT_EQ(r.status, 0) << r.err;
}

void xprop(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xprop"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = platform::run(argv, 20.0);
    ASSERT_EQ(r.status, 0) << r.err;
}

class BreakReminderIdle : public ::testing::Test {
  protected:
    testing_support::ScratchEnv env;
    breaks::LastPopped last = breaks::started_at(9 * 3600);

    void SetUp() override {
        // A server of this test's own: other tests on the shared display
        // press keys, which resets the idle counter this test reads.
        static testing_support::PrivateDisplay display;
        ASSERT_TRUE(display.ok());
        testing_support::start_tk();
    }
    void TearDown() override {
        for (const auto& w : tk::Widget::root().children())
            if (w.type() == "toplevel") w.destroy();
    }
    // A top-level window at +0+0 of `w` x `h`, shown and standing.
    tk::Widget window(int w, int h) {
        auto top = tk::make(tk::Widget::root(), "toplevel", {{"-background", "#000000"}});
        tk::call(
            {"wm", "geometry", top.path(), std::to_string(w) + "x" + std::to_string(h) + "+0+0"});
        // What a video player asks for; with no window manager to act on
        // it, the size above is what makes the window fill the screen.
        tk::call({"wm", "attributes", top.path(), "-fullscreen", 1});
        tk::call({"update"});
        testing_support::pump_until([&] {
            return tk::call({"winfo", "viewable", top.path()}) == "1";
        });
        // Above this process's main window, whenever that was mapped.
        tk::call({"raise", top.path()});
        tk::call({"update"});
        return top;
    }
    int screen(const char* what) { return std::stoi(tk::call({"winfo", what, "."})); }
    std::size_t toplevels() {
        std::size_t n = 0;
        for (const auto& w : tk::Widget::root().children())
            if (w.type() == "toplevel") ++n;
        return n;
    }
};

TEST_F(BreakReminderIdle, TheServersCounterGrowsAndAKeyResetsIt) {
    press_a_key();
    auto a = platform::user_idle_time();
    ASSERT_TRUE(a.has_value()) << "no screen-saver extension on this display";
    std::this_thread::sleep_for(1500ms);
    auto b = platform::user_idle_time();
    ASSERT_TRUE(b.has_value());
    // Slept 1.5 s; the counter is the server's, so only a lower bound holds.
    EXPECT_GE(*b - *a, 1000ms);
    press_a_key();
    auto c = platform::user_idle_time();
    ASSERT_TRUE(c.has_value());
    EXPECT_LT(*c, *b);
    EXPECT_LT(*c, 1000ms);
}

TEST_F(BreakReminderIdle, AScreenSizedWindowHoldsRemindersUntilItCloses) {
    const int sw = screen("screenwidth"), sh = screen("screenheight");
    auto full = window(sw, sh);
    EXPECT_TRUE(platform::foreground_is_fullscreen());
    const auto before = toplevels();
    // Idle or not, in front of a full-screen window the user is watching.
    // The copy started at 09:00:00; the eye reminder is due at 09:20:00.
    auto acts = tools_daily2::background_check(tk::Widget::root(), last, 9 * 3600 + 20 * 60);
    EXPECT_EQ(acts[0], breaks::Act::HeldScreen);
    EXPECT_EQ(toplevels(), before);

    // A smaller window in front of it: the user looks at that one.
    auto small = window(sw / 2, sh / 2);
    EXPECT_FALSE(platform::foreground_is_fullscreen());
    small.destroy();
    tk::call({"update"});
    EXPECT_TRUE(platform::foreground_is_fullscreen());

    full.destroy();
    tk::call({"update"});
    EXPECT_FALSE(platform::foreground_is_fullscreen());
    press_a_key();
    const auto windows = toplevels();
    acts = tools_daily2::background_check(tk::Widget::root(), last, 9 * 3600 + 21 * 60);
    EXPECT_EQ(acts[0], breaks::Act::Show);
    EXPECT_EQ(toplevels(), windows + 1);
}

// With a window manager, its mark on the active window is what counts,
// whatever the window's size. The test plays the manager's part with
// the two properties it would set.
TEST_F(BreakReminderIdle, AWindowManagersMarkIsBelieved) {
    auto marked = window(200, 200);
    const std::string id = tk::call({"wm", "frame", marked.path()});
    xprop({"-id", id, "-f", "_NET_WM_STATE", "32a", "-set", "_NET_WM_STATE",
           "_NET_WM_STATE_FULLSCREEN"});
    xprop({"-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW", id});
    const bool with_mark = platform::foreground_is_fullscreen();
    // A screen-sized window that the manager does not mark is no
    // full-screen one: a desktop window, or one maximised without a panel.
    auto unmarked = window(screen("screenwidth"), screen("screenheight"));
    const std::string other = tk::call({"wm", "frame", unmarked.path()});
    xprop({"-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW", other});
    const bool without_mark = platform::foreground_is_fullscreen();
    // The display is shared with other tests: no manager is left behind.
    xprop({"-root", "-remove", "_NET_ACTIVE_WINDOW"});
    EXPECT_TRUE(with_mark);
    EXPECT_FALSE(without_mark);
}

}  // namespace
