/*
 * Checks dark title bars: the conversion of a hex colour to a number, and the _GTK_THEME_VARIANT
 * property on top-level windows. The window tests wait until a window is mapped, find its outer X
 * window with client_window() and read the property with variant(). Both helpers run X command
 * line tools, so they see the window from outside Tk, as a window manager does.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "look/theme.h"
#include "tests/support/tk_env.h"
#include "tk/tk.h"

namespace {

using testing_support::pump;
using testing_support::pump_until;
using tk::Widget;

// In "#15171E" red is 15 and blue is 1E, which gives 0x001E1715. Hex digits count in either case.
// Input that is not a # with exactly six hex digits gives 0.
TEST(Colorref, RedGoesInTheLowestByte) {
    struct Case {
        std::string_view hex;
        std::uint32_t ref;
    } cases[] = {
        {"#15171E", 0x001E1715u},
        {"#ff0000", 0x000000FFu},
        {"#0000Ff", 0x00FF0000u},
        {"#FFFFFF", 0x00FFFFFFu},
        {"15171E", 0},
        {"#15171", 0},
        {"#15171E0", 0},
        {"#GG171E", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(theme::colorref(c.hex), c.ref) << c.hex;
}

// Returns what the command prints on standard output. Longer output is joined from pieces of up to
// 511 characters; a command that prints nothing gives an empty string.
std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// The X window the window manager sees for a Tk top-level window: Tk's
// wrapper, the parent of the window's own id. Without a window manager
// (as under Xvfb) it is also what `wm frame` reports as the frame.
std::string client_window(const Widget& top) {
    std::string id = tk::call({"winfo", "id", top.path()});
    std::string tree = run("xwininfo -children -id " + id);
    auto at = tree.find("Parent window id: ");
    // No parent line, as when xwininfo finds no such window, gives an empty string; callers check
    // for that before they use the id.
    if (at == std::string::npos) return {};
    // 18 is the length of "Parent window id: ". The id ends at the next space or newline:
    // "0x40000a (has no name)" gives "0x40000a".
    at += 18;
    return tree.substr(at, tree.find_first_of(" \n", at) - at);
}

// Returns the whole line xprop prints, with type and value if the property is set, so callers
// search it for "dark".
std::string variant(const std::string& window) {
    return run("xprop -id " + window + " _GTK_THEME_VARIANT");
}

class TitleBar : public ::testing::Test {
  protected:
    void SetUp() override {
        theme::install();
        testing_support::start_tk();
    }
};

TEST_F(TitleBar, MainWindowIsDarkFromItsFirstAppearance) {
    ASSERT_TRUE(pump_until([] { return tk::call({"winfo", "ismapped", "."}) == "1"; }));
    // Leaves time for the work done on the window's first appearance to reach the X server before
    // another process reads it.
    pump(50);
    std::string client = client_window(Widget::root());
    ASSERT_FALSE(client.empty());
    EXPECT_NE(variant(client).find("= \"dark\""), std::string::npos) << variant(client);
}

TEST_F(TitleBar, EachTopLevelIsDarkenedAtItsFirstAppearanceOnly) {
    Widget top = tk::make(Widget::root(), "toplevel");
    ASSERT_TRUE(pump_until([&] { return tk::call({"winfo", "ismapped", top.path()}) == "1"; }));
    pump(50);
    std::string client = client_window(top);
    ASSERT_FALSE(client.empty());
    EXPECT_NE(variant(client).find("UTF8_STRING) = \"dark\""), std::string::npos)
        << variant(client);
    EXPECT_EQ(tk::attr(top, "_dark_done"), "1");

    // Hidden and shown again, and with new widgets mapped inside it, the
    // window is not darkened a second time.
    run("xprop -id " + client + " -remove _GTK_THEME_VARIANT");
    // The property was removed from outside, so if "dark" turns up again it can only have been set
    // anew. This confirms the removal worked; without it the last check would prove nothing.
    ASSERT_EQ(variant(client).find("dark"), std::string::npos);
    tk::call({"wm", "withdraw", top.path()});
    pump(50);
    tk::call({"wm", "deiconify", top.path()});
    // Tk passes the events of inner widgets on to bindings of their top-level window, so mapping
    // this label could look like another appearance of the window.
    tk::make(top, "label", {{"-text", "x"}}).pack();
    ASSERT_TRUE(pump_until([&] { return tk::call({"winfo", "ismapped", top.path()}) == "1"; }));
    // A second darkening that fails to come cannot be waited for, so the test allows it some time
    // and then looks.
    pump(100);
    EXPECT_EQ(variant(client).find("dark"), std::string::npos) << variant(client);
}

TEST_F(TitleBar, GoneWindowsAreLeftAlone) {
    Widget top = tk::make(Widget::root(), "toplevel");
    // The handle keeps its path after the window is gone. The calls below get such a handle, and
    // one whose window was never made; both must return quietly.
    top.destroy();
    EXPECT_NO_THROW(theme::dark_titlebar(top, true));
    EXPECT_NO_THROW(theme::dark_titlebar(Widget(".nosuch", "toplevel")));
    EXPECT_TRUE(Widget::root().exists());
}

}  // namespace
