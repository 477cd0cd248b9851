// The background copy's hidden main window, its popups and the page's
// check box, on a real Tk (the test display is 1920x1080).
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "blocks/helpers/background.h"
#include "look/theme.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"

using testing_support::pump;
using testing_support::pump_until;
using testing_support::ScratchEnv;

namespace {

// Both members are built before SetUp runs, so the scratch environment is in place by the time the
// theme and the hidden root window are created. Every TEST_F gets a fresh pair.
class Toast : public ::testing::Test {
  protected:
    ScratchEnv env;
    tk::Widget root;
    void SetUp() override {
        theme::install();
        root = helpers::background_root();
    }
};

// A field that on_screen doesn't find stays at -1, so a failed lookup can't pass for a real size.
// Callers check the width before doing sums with the position.
struct Geometry {
    int x = -1, y = -1, w = -1, h = -1;
};

// The window's place as the X server has it.
Geometry on_screen(const tk::Widget& top) {
    // Asks for the outermost X window, which is the toplevel itself when no window manager has
    // wrapped it. Its id is what xwininfo can look up.
    std::string id = tk::call({"wm", "frame", top.path()});
    std::string cmd = "xwininfo -id " + id;
    Geometry g;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return g;
    char buf[256];
    std::smatch m;
    while (std::fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        // Static, so the pattern is compiled once and not for each line. Group 1 is the label and
        // group 2 the signed number: "  Width: 360" gives "Width" and "360". The match points into
        // `line`, so it must be read before this pass of the loop ends.
        static const std::regex field(
            R"(^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+))");
        if (!std::regex_search(line, m, field)) continue;
        int v = std::stoi(m[2]);
        if (m[1] == "Absolute upper-left X") g.x = v;
        if (m[1] == "Absolute upper-left Y") g.y = v;
        if (m[1] == "Width") g.w = v;
        if (m[1] == "Height") g.h = v;
    }
    ::pclose(p);
    return g;
}

// The existence check comes first because Tk refuses to answer winfo ismapped for a path that has
// been destroyed.
bool mapped(const tk::Widget& w) {
    return w.exists() && tk::call({"winfo", "ismapped", w.path()}) == "1";
}

TEST(ToastPosition, BottomRightCornerWithItsMargins) {
    struct Case {
        int sw, sh, w, h;
        helpers::Point at;
    };
    // Right margin 20, bottom margin 60: 1920 - 360 - 20 = 1540 and 1080 - 90 - 60 = 930. The last
    // case shows that the margins don't grow with the screen: 3840 - 720 - 20 = 3100.
    const Case cases[] = {
        {1920, 1080, 360, 90, {1540, 930}},
        {1366, 768, 300, 120, {1046, 588}},
        {3840, 2160, 720, 180, {3100, 1920}},
    };
    for (const auto& c : cases) EXPECT_EQ(helpers::toast_position(c.sw, c.sh, c.w, c.h), c.at);
}

TEST_F(Toast, ShowsAtTheBottomRightWhileTheMainWindowStaysHidden) {
    auto t =
        helpers::toast(root, "موعد الصلاة", "حان الآن موعد أذان الظهر في القاهرة", 8, "#166534");
    ASSERT_TRUE(pump_until([&] { return mapped(t); }));
    pump(100);
    EXPECT_EQ(tk::call({"wm", "state", root.path()}), "withdrawn");
    // Viewable counts ancestors only up to the nearest toplevel. The toast is a toplevel of its
    // own, so it can be seen while its parent is withdrawn.
    EXPECT_EQ(tk::call({"winfo", "viewable", t.path()}), "1");
    EXPECT_EQ(tk::call({"wm", "overrideredirect", t.path()}), "1");
    EXPECT_EQ(tk::call({"wm", "attributes", t.path(), "-topmost"}), "1");

    Geometry g = on_screen(t);
    // Stops here if the window wasn't found (-1) or has not been laid out yet (1 pixel), as the
    // sums below would then mean nothing.
    ASSERT_GT(g.w, 1);
    EXPECT_EQ(g.x, 1920 - g.w - 20);
    EXPECT_EQ(g.y, 1080 - g.h - 60);

    // The colours reach the screen unchanged, dark look or not.
    EXPECT_EQ(t.cget("-background"), "#166534");
    // Children come in the order they were made: the title first, the message second.
    auto labels = t.children();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].cget("-foreground"), "white");
    EXPECT_EQ(labels[0].cget("-background"), "#166534");
    EXPECT_EQ(labels[1].cget("-foreground"), "#e5e7eb");
    EXPECT_EQ(labels[1].cget("-wraplength"), "320");
    EXPECT_EQ(labels[1].cget("-justify"), "right");
    // The message label sits below the title, both against the right edge.
    auto num = [](const tk::Widget& w, const char* what) {
        return std::stoi(tk::call({"winfo", what, w.path()}));
    };
    EXPECT_GT(num(labels[1], "y"), num(labels[0], "y"));
    // Positions are relative to the toast, so x plus width is a label's right edge. Both must end
    // 14 pixels inside the toast's own right edge, whatever the length of the text.
    EXPECT_EQ(num(labels[0], "x") + num(labels[0], "width"), num(t, "width") - 14);
    EXPECT_EQ(num(labels[1], "x") + num(labels[1], "width"), num(t, "width") - 14);
}

