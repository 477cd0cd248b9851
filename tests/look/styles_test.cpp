/*
 * Starts Tk with the theme installed and reads back what Tk itself reports: style lookups, options
 * of new widgets, the order of elements inside a widget, and pixels on the screen. Both fixtures
 * call theme::install() before start_tk(), because the main window is styled during the start. The
 * table of looks is checked by expect_looks(), which runs after one styling and again after
 * repeated styling. The progress bar test has a fixture of its own, since it reads real pixels and
 * needs a display no other window can cover.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "look/theme.h"
#include "tests/support/private_display.h"
#include "tests/support/screenshot.h"
#include "tests/support/tk_env.h"
#include "tk/tk.h"

namespace {

using tk::Widget;

class Styles : public ::testing::Test {
  protected:
    void SetUp() override {
        theme::install();  // styles the main window as Tk starts
        testing_support::start_tk();
    }
};

// Asks ttk for the value a widget of this style would use. Without a state the argument is left
// out, which gives the normal look. The answer is compared as text, so a colour must match in
// spelling and letter case too.
std::string lookup(std::string_view style, std::string_view option, std::string_view state = {}) {
    if (state.empty()) return tk::call({"ttk::style", "lookup", style, option});
    return tk::call({"ttk::style", "lookup", style, option, state});
}

// A row reads: this style, for this option in this state, must give this value. An empty state
// means the normal look.
struct Look {
    std::string_view style, option, state, value;
};

// One row per setting or state the pages rely on.
const Look LOOKS[] = {
    {".", "-background", "", theme::BG},
    {".", "-foreground", "disabled", "#6B7080"},
    {"TLabel", "-foreground", "", theme::TEXT},
    {"Desc.TLabel", "-foreground", "", theme::MUTED},
    {"Desc.TLabel", "-background", "", theme::BG},
    {"Cat.TLabel", "-foreground", "", theme::ACCENT},
    {"Card.TFrame", "-background", "", theme::PANEL},
    {"TButton", "-background", "", theme::PANEL2},
    {"TButton", "-background", "pressed", theme::LINE},
    {"TButton", "-background", "active", "#2F3441"},
    {"TButton", "-bordercolor", "focus", theme::ACCENT},
    {"TButton", "-focuscolor", "", theme::ACCENT},
    {"Accent.TButton", "-background", "", theme::ACCENT},
    {"Accent.TButton", "-background", "disabled", "#5C5326"},
    {"Accent.TButton", "-foreground", "disabled", "#A39878"},
    {"Accent.TButton", "-background", "pressed", "#E6BC1F"},
    {"Accent.TButton", "-background", "active", theme::ACCENT_HOVER},
    {"Accent.TButton", "-foreground", "", theme::ON_ACCENT},
    {"Accent.TButton", "-focuscolor", "", theme::ON_ACCENT},
    {"Accent.TButton", "-bordercolor", "focus", theme::TEXT},
    {"Accent.TButton", "-padding", "", "14 7"},  // inherited from TButton
    {"Card.TButton", "-foreground", "", theme::TEXT},
    {"Card.TButton", "-bordercolor", "active", theme::ACCENT},
    {"Card.TButton", "-background", "active", "#2A2614"},
    {"Ghost.TButton", "-background", "", theme::SIDE},
    {"Ghost.TButton", "-foreground", "", theme::MUTED},
    {"Ghost.TButton", "-foreground", "active", theme::ACCENT},
    {"TCombobox", "-fieldbackground", "readonly", theme::PANEL},
    {"TCombobox", "-fieldbackground", "disabled", theme::BG},
    {"TCombobox", "-foreground", "disabled", "#6B7080"},
    {"TCombobox", "-bordercolor", "focus", theme::ACCENT},
    {"TEntry", "-fieldbackground", "", theme::PANEL},
    {"TSpinbox", "-arrowcolor", "", theme::TEXT},
    {"TCheckbutton", "-indicatorbackground", "selected", theme::ACCENT},
    {"TRadiobutton", "-indicatorbackground", "pressed", theme::PANEL2},
    {"Treeview", "-background", "selected", theme::ACCENT},
    {"Treeview", "-foreground", "selected", theme::ON_ACCENT},
    {"Treeview", "-rowheight", "", "30"},
    {"Nav.Treeview", "-rowheight", "", "34"},
    {"Nav.Treeview", "-background", "", theme::SIDE},
    {"Treeview.Heading", "-foreground", "active", theme::TEXT},
    {"TNotebook.Tab", "-foreground", "selected", theme::ACCENT},
    {"TNotebook", "-tabmargins", "", "2 4 2 0"},
    {"TLabelframe.Label", "-foreground", "", theme::ACCENT},
    {"TSeparator", "-background", "", theme::LINE},
    {"Vertical.TScrollbar", "-background", "active", theme::LINE},
    {"Horizontal.TScrollbar", "-troughcolor", "", theme::BG},
    {"Horizontal.TProgressbar", "-background", "", theme::ACCENT},
    {"Vertical.TScale", "-troughcolor", "", theme::PANEL2},
};

// Uses EXPECT throughout, so one run lists every row that differs and not just the first.
void expect_looks() {
    // ttk keeps style settings per theme, so the rows below hold for the theme in use; it is
    // checked first.
    EXPECT_EQ(tk::call({"ttk::style", "theme", "use"}), "clam");
    for (const auto& l : LOOKS)
        EXPECT_EQ(lookup(l.style, l.option, l.state), std::string(l.value))
            << l.style << " " << l.option << " " << l.state;
    // Fonts are compared with theme::font() and kept out of the table, because the family depends
    // on what the machine has installed.
    EXPECT_EQ(lookup("Title.TLabel", "-font"), theme::font(17, true));
    EXPECT_EQ(lookup(".", "-font"), theme::font(10));
    // The tree area is the whole layout: the field and padding elements that ttk normally puts
    // around it are gone, so the navigation list has no border.
    EXPECT_EQ(tk::call({"ttk::style", "layout", "Nav.Treeview"}), "Treeview.treearea -sticky nswe");
    EXPECT_EQ(Widget::root().cget("-bg"), std::string(theme::BG));
}

TEST_F(Styles, NamedStylesAndStateMaps) { expect_looks(); }

// SetUp has styled the window once; two more rounds must leave styles and bindings as they were.
// Tk joins scripts added to one event with newlines, so a binding that is appended again shows up
// as a longer script.
TEST_F(Styles, StylingTwiceChangesNothing) {
    std::string before = tk::call({"bind", "Entry", "<Control-KeyPress>"});
    theme::style(Widget::root());
    theme::style(Widget::root());
    expect_looks();
    EXPECT_EQ(tk::call({"bind", "Entry", "<Control-KeyPress>"}), before);
    // No newline means the script was not appended a second time.
    EXPECT_EQ(tk::call({"bind", "TEntry", "<Button-3>"}).find('\n'), std::string::npos);
}

// The font expected here is the same one the "." style has, so classic and themed widgets match
// when the caller names no font.
TEST_F(Styles, ClassicWidgetsWithoutAFontTakeTheUiFont) {
    for (const char* type : {"label", "button", "text", "entry", "listbox", "menu"}) {
        Widget w = tk::make(Widget::root(), type);
        EXPECT_EQ(w.cget("-font"), theme::font(10)) << type;
        w.destroy();
    }
    // A font given still wins.
    Widget given = tk::make(Widget::root(), "label", {{"-font", theme::font(14, true)}});
    EXPECT_EQ(given.cget("-font"), theme::font(14, true));
}

// The popup list of a combobox is a classic listbox that ttk builds itself, without going through
// tk::make. Colours therefore have to reach it through the option database.
TEST_F(Styles, MenusAndComboboxListsTakeTheOptionDatabase) {
    Widget m = tk::make(Widget::root(), "menu");
    EXPECT_EQ(m.cget("-background"), std::string(theme::PANEL));
    EXPECT_EQ(m.cget("-foreground"), std::string(theme::TEXT));
    EXPECT_EQ(m.cget("-activebackground"), std::string(theme::ACCENT));
    EXPECT_EQ(m.cget("-activeforeground"), std::string(theme::ON_ACCENT));

    Widget cb = tk::make(Widget::root(), "ttk::combobox", {{"-values", "a b"}});
    // PopdownWindow builds the popup if it does not exist yet, so the list can be inspected
    // without opening it. The listbox sits at .f.l below the returned path.
    std::string popdown = tk::call({"ttk::combobox::PopdownWindow", cb.path()});
    std::string list = popdown + ".f.l";
    EXPECT_EQ(tk::call({list, "cget", "-background"}), std::string(theme::PANEL));
    EXPECT_EQ(tk::call({list, "cget", "-foreground"}), std::string(theme::TEXT));
    EXPECT_EQ(tk::call({list, "cget", "-selectbackground"}), std::string(theme::ACCENT));
    EXPECT_EQ(tk::call({list, "cget", "-selectforeground"}), std::string(theme::ON_ACCENT));
}

// The elements a themed widget shows along its middle row, left to right,
// each once: "label", "indicator", ...
std::vector<std::string> elements_left_to_right(const Widget& w) {
    std::vector<std::string> out;
    // The widget must be laid out before this is called: until then Tk reports a width and height
    // of 1, and the scan would see a single pixel.
    const long long width = tk::Cmd{"winfo", "width", w.path()}.run().integer();
    const long long mid = tk::Cmd{"winfo", "height", w.path()}.run().integer() / 2;
    for (long long x = 0; x < width; ++x) {
        std::string e = w.call({"identify", "element", x, mid}).str();
        // An element name may carry a prefix: "Checkbutton.label" is cut after its last dot to
        // "label".
        if (auto dot = e.rfind('.'); dot != std::string::npos) e = e.substr(dot + 1);
        // Padding, focus ring and empty spots are skipped, so they do not separate two stretches
        // of the same part.
        if (e != "label" && e != "indicator") continue;
        // Neighbouring pixels over one part make one entry: label, label, padding, indicator gives
        // label, indicator.
        if (out.empty() || out.back() != e) out.push_back(e);
    }
    return out;
}

TEST_F(Styles, ChoiceIndicatorsStandRightOfTheirText) {
    for (const char* type : {"ttk::checkbutton", "ttk::radiobutton"}) {
        Widget w = tk::make(Widget::root(), type, {{"-text", "نبهني عند كل أذان"}});
        w.pack({{"-anchor", "e"}});
        // Gives the packed widget its real size, which the pixel scan needs.
        tk::update();
        EXPECT_EQ(elements_left_to_right(w), (std::vector<std::string>{"label", "indicator"}))
            << type;
        // The gap between text and box is at the box's left.
        EXPECT_EQ(lookup(type == std::string("ttk::checkbutton") ? "TCheckbutton" : "TRadiobutton",
                         "-indicatormargin"),
                  "4 1 1 1");
        w.destroy();
    }
}

// Both labels show the same text, so a difference in height comes from their styles and not from
// the letters.
TEST_F(Styles, PageTitlesTakeTheirStylesFont) {
    Widget title = tk::make(Widget::root(), "ttk::label",
                            {{"-text", "قارئ النصوص"}, {"-style", "Title.TLabel"}});
    Widget plain = tk::make(Widget::root(), "ttk::label", {{"-text", "قارئ النصوص"}});
    title.pack();
    plain.pack();
    tk::update();
    // No font of its own: the style's 17 points reach the screen.
    EXPECT_EQ(title.cget("-font"), "");
    // The requested height follows from font and padding alone, whatever room the packer gives the
    // label.
    const auto height = [](const Widget& w) {
        return tk::Cmd{"winfo", "reqheight", w.path()}.run().integer();
    };
    // The fonts are 17 and 10 points, a ratio of 1.7; asking for more than 1.5 leaves room for
    // padding and rounding. If the plain label wants 20 pixels, the title must want more than 30.
    EXPECT_GT(height(title), height(plain) * 3 / 2);
    // Classic labels keep the font from the option database.
    EXPECT_EQ(tk::make(Widget::root(), "label").cget("-font"), theme::font(10));
}

TEST_F(Styles, ListsAndDropDownsStandAtTheRightEdge) {
    EXPECT_EQ(tk::make(Widget::root(), "listbox").cget("-justify"), "right");
    // A list that asks for its own justification keeps it.
    EXPECT_EQ(tk::make(Widget::root(), "listbox", {{"-justify", "center"}}).cget("-justify"),
              "center");
    Widget cb = tk::make(Widget::root(), "ttk::combobox", {{"-values", "a b"}});
    EXPECT_EQ(cb.cget("-justify"), "right");
    // The popup list is checked apart from the combobox, since the entry field and the list each
    // have a -justify of their own.
    std::string list = tk::call({"ttk::combobox::PopdownWindow", cb.path()}) + ".f.l";
    EXPECT_EQ(tk::call({list, "cget", "-justify"}), "right");
}

// On an X server of its own: a window of a test running beside it could
// cover the bar, and the screen would show that window's pixels.
class StylesOnScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        // Being static, it is made in the first SetUp and kept for later ones. It has to come
        // before start_tk(), because Tk connects to its display as it starts.
        static testing_support::PrivateDisplay display;  // lives until Tk is done
        theme::install();
        testing_support::start_tk();
    }
};

// A progress bar at 30% shows its bar over the right 30% of its length,
// as the screen has it; the trough shows at the left.
TEST_F(StylesOnScreen, ProgressBarsFillFromTheRight) {
    // The maximum is left at ttk's default of 100, so the value 30 means 30%.
    Widget bar = tk::make(Widget::root(), "ttk::progressbar",
                          {{"-orient", "horizontal"}, {"-length", 300}, {"-value", 30}});
    bar.pack({{"-padx", 20}, {"-pady", 20}});
    // The pixels are read from the screen, so the test stops here if the bar does not become
    // visible.
    ASSERT_TRUE(testing_support::pump_until([&] {
        return tk::call({"winfo", "viewable", bar.path()}) == "1";
    }));
    // A window can be viewable before it is painted; this gives the bar time to draw itself.
    testing_support::pump(200);
    tk::update();
    const auto shot = testing_support::grab(bar.path());
    // The sample points below are fractions of the width and 8 pixels from either end, so a
    // collapsed bar would make them meaningless.
    ASSERT_GT(shot.width, 200);
    const int mid = shot.height / 2;
    const unsigned long accent = 0xFFD12E, panel = 0x1C1F27;
    // A sketch of the bar for failure messages, one character per 10 pixels: # for the filled
    // part, . for the trough, ? for other colours.
    std::string row;
    for (int x = 0; x < shot.width; x += 10)
        row += shot.at(x, mid) == accent ? '#' : shot.at(x, mid) == panel ? '.' : '?';
    // The filled part: from about 70% of the width to the right end.
    const int w = shot.width;
    // At a width of 300 the fill should start near x = 210. The samples at 292 and 225 lie in it,
    // those at 200 and 8 in the trough. Staying 8 pixels off the ends keeps clear of the border,
    // and the two middle samples leave some slack around 70%.
    EXPECT_EQ(shot.at(w - 8, mid), accent) << row;
    EXPECT_EQ(shot.at(w * 3 / 4, mid), accent) << row;
    EXPECT_EQ(shot.at(w * 2 / 3, mid), panel) << row;
    EXPECT_EQ(shot.at(8, mid), panel) << row;
    // Full and empty.
    bar.configure({{"-value", 100}});
    // A new value shows after a redraw, so events are pumped before the next grab. The width and
    // middle row of the first shot still apply, as the bar keeps its size.
    testing_support::pump(100);
    tk::update();
    EXPECT_EQ(testing_support::grab(bar.path()).at(8, mid), accent);
    bar.configure({{"-value", 0}});
    testing_support::pump(100);
    tk::update();
    EXPECT_EQ(testing_support::grab(bar.path()).at(w - 8, mid), panel);
}

}  // namespace
