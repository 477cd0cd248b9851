/*
 * Exercises the Ctrl shortcuts and the right-click edit menu of text fields on real Tk widgets.
 * The first test only calls the function that decides what a key press means; the others share a
 * fixture that brings up a private display, installs the theme, starts Tk and looks up the letter
 * key codes. Input goes in as generated key and button events, and the outcome is read back from
 * the widget, its menu or the clipboard. The clipboard and the keyboard map outlive a single step,
 * so the tests set or clear them before each action they measure.
 */
#include "look/clipboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "look/theme.h"
#include "platform/keyboard.h"
#include "tests/support/key_remap.h"
#include "tests/support/private_display.h"
#include "tests/support/tk_env.h"
#include "tk/tk.h"

namespace {

using testing_support::KeyRemap;
using testing_support::pump;
using tk::Widget;

TEST(CtrlKeys, KeyCodesDecideOnlyForNonLatinSymbols) {
    // The codes stand for V, C, X and A in that order, as the first four cases show: 86 pastes, 67
    // copies, 88 cuts and 65 selects all.
    const platform::LetterKeys win{86, 67, 88, 65};
    struct Case {
        std::string_view keysym;
        int code;
        // A press either selects all or sends a virtual event, and no case does both. Ctrl+A is
        // taken over for the Latin letter too, because Tk's own X11 binding moves the cursor to
        // the line start instead of selecting.
        bool select_all;
        std::string_view event;
    } cases[] = {
        {"Arabic_ra", 86, false, "<<Paste>>"},
        {"Arabic_waw", 67, false, "<<Copy>>"},
        {"Arabic_hamza", 88, false, "<<Cut>>"},
        {"Arabic_sheen", 65, true, ""},
        {"a", 65, true, ""},
        // Latin letters are Tk's own: its bindings handle them once.
        {"v", 86, false, ""},
        {"V", 86, false, ""},
        {"c", 67, false, ""},
        {"x", 88, false, ""},
        {"Arabic_lam", 66, false, ""},
        {"Cyrillic_em", 86, false, "<<Paste>>"},
    };
    for (const auto& c : cases) {
        auto act = theme::_ctrl_action(win, c.keysym, c.code);
        EXPECT_EQ(act.select_all, c.select_all) << c.keysym;
        EXPECT_EQ(act.event, c.event) << c.keysym;
    }
}

class ClipboardKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        // An X server of their own: these tests change the keyboard map and
        // use the clipboard, both shared by everything on a display.
        static testing_support::PrivateDisplay display;
        // The display has to be up before start_tk, because Tk connects to it on starting. Being a
        // function static, it is made once and shared by the later tests. A failure here also
        // keeps the test body from running.
        ASSERT_TRUE(display.ok());
        theme::install();
        testing_support::start_tk();
        // Read before the test body remaps anything: the codes are needed both to choose the key
        // to remap and to press it.
        keys = platform::letter_key_codes();
        tk::call({"wm", "geometry", ".", "400x300+0+0"});
    }

    // Tk delivers generated key events to the window with the focus, so the field is forced to
    // take it. The first pump lets the widget appear, the second lets the focus change arrive.
    Widget field(const char* type) {
        Widget w = tk::make(root, type);
        w.pack();
        pump(50);
        tk::call({"focus", "-force", w.path()});
        pump(50);
        return w;
    }

    // State 4 is the X Control bit. Only the key code is given, so Tk finds the symbol in the
    // current key map: the same code means v normally and Arabic_ra under a KeyRemap.
    static void ctrl_code(const Widget& w, int code) {
        tk::call({"event", "generate", w.path(), "<KeyPress>", "-keycode", code, "-state", 4});
        pump(20);
    }
    static void ctrl_latin(const Widget& w, const char* keysym) {
        tk::call({"event", "generate", w.path(), "<KeyPress>", "-keysym", keysym, "-state", 4});
        pump(20);
    }
    // A text widget ends in a newline of its own, which end-1c leaves out; entry-like widgets
    // return their whole string from a plain get.
    static std::string content(const Widget& w) {
        if (tk::call({"winfo", "class", w.path()}) == "Text")
            return w.call({"get", "1.0", "end-1c"}).str();
        return w.call({"get"}).str();
    }
    static void fill(const Widget& w, const char* s) {
        if (tk::call({"winfo", "class", w.path()}) == "Text") {
            w.call({"insert", "end", s});
        } else {
            w.call({"insert", "end", s});
        }
    }
    // Append adds to what is already there, so the clear has to come first.
    static void set_clipboard(const char* s) {
        tk::call({"clipboard", "clear"});
        tk::call({"clipboard", "append", s});
    }
    // Tk raises an error when the clipboard has nothing to give. Turning that into an empty string
    // lets a failed copy show up as a plain mismatch.
    static std::string clipboard() {
        try {
            return tk::call({"clipboard", "get"});
        } catch (const tk::Error&) {
            return {};
        }
    }

    // Initialised when the fixture is constructed, which is before SetUp starts Tk.
    Widget root = Widget::root();
    platform::LetterKeys keys;
};

