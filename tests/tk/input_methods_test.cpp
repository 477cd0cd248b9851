// Input methods start off on X11 and come on with the first key or the
// first keyboard focus the system gives; the key that turns them on is read
// with them on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tk_env.h"
#include "tk/tk.h"

// After the test framework: Xlib's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using testing_support::pump;

// A key press sent to `path`'s window by another client, through the X
// server, as a key reaches Tk from the keyboard (apart from the sent flag).
void press_key_from_outside(const std::string& path, unsigned long keysym) {
    const unsigned long id = std::stoul(tk::call({"winfo", "id", path}), nullptr, 0);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.display = d;
    ev.xkey.window = id;
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.subwindow = 0;
    ev.xkey.time = CurrentTime;
    ev.xkey.x = ev.xkey.y = 5;
    ev.xkey.same_screen = 1;
    ev.xkey.keycode = XKeysymToKeycode(d, keysym);
    XSendEvent(d, id, False, KeyPressMask, &ev);
    ev.xkey.type = KeyRelease;
    XSendEvent(d, id, False, KeyReleaseMask, &ev);
    XFlush(d);
    XCloseDisplay(d);
}

class InputMethods : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::start_tk();
        if (tk::call({"tk", "windowingsystem"}) != "x11") GTEST_SKIP() << "X11 only";
        entry = tk::make(tk::Widget::root(), "ttk::entry");
        entry.pack();
        pump(100);  // mapped and drawn
    }
    bool on() { return tk::call({"tk", "useinputmethods"}) == "1"; }
    tk::Widget entry;
};

TEST_F(InputMethods, OffWhileThePageIsMadeAndDrawn) {
    EXPECT_FALSE(on());
    // Focus that Tk moves itself is not the system's.
    tk::call({"focus", entry.path()});
    pump(50);
    EXPECT_FALSE(on());
}

TEST_F(InputMethods, TheFirstKeyTurnsThemOnBeforeItIsRead) {
    std::vector<std::string> seen;
    tk::bind(entry.path(), "<KeyPress>", {"%A"}, entry, [&](const std::vector<std::string>& a) {
        seen.push_back(a.at(0) + (on() ? " on" : " off"));
    });
    // The window has the keyboard, and input methods are off again.
    tk::call({"focus", "-force", entry.path()});
    ASSERT_TRUE(testing_support::pump_until([&] { return on(); }));
    tk::defer_input_methods();
    ASSERT_FALSE(on());
    press_key_from_outside(entry.path(), XK_b);
    press_key_from_outside(entry.path(), XK_bracketleft);
    testing_support::pump_until([&] { return seen.size() == 2; });
    EXPECT_EQ(seen, (std::vector<std::string>{"b on", "[ on"}));
    EXPECT_EQ(entry.call({"get"}).str(), "b[");
}

TEST_F(InputMethods, TheSystemsFocusTurnsThemOn) {
    tk::call({"focus", "-force", entry.path()});
    EXPECT_TRUE(testing_support::pump_until([&] { return on(); }));
}

}  // namespace

// Xlib's macros clash with names in the test framework.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
