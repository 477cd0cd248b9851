/*
 * Checks how colours and fonts meant for a light look are turned into dark ones on their way to
 * Tk. Options pass through tk::make, configure or item, and the tests read back with cget what Tk
 * received. The result depends on the widget type, the option and, for items, the tk::Site; values
 * without a translation pass unchanged. Classic widgets with defaults also get those for options
 * the caller leaves out. Marking a window raw switches both off for it and for widgets made inside
 * it.
 */
#include "look/translate.h"

#include <gtest/gtest.h>

#include <string>

#include "look/colour_maps.h"
#include "look/fonts.h"
#include "look/theme.h"
#include "tests/support/tk_env.h"
#include "tk/tk.h"

namespace {

using tk::Widget;

class Translate : public ::testing::Test {
  protected:
    void SetUp() override {
        theme::install();
        testing_support::start_tk();
    }
    // Set when the fixture is constructed, which is before SetUp starts Tk, so Widget::root() must
    // work without a running interpreter.
    Widget root = Widget::root();
};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST_F(Translate, EveryClassicWidgetTypeGetsItsDefaults) {
    for (const char* type :
         {"frame", "toplevel", "labelframe", "label", "message", "canvas", "text", "listbox",
          "entry", "spinbox", "checkbutton", "radiobutton", "button", "scale"}) {
        Widget w = tk::make(root, type);
        auto defaults = theme::defaults_for(type);
        // With an empty list the loop below would pass without checking anything.
        ASSERT_FALSE(defaults.empty()) << type;
        for (const auto& d : defaults) {
            // A default is a number or a piece of text, while cget answers in text, so numbers are
            // converted before comparing: 2 becomes "2".
            std::string want = std::holds_alternative<int>(d.value)
                                   ? std::to_string(std::get<int>(d.value))
                                   : std::string(std::get<std::string_view>(d.value));
            EXPECT_EQ(w.cget("-" + std::string(d.name)), want) << type << " " << d.name;
        }
        w.destroy();
    }
}

// Colours are lowered on both sides for the scrollbar, so that a mere difference in letter case
// cannot pass for a different colour.
TEST_F(Translate, WidgetsWithoutDefaultsKeepTkOwnLook) {
    Widget sb = tk::make(root, "scrollbar");
    EXPECT_NE(lower(sb.cget("-background")), lower(std::string(theme::BG)));
    Widget mb = tk::make(root, "menubutton");
    EXPECT_NE(mb.cget("-background"), std::string(theme::PANEL2));
}

TEST_F(Translate, WidgetsMadeWithLightColoursShowDarkOnes) {
    // opts is what the caller passes and option is what is read back. They can differ: a label
    // given just -bg must still show the default -fg. The rows also show that short and long
    // option names, and short colours such as #fff, are translated, that an unmapped #AbCdEf keeps
    // its spelling, and that #ffffff turns dark behind a checkbutton but stays on a button.
    struct Case {
        const char* type;
        tk::Options opts;
        const char* option;
        std::string_view shown;
    } cases[] = {
        {"label", {{"-bg", "#F1F5F9"}}, "-bg", theme::PANEL},
        {"label", {{"-bg", "#F1F5F9"}}, "-fg", theme::TEXT},
        {"label", {{"-bg", "#AbCdEf"}}, "-bg", "#AbCdEf"},
        {"label", {{"-foreground", "#16a34a"}}, "-fg", theme::GOOD},
        {"button", {{"-bg", "#ffffff"}}, "-bg", "#ffffff"},
        {"button", {{"-bg", "#ffffff"}}, "-fg", theme::TEXT},
        {"button", {{"-fg", "#111827"}}, "-fg", theme::TEXT},
        {"button", {{"-activebackground", "#e5e7eb"}}, "-activebackground", "#e5e7eb"},
        {"checkbutton", {{"-bg", "#ffffff"}}, "-bg", theme::BG},
        {"entry", {{"-background", "#fff"}}, "-bg", theme::BG},
        {"entry", {{"-selectbackground", "#ffffff"}}, "-selectbackground", "#ffffff"},
        {"entry", {{"-disabledbackground", "#f3f4f6"}}, "-disabledbackground", theme::PANEL},
        {"text", {{"-borderwidth", 2}}, "-borderwidth", "2"},
        {"canvas", {{"-bg", "#ffffff"}}, "-bg", theme::BG},
        {"frame", {{"-bg", "#DCFCE7"}}, "-bg", "#13261A"},
        {"listbox", {{"-fg", "#000"}}, "-fg", theme::TEXT},
    };
    for (const auto& c : cases) {
        Widget w = tk::make(root, c.type, c.opts);
        EXPECT_EQ(w.cget(c.option), std::string(c.shown)) << c.type << " " << c.option;
        w.destroy();
    }
}

TEST_F(Translate, ConfigureTranslatesToo) {
    Widget l = tk::make(root, "label");
    l.configure({{"-bg", "#fee2e2"}, {"-fg", "#b91c1c"}});
    EXPECT_EQ(l.cget("-bg"), "#2B1517");
    EXPECT_EQ(l.cget("-fg"), std::string(theme::BAD));
    // The colour name is translated like its hex form, and the main window takes part as well.
    root.configure({{"-bg", "white"}});
    EXPECT_EQ(root.cget("-bg"), std::string(theme::BG));
}

TEST_F(Translate, ThemedWidgetsTranslateButGetNoDefaults) {
    // A themed frame made by our layer gets no defaults, while a plain Tk
    // button is the only type whose backgrounds stay true.
    Widget f = tk::make(root, "ttk::frame");
    Widget l = tk::make(f, "label", {{"-bg", "#ffffff"}});
    EXPECT_EQ(l.cget("-bg"), std::string(theme::BG));
    // This handle names a window that does not exist. _translate decides from the widget's type,
    // so no real button is needed, and the themed and the classic type can be compared directly.
    Widget fake_button(".x", "ttk::button");
    EXPECT_EQ(theme::_translate(fake_button, {{"-background", "#ffffff"}}),
              (tk::Options{{"-background", std::string(theme::BG)}}));
    Widget plain(".y", "button");
    EXPECT_EQ(theme::_translate(plain, {{"-background", "#ffffff"}}),
              (tk::Options{{"-background", "#ffffff"}}));
}

// The result is a new list in the same order. A caller can therefore use one option list for
// several widgets and still find its own colours in it.
TEST_F(Translate, TranslateLeavesTheCallersListAlone) {
    tk::Options mine{{"-bg", "#ffffff"}, {"-fg", "#111827"}};
    auto out = theme::_translate(tk::make(root, "label"), mine);
    EXPECT_EQ(mine[0].value.text(), "#ffffff");
    EXPECT_EQ(out[0].value.text(), theme::BG);
    EXPECT_EQ(out[1].value.text(), theme::TEXT);
}

TEST_F(Translate, CanvasItemsKeepBlackWhiteAndColouredFills) {
    Widget c = tk::make(root, "canvas", {{"-bg", "#ffffff"}});
    EXPECT_EQ(c.cget("-bg"), std::string(theme::BG));
    // Creates an item and returns the id Tk gives it. Text is placed at one point, while the other
    // kinds used here take two corners of a box.
    auto create = [&](const char* kind, tk::Options opts) {
        if (std::string(kind) == "text")
            return c.item(tk::Site::CanvasItem, kind, {"create", kind, 5, 5}, std::move(opts))
                .str();
        return c.item(tk::Site::CanvasItem, kind, {"create", kind, 0, 0, 10, 10}, std::move(opts))
            .str();
    };
    // Items follow rules of their own. A text fill of #111827 turns light but the name "black"
    // stays, and #16a34a stays as the fill of an oval although it is translated as a label's
    // foreground.
    struct Case {
        const char* kind;
        tk::Options opts;
        const char* option;
        std::string_view shown;
    } cases[] = {
        {"text", {{"-fill", "black"}}, "-fill", "black"},
        {"text", {{"-fill", "#111827"}}, "-fill", theme::TEXT},
        {"rectangle", {{"-fill", "#ffffff"}}, "-fill", "#ffffff"},
        {"rectangle", {{"-outline", "#6B7280"}}, "-outline", theme::MUTED},
        {"oval", {{"-fill", "#16a34a"}}, "-fill", "#16a34a"},
    };
    for (const auto& k : cases) {
        std::string id = create(k.kind, k.opts);
        EXPECT_EQ(c.call({"itemcget", id, k.option}).str(), std::string(k.shown)) << k.kind;
    }
    std::string id = create("rectangle", {});
    // When an item is changed, its id takes the place of the kind, and the outline must still be
    // translated.
    c.item(tk::Site::CanvasItem, id, {"itemconfigure", id}, {{"-outline", "#4b5563"}});
    EXPECT_EQ(c.call({"itemcget", id, "-outline"}).str(), std::string(theme::MUTED));
}

TEST_F(Translate, TextTagsEmbedsMenusAndListboxItems) {
    Widget t = tk::make(root, "text");
    // Foreground and background go through different translations: the red text becomes
    // theme::BAD, the pale red behind it a dark red.
    t.item(tk::Site::TextTag, "bad", {"tag", "configure", "bad"},
           {{"-foreground", "#dc2626"}, {"-background", "#fef2f2"}});
    EXPECT_EQ(t.call({"tag", "cget", "bad", "-foreground"}).str(), std::string(theme::BAD));
    EXPECT_EQ(t.call({"tag", "cget", "bad", "-background"}).str(), "#2B1517");

    Widget inner = tk::make(t, "frame");
    // A window path and a padding are no colours and must reach Tk as given.
    t.item(tk::Site::TextEmbed, "window", {"window", "create", "end"},
           {{"-window", inner.path()}, {"-padx", 2}});
    EXPECT_EQ(t.call({"window", "cget", inner.path(), "-padx"}).str(), "2");

    // Without -tearoff 0 Tk puts a tear-off line at index 0, and the entry checked below would be
    // at index 1.
    Widget m = tk::make(root, "menu", {{"-tearoff", 0}});
    m.item(tk::Site::MenuEntry, "command", {"add", "command"},
           {{"-label", "x"}, {"-background", "#ffffff"}, {"-foreground", "#1d4ed8"}});
    // Unlike on a classic button, a white background on a menu entry is translated.
    EXPECT_EQ(m.call({"entrycget", 0, "-background"}).str(), std::string(theme::BG));
    EXPECT_EQ(m.call({"entrycget", 0, "-foreground"}).str(), std::string(theme::ACCENT));
    m.item(tk::Site::MenuEntry, "0", {"entryconfigure", 0}, {{"-activebackground", "#e2e8f0"}});
    EXPECT_EQ(m.call({"entrycget", 0, "-activebackground"}).str(), std::string(theme::PANEL2));

    Widget lb = tk::make(root, "listbox");
    // itemconfigure needs an existing line, so one is inserted first with a plain call.
    lb.call({"insert", "end", "a"});
    lb.item(tk::Site::ListboxItem, "0", {"itemconfigure", 0}, {{"-background", "#dbeafe"}});
    EXPECT_EQ(lb.call({"itemcget", 0, "-background"}).str(), "#172036");
}

TEST_F(Translate, TreeviewTagsTranslateItemsAndHeadingsDoNot) {
    Widget tv = tk::make(root, "ttk::treeview", {{"-columns", "a"}});
    // The font passes unchanged next to the translated colours, as it does not name Segoe UI.
    tv.item(tk::Site::TreeviewTag, "ok", {"tag", "configure", "ok"},
            {{"-background", "#DCFCE7"}, {"-foreground", "#15803d"}, {"-font", "TkFixedFont"}});
    EXPECT_EQ(tv.call({"tag", "configure", "ok", "-background"}).str(), "#13261A");
    EXPECT_EQ(tv.call({"tag", "configure", "ok", "-foreground"}).str(), std::string(theme::GOOD));
    EXPECT_EQ(tv.call({"tag", "configure", "ok", "-font"}).str(), "TkFixedFont");
    // Querying a tag through the same path still answers.
    EXPECT_EQ(
        tv.item(tk::Site::TreeviewTag, "ok", {"tag", "configure", "ok", "-background"}, {}).str(),
        "#13261A");

    // The text of rows and headings is the user's data. A cell that happens to read "#ffffff" must
    // not be rewritten as if it were a colour.
    std::string row = tv.item(tk::Site::TreeviewItem, "", {"insert", "", "end"},
                              {{"-text", "#ffffff"}, {"-values", "#111827"}})
                          .str();
    EXPECT_EQ(tv.call({"item", row, "-text"}).str(), "#ffffff");
    tv.item(tk::Site::TreeviewHeading, "a", {"heading", "a"}, {{"-text", "#ffffff"}});
    EXPECT_EQ(tv.call({"heading", "a", "-text"}).str(), "#ffffff");
}

TEST_F(Translate, RawWindowsKeepTrueColours) {
    Widget f = tk::make(root, "frame");
    // The flag is set on the frame alone; the label, entry and treeview made inside it below
    // follow it without being marked themselves.
    theme::set_raw_colors(f);
    f.configure({{"-bg", "#ffffff"}});
    EXPECT_EQ(f.cget("-bg"), "#ffffff");
    Widget l = tk::make(f, "label", {{"-bg", "#f1f5f9"}, {"-fg", "#111827"}});
    EXPECT_EQ(l.cget("-bg"), "#f1f5f9");
    EXPECT_EQ(l.cget("-fg"), "#111827");
    Widget plain = tk::make(f, "entry");  // no defaults inside a raw window
    EXPECT_NE(plain.cget("-bg"), std::string(theme::PANEL));
    Widget tv = tk::make(f, "ttk::treeview");
    // Tags take another path than widget options, so the flag is checked there too.
    tv.item(tk::Site::TreeviewTag, "t", {"tag", "configure", "t"}, {{"-background", "#dcfce7"}});
    EXPECT_EQ(tv.call({"tag", "configure", "t", "-background"}).str(), "#dcfce7");

    // What was translated before the flag stays; what comes after is raw.
    Widget g = tk::make(root, "frame", {{"-bg", "#ffffff"}});
    // Setting the flag does not touch colours already applied, so the frame keeps its dark
    // background. Clearing it brings translation back for the next configure.
    theme::set_raw_colors(g);
    EXPECT_EQ(g.cget("-bg"), std::string(theme::BG));
    theme::set_raw_colors(g, false);
    g.configure({{"-bg", "#ffffff"}});
    EXPECT_EQ(g.cget("-bg"), std::string(theme::BG));
}

// Code often copies a colour from one widget to another. A translated colour must come through a
// second translation unchanged, or it would drift with every copy. Here label a supplies the
// colours for label b and for a canvas line.
TEST_F(Translate, ColoursReadBackPassUnchanged) {
    Widget a = tk::make(root, "label", {{"-bg", "#fef3c7"}, {"-fg", "#7c3aed"}});
    std::string bg = a.cget("-bg"), fg = a.cget("-fg");
    Widget b = tk::make(root, "label", {{"-bg", bg}, {"-fg", fg}});
    EXPECT_EQ(b.cget("-bg"), bg);
    EXPECT_EQ(b.cget("-fg"), fg);
    Widget c = tk::make(root, "canvas");
    std::string id =
        c.item(tk::Site::CanvasItem, "line", {"create", "line", 0, 0, 5, 5}, {{"-fill", fg}}).str();
    EXPECT_EQ(c.call({"itemcget", id, "-fill"}).str(), fg);
}

TEST_F(Translate, SegoeFontOptionsShowAnInstalledFamily) {
    Widget l = tk::make(root, "label", {{"-font", "{Segoe UI} 13"}});
    const auto& f = theme::families();
    // Where Segoe UI is installed, font options are not rewritten, so there is nothing to check.
    if (f.native) GTEST_SKIP() << "Segoe UI is installed here";
    EXPECT_EQ(l.cget("-font"), theme::font(13));
    // "font actual" reports the family Tk really draws with, so this shows that the chosen family
    // exists and Tk did not fall back to another.
    std::string family = tk::call({"font", "actual", l.cget("-font"), "-family"});
    EXPECT_EQ(family, f.regular);
    // The semibold name gives the same font text as theme::font() with its second argument true,
    // so translated options and the theme's own fonts agree.
    l.configure({{"-font", "{Segoe UI Semibold} 17"}});
    EXPECT_EQ(l.cget("-font"), theme::font(17, true));
}

}  // namespace