TEST_F(Toast, AClickOnTheMessageClosesItAndItsTimerThenDoesNothing) {
    auto t = helpers::toast(root, "استراحة", "قوم اتمشى شوية", 2);
    ASSERT_TRUE(pump_until([&] { return mapped(t); }));
    auto msg = t.children().at(1);
    tk::call({"event", "generate", msg.path(), "<Button-1>", "-x", 5, "-y", 5});
    // The limit of 500 ms is well under the toast's 2 seconds, so only the click can have closed
    // it in time.
    EXPECT_TRUE(pump_until([&] { return !t.exists(); }, 500));
    pump(2200);  // past the toast's own timer
    EXPECT_EQ(tk::last_callback_error(), "");
    EXPECT_TRUE(root.exists());
}

TEST_F(Toast, ClosesItselfWhenItsTimeRunsOut) {
    auto t = helpers::toast(root, "تنبيه", "رسالة", 1);
    // 600 ms falls inside the toast's one second, so a toast that closes too early fails here. The
    // wait after it leaves ample room for a slow machine.
    pump(600);
    EXPECT_TRUE(t.exists());
    EXPECT_TRUE(pump_until([&] { return !t.exists(); }, 3000));
    EXPECT_EQ(tk::last_callback_error(), "");
}

// The texts are equal so that both toasts get the same size; the place is worked out from the
// size, and a different one would move the corner. Only the colour differs.
TEST_F(Toast, TwoToastsTakeTheSamePlaceAndTheLaterLiesOnTop) {
    auto first = helpers::toast(root, "أول", "نفس الكلام بالظبط", 8);
    auto second = helpers::toast(root, "أول", "نفس الكلام بالظبط", 8, "#0e7490");
    // Tk can compare the stacking of two windows only while both are mapped. The 8 seconds keep
    // both up during the checks.
    ASSERT_TRUE(pump_until([&] { return mapped(first) && mapped(second); }));
    pump(100);
    Geometry a = on_screen(first), b = on_screen(second);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(tk::call({"wm", "stackorder", second.path(), "isabove", first.path()}), "1");
}

class AutostartBox : public ::testing::Test {
  protected:
    ScratchEnv env;
    void SetUp() override { testing_support::start_tk(); }
};

// Switching on starts a copy of this very program, so only what starts
// nothing is tried here; the whole switch runs in the process tests.
TEST_F(AutostartBox, ShowsTheEntryAndUntickingRemovesIt) {
    // The entry is made before the box, so the box has to read the stored state to come up ticked.
    helpers::set_autostart("BgProbe", true);
    auto frame = tk::make(tk::Widget::root(), "ttk::frame");
    auto var = helpers::autostart_box(frame, "BgProbe");
    EXPECT_EQ(var->get(), "1");
    auto box = frame.children().at(0);
    EXPECT_EQ(box.cget("-text"), helpers::AUTOSTART_TEXT);
    const std::string packed = tk::call({"pack", "info", box.path()});
    EXPECT_NE(packed.find("-anchor e"), std::string::npos) << packed;
    EXPECT_NE(packed.find("-pady 4"), std::string::npos) << packed;
    // Invoking a check button flips its variable before running its command, so this one call both
    // clears the mark and removes the entry.
    box.call({"invoke"});
    EXPECT_EQ(var->get(), "0");
    EXPECT_FALSE(helpers::is_autostart("BgProbe"));
    box.call({"invoke"});  // off again after removing by hand
}

TEST_F(AutostartBox, AnEntryThatCannotBeWrittenIsShownAndTheMarkStays) {
    // A plain file takes the name of the folder the entry belongs in, so the entry can't be
    // written there.
    testing_support::write_bytes(env.config() / "autostart", "a file in the way");
    auto var = helpers::autostart_box(tk::Widget::root(), "BgProbe");
    EXPECT_EQ(var->get(), "0");
    std::string shown;
    // Must be scheduled before the box is invoked: the message box holds that call until it is
    // answered. The timer fires inside the message box's own event loop, reads the text and
    // presses OK. `shown` is therefore filled by the time the invoke below returns.
    tk::after(300, [&] {
        shown = tk::call({".__tk__messagebox.msg", "cget", "-text"});
        tk::call({".__tk__messagebox.ok", "invoke"});
    });
    tk::Widget::root().children().at(0).call({"invoke"});
    EXPECT_NE(shown.find("autostart"), std::string::npos) << shown;
    EXPECT_EQ(var->get(), "1");
    EXPECT_FALSE(helpers::is_autostart("BgProbe"));
}

}  // namespace
