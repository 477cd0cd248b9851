#include <gtest/gtest.h>

#include <string>

#include "look/theme.h"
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

std::string lookup(std::string_view style, std::string_view option, std::string_view state = {}) {
    if (state.empty()) return tk::call({"ttk::style", "lookup", style, option});
    return tk::call({"ttk::style", "lookup", style, option, state});
}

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

void expect_looks() {
    EXPECT_EQ(tk::call({"ttk::style", "theme", "use"}), "clam");
    for (const auto& l : LOOKS)
        EXPECT_EQ(lookup(l.style, l.option, l.state), std::string(l.value))
            << l.style << " " << l.option << " " << l.state;
    EXPECT_EQ(lookup("Title.TLabel", "-font"), theme::font(17, true));
    EXPECT_EQ(lookup(".", "-font"), theme::font(10));
    EXPECT_EQ(tk::call({"ttk::style", "layout", "Nav.Treeview"}), "Treeview.treearea -sticky nswe");
    EXPECT_EQ(Widget::root().cget("-bg"), std::string(theme::BG));
}

TEST_F(Styles, NamedStylesAndStateMaps) { expect_looks(); }

TEST_F(Styles, StylingTwiceChangesNothing) {
    std::string before = tk::call({"bind", "Entry", "<Control-KeyPress>"});
    theme::style(Widget::root());
    theme::style(Widget::root());
    expect_looks();
    EXPECT_EQ(tk::call({"bind", "Entry", "<Control-KeyPress>"}), before);
    EXPECT_EQ(tk::call({"bind", "TEntry", "<Button-3>"}).find('\n'), std::string::npos);
}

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

TEST_F(Styles, MenusAndComboboxListsTakeTheOptionDatabase) {
    Widget m = tk::make(Widget::root(), "menu");
    EXPECT_EQ(m.cget("-background"), std::string(theme::PANEL));
    EXPECT_EQ(m.cget("-foreground"), std::string(theme::TEXT));
    EXPECT_EQ(m.cget("-activebackground"), std::string(theme::ACCENT));
    EXPECT_EQ(m.cget("-activeforeground"), std::string(theme::ON_ACCENT));

    Widget cb = tk::make(Widget::root(), "ttk::combobox", {{"-values", "a b"}});
    std::string popdown = tk::call({"ttk::combobox::PopdownWindow", cb.path()});
    std::string list = popdown + ".f.l";
    EXPECT_EQ(tk::call({list, "cget", "-background"}), std::string(theme::PANEL));
    EXPECT_EQ(tk::call({list, "cget", "-foreground"}), std::string(theme::TEXT));
    EXPECT_EQ(tk::call({list, "cget", "-selectbackground"}), std::string(theme::ACCENT));
    EXPECT_EQ(tk::call({list, "cget", "-selectforeground"}), std::string(theme::ON_ACCENT));
}

}  // namespace