// The remapping tests press whatever codes were found; the numbers themselves are pinned here.
TEST_F(ClipboardKeys, LetterKeysAreFoundInTheKeyMap) {
    // Xvfb starts with a US map: the evdev codes of V, C, X and A.
    EXPECT_EQ(keys.v, 55);
    EXPECT_EQ(keys.c, 54);
    EXPECT_EQ(keys.x, 53);
    EXPECT_EQ(keys.a, 38);
}

TEST_F(ClipboardKeys, ArabicLayoutPastesCopiesAndCutsOnce) {
    // Held for the whole test, because a press is turned into a symbol by the map in force at that
    // moment.
    KeyRemap v(keys.v, "Arabic_ra"), c(keys.c, "Arabic_waw"), x(keys.x, "Arabic_hamza");
    for (const char* type : {"entry", "ttk::entry", "text", "spinbox", "ttk::combobox"}) {
        Widget w = field(type);
        set_clipboard("لصق");
        ctrl_code(w, keys.v);
        // An exact match also catches a double paste, which would leave the word in the field
        // twice.
        EXPECT_EQ(content(w), "لصق") << type;

        theme::_select_all(w.path());
        // Emptied before the copy, and again before the cut, so that the word found afterwards can
        // only come from that key press.
        set_clipboard("");
        ctrl_code(w, keys.c);
        EXPECT_EQ(clipboard(), "لصق") << type;
        EXPECT_EQ(content(w), "لصق") << type;

        set_clipboard("");
        ctrl_code(w, keys.x);
        EXPECT_EQ(clipboard(), "لصق") << type;
        EXPECT_EQ(content(w), "") << type;
        w.destroy();
    }
}

// Here Tk's own binding does the pasting. If the theme acted on the Latin letter as well, the
// field would hold abcabc.
TEST_F(ClipboardKeys, LatinCtrlVPastesOnce) {
    for (const char* type : {"entry", "text", "ttk::entry"}) {
        Widget w = field(type);
        set_clipboard("abc");
        ctrl_latin(w, "v");
        EXPECT_EQ(content(w), "abc") << type;
        w.destroy();
    }
}

// SetUp has already installed the theme, so these calls repeat the set-up on the same root.
// Handlers that piled up would paste xx.
TEST_F(ClipboardKeys, SecondInstallStillPastesOnce) {
    theme::clipboard_keys(root);
    theme::style(root);
    KeyRemap v(keys.v, "Arabic_ra");
    Widget w = field("entry");
    set_clipboard("x");
    ctrl_code(w, keys.v);
    EXPECT_EQ(content(w), "x");
}

TEST_F(ClipboardKeys, CtrlASelectsAllButTheTextsFinalNewline) {
    for (bool arabic : {true, false}) {
        // Lives for one pass of the loop, so the Latin pass does not run under this pass's remap.
        std::unique_ptr<KeyRemap> remap;
        if (arabic) remap = std::make_unique<KeyRemap>(keys.a, "Arabic_sheen");
        Widget t = field("text");
        fill(t, "سطر\nline");
        t.call({"mark", "set", "insert", "1.1"});
        arabic ? ctrl_code(t, keys.a) : ctrl_latin(t, "a");
        // The first line has three characters and the second four, so the selection ends at 2.4,
        // just before the final newline.
        EXPECT_EQ(t.call({"tag", "ranges", "sel"}).str(), "1.0 2.4") << arabic;
        t.destroy();

        Widget e = field("entry");
        fill(e, "hello");
        e.call({"icursor", 1});
        arabic ? ctrl_code(e, keys.a) : ctrl_latin(e, "a");
        // An error inside a binding does not come back through event generate, so it has to be
        // asked for separately.
        EXPECT_EQ(tk::last_callback_error(), "");
        EXPECT_EQ(e.call({"selection", "present"}).str(), "1") << arabic;
        EXPECT_EQ(e.call({"index", "sel.first"}).str(), "0") << arabic;
        EXPECT_EQ(e.call({"index", "sel.last"}).str(), "5") << arabic;
        // The cursor was put at 1 and must have moved to 5, the end of hello.
        EXPECT_EQ(e.call({"index", "insert"}).str(), "5") << arabic;
        e.destroy();
    }
}

std::vector<std::string> menu_entries(const std::string& menu) {
    std::vector<std::string> out;
    std::string last = tk::call({menu, "index", "end"});
    // Tk's answer for a menu without entries, which stoi could not convert.
    if (last == "none") return out;
    for (int i = 0; i <= std::stoi(last); ++i) {
        // The type is asked first because a separator has no label to read.
        std::string type = tk::call({menu, "type", i});
        out.push_back(type == "separator" ? "-" : tk::call({menu, "entrycget", i, "-label"}));
    }
    return out;
}

// Returns the path of the field's menu, or an empty string if none was made. The menu is unposted
// and the grab released so later events are not held up, but the widget stays, so callers can
// still read and invoke its entries.
std::string right_click(const Widget& w) {
    tk::call({"event", "generate", w.path(), "<Button-3>", "-x", 5, "-y", 5, "-rootx", 20, "-rooty",
              20});
    pump(30);
    std::string menu;
    for (const auto& child : w.children())
        if (tk::call({"winfo", "class", child.path()}) == "Menu") menu = child.path();
    if (!menu.empty()) tk::call({menu, "unpost"});
    tk::call({"grab", "release", menu.empty() ? w.path() : menu});
    return menu;
}

// The edit menu opens leftwards from the click: its right edge at the
// pointer.
TEST_F(ClipboardKeys, EditMenuOpensLeftwardsFromTheClick) {
    // The right_click helper is not used here because it unposts the menu before it could be
    // measured.
    Widget w = tk::make(root, "ttk::entry");
    w.pack();
    pump(30);
    tk::call({"event", "generate", w.path(), "<Button-3>", "-x", 5, "-y", 5, "-rootx", 400,
              "-rooty", 200});
    std::string menu;
    ASSERT_TRUE(testing_support::pump_until([&] {
        for (const auto& child : w.children())
            if (tk::call({"winfo", "class", child.path()}) == "Menu") menu = child.path();
        return !menu.empty() && tk::call({"winfo", "ismapped", menu}) == "1";
    }));
    const auto at = [&](const char* what) { return std::stoi(tk::call({"winfo", what, menu})); };
    // Rules out a window that has not been laid out yet, which Tk reports as one pixel wide.
    EXPECT_GT(at("width"), 40);
    // A menu 120 pixels wide, for example, has to start at 280.
    EXPECT_EQ(at("rootx") + at("width"), 400);
    EXPECT_EQ(at("rooty"), 200);
    tk::call({menu, "unpost"});
    tk::call({"grab", "release", menu});
}

TEST_F(ClipboardKeys, EditMenuFollowsTheFieldsState) {
    using Entries = std::vector<std::string>;
    // Paste, cut, copy, a separator, select all. The read-only list drops the two that would
    // change the field.
    const Entries editable{"لصق", "قص", "نسخ", "-", "تحديد الكل"};
    const Entries read_only{"نسخ", "-", "تحديد الكل"};
    struct Case {
        const char* type;
        tk::Options opts;
        Entries entries;
    } cases[] = {
        {"entry", {}, editable},
        {"ttk::entry", {}, editable},
        {"spinbox", {}, editable},
        {"ttk::spinbox", {}, editable},
        {"ttk::combobox", {}, editable},
        {"ttk::combobox", {{"-state", "readonly"}}, read_only},
        {"entry", {{"-state", "disabled"}}, read_only},
        {"entry", {{"-state", "readonly"}}, read_only},
    };
    for (const auto& c : cases) {
        Widget w = tk::make(root, c.type, c.opts);
        w.pack();
        pump(30);
        std::string menu = right_click(w);
        ASSERT_FALSE(menu.empty()) << c.type;
        EXPECT_EQ(menu_entries(menu), c.entries) << c.type;
        EXPECT_EQ(tk::call({menu, "cget", "-background"}), std::string(theme::PANEL));
        // The widget was made without the field helper, so it is the right click that must have
        // given it the focus.
        EXPECT_EQ(tk::call({"focus", "-lastfor", root.path()}), w.path()) << c.type;
        w.destroy();
    }
}

TEST_F(ClipboardKeys, EditMenuActsOnItsField) {
    Widget e = field("entry");
    fill(e, "abc");
    set_clipboard("XY");
    std::string menu = right_click(e);
    ASSERT_FALSE(menu.empty());
    // Entry numbers follow the editable menu: 0 paste, 1 cut, 2 copy, 3 the separator, 4 select
    // all.
    tk::call({menu, "invoke", 4});  // select all
    EXPECT_EQ(e.call({"index", "sel.first"}).str(), "0");
    EXPECT_EQ(e.call({"index", "sel.last"}).str(), "3");
    tk::call({menu, "invoke", 0});  // paste at the cursor, at the end after select all
    // The paste adds to the selected text instead of replacing it, hence abcXY and not XY.
    EXPECT_EQ(content(e), "abcXY");
    e.call({"selection", "range", 0, 3});
    tk::call({menu, "invoke", 1});  // cut
    EXPECT_EQ(content(e), "XY");
    EXPECT_EQ(clipboard(), "abc");
    // A second right click replaces the menu rather than piling them up.
    right_click(e);
    int menus = 0;
    for (const auto& child : e.children())
        menus += tk::call({"winfo", "class", child.path()}) == "Menu";
    EXPECT_EQ(menus, 1);
}

TEST_F(ClipboardKeys, TextWidgetsHaveNoEditMenu) {
    // For a text widget the helper finds no Menu child and releases the grab on the widget itself.
    Widget t = field("text");
    EXPECT_EQ(right_click(t), "");
}

}  // namespace
