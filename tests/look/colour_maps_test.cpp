/*
 * Checks the tables that turn light colours into dark ones, and the functions that apply them to
 * widget options. The first tests guard the tables themselves: results that are never keys, keys
 * in one spelling, and an item map that follows from the foreground map. The later ones go from a
 * single lookup to translating an option list for a kind of widget and adding default options.
 * Everything works on plain values, so no Tk is started.
 */
#include "look/colour_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "look/theme.h"

namespace {

using theme::Map;

std::string lower(std::string_view s) {
    std::string out(s);
    // The parameter is unsigned char because tolower is undefined for negative values.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Searches all three maps, whichever one the colour came from. Only the colour asked about is
// lower-cased, so the answer relies on the keys being lower case already, which
// KeysAreLowerCaseAndUnique checks.
bool is_key(std::string_view colour) {
    std::string k = lower(colour);
    for (auto m : {theme::BG_MAP, theme::FG_MAP, theme::ITEM_MAP})
        for (const auto& p : m)
            if (p.key == k) return true;
    return false;
}

// For example, the background #111827 becomes #0B0C10; if that were a key too, a second pass would
// change it again.
TEST(ColourMaps, NoDarkColourIsALightKey) {
    // Translating twice must change nothing, so no colour the maps produce
    // and no palette colour may itself be a key.
    for (auto m : {theme::BG_MAP, theme::FG_MAP, theme::ITEM_MAP})
        for (const auto& p : m) EXPECT_FALSE(is_key(p.colour)) << p.key << " -> " << p.colour;
    for (auto c : {theme::BG, theme::SIDE, theme::PANEL, theme::PANEL2, theme::LINE, theme::TEXT,
                   theme::MUTED, theme::ACCENT, theme::ACCENT_HOVER, theme::ON_ACCENT, theme::GOOD,
                   theme::BAD, theme::WARN})
        EXPECT_FALSE(is_key(c)) << c;
}

TEST(ColourMaps, KeysAreLowerCaseAndUnique) {
    for (auto m : {theme::BG_MAP, theme::FG_MAP, theme::ITEM_MAP}) {
        for (size_t i = 0; i < m.size(); ++i) {
            EXPECT_EQ(lower(m[i].key), m[i].key);
            // Starting at i + 1 compares each pair once. A repeated key would give one colour two
            // possible answers.
            for (size_t j = i + 1; j < m.size(); ++j) EXPECT_NE(m[i].key, m[j].key);
        }
    }
    // The sizes are pinned, so adding or removing an entry means changing the number here as well.
    EXPECT_EQ(theme::BG_MAP.size(), 36u);
    EXPECT_EQ(theme::FG_MAP.size(), 32u);
}

TEST(ColourMaps, ItemMapIsTheGreyTextToneOfTheForegroundMap) {
    // Canvas drawings keep pure black: only near-black and grey text tones.
    std::vector<std::string_view> expected;
    // Entries are picked by their result, the normal or the muted text colour, and then the three
    // spellings of pure black are left out. Order matters, because the item map is compared
    // position by position.
    for (const auto& p : theme::FG_MAP)
        if ((p.colour == theme::TEXT || p.colour == theme::MUTED) && p.key != "#000000" &&
            p.key != "#000" && p.key != "black")
            expected.push_back(p.key);
    // Has to stop the test on a mismatch, since the loop below indexes ITEM_MAP by the length of
    // expected.
    ASSERT_EQ(theme::ITEM_MAP.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(theme::ITEM_MAP[i].key, expected[i]);
        EXPECT_EQ(theme::lookup(Map::Fg, expected[i]), theme::ITEM_MAP[i].colour);
    }
}

TEST(ColourMaps, LookupIgnoresCaseAndKnowsOnlyItsKeys) {
    struct Case {
        Map map;
        std::string_view value;
        // Empty when the map has no such key. The same value may differ by map: #111827 gives
        // #0B0C10 as a background and the text colour as a foreground. The last case begins with a
        // real key and must still not match.
        std::optional<std::string_view> dark;
    } cases[] = {
        {Map::Bg, "#F1F5F9", theme::PANEL},
        {Map::Bg, "White", theme::BG},
        {Map::Bg, "SystemButtonFace", theme::PANEL},
        {Map::Bg, "#111827", "#0B0C10"},
        {Map::Fg, "#111827", theme::TEXT},
        {Map::Fg, "BLACK", theme::TEXT},
        {Map::Fg, "#DC2626", theme::BAD},
        {Map::Fg, "#7c3aed", "#C4B5FD"},
        {Map::Fg, "white", std::nullopt},  // the toast keeps its white text
        {Map::Fg, "#e5e7eb", std::nullopt},
        {Map::Item, "black", std::nullopt},
        {Map::Item, "#374151", theme::TEXT},
        {Map::Bg, "#abcdef", std::nullopt},
        {Map::Bg, "", std::nullopt},
        {Map::Bg, "#ffffff with a very long tail that no key has", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(theme::lookup(c.map, c.value), c.dark) << c.value;
}

// Takes the options by value, so the in-place translation changes a copy and leaves the table of
// cases alone.
tk::Options translated(theme::Target t, tk::Options opts) {
    theme::translate_in_place(t, opts);
    return opts;
}

TEST(ColourMaps, OptionNamesChooseTheMap) {
    // The first flag marks a canvas and the second a plain button; a label sets neither.
    theme::Target label{}, button{false, true}, canvas{true, false};
    struct Case {
        theme::Target target;
        // Expected lists keep the order and length of the input, and a repeated name is handled
        // each time it appears. On the canvas, black stays while #111827 becomes the text colour,
        // because drawings use the item map. An unknown colour such as #AbCdEf keeps its own
        // letter case.
        tk::Options in, out;
    } cases[] = {
        {label,
         {{"-bg", "#FFFFFF"}, {"-fg", "#6B7280"}},
         {{"-bg", theme::BG}, {"-fg", theme::MUTED}}},
        {label,
         {{"-highlightbackground", "#e5e7eb"}, {"-insertbackground", "black"}},
         {{"-highlightbackground", theme::PANEL2}, {"-insertbackground", theme::TEXT}}},
        // colours under other option names pass unchanged
        {label,
         {{"-selectbackground", "#ffffff"}, {"-highlightcolor", "#2563eb"}},
         {{"-selectbackground", "#ffffff"}, {"-highlightcolor", "#2563eb"}}},
        // the plain button keeps its backgrounds, not its text colours
        {button,
         {{"-bg", "#ffffff"}, {"-activebackground", "#f1f5f9"}, {"-fg", "#111827"}},
         {{"-bg", "#ffffff"}, {"-activebackground", "#f1f5f9"}, {"-fg", theme::TEXT}}},
        // -fill and -outline count on canvases only
        {canvas,
         {{"-fill", "black"}, {"-outline", "#111827"}, {"-fill", "#ffffff"}},
         {{"-fill", "black"}, {"-outline", theme::TEXT}, {"-fill", "#ffffff"}}},
        {label, {{"-fill", "#111827"}}, {{"-fill", "#111827"}}},
        // values that are not text, unknown colours and a dangling name
        {label,
         {{"-bg", 5}, {"-bg", "#AbCdEf"}, {"-fg", ""}},
         {{"-bg", 5}, {"-bg", "#AbCdEf"}, {"-fg", ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(translated(c.target, c.in), c.out);
}

TEST(ColourMaps, TargetsByTkType) {
    EXPECT_TRUE(theme::target_of("canvas").canvas);
    EXPECT_TRUE(theme::target_of("button").plain_button);
    // The type has to match as a whole: ttk::button and menubutton both contain the word button,
    // yet neither counts as a plain one.
    EXPECT_FALSE(theme::target_of("ttk::button").plain_button);
    EXPECT_FALSE(theme::target_of("menubutton").plain_button);
    EXPECT_FALSE(theme::target_of("label").canvas);
}

// Tk applies options from left to right and the last one wins, so defaults placed in front give
// way to the caller's. That matters for -bd and -borderwidth, two names for the same option.
TEST(ColourMaps, DefaultsGoAheadOfTheCallersOptions) {
    tk::Options opts{{"-borderwidth", 2}, {"-background", "#fff"}};
    theme::add_defaults("text", opts);
    // bg is given as "background", so no default bg; bd 0 comes first and
    // the caller's borderwidth after it.
    EXPECT_EQ(tk::find(opts, "-bg"), nullptr);
    // The checks below count back from the end, so a shorter list has to stop the test here.
    ASSERT_GE(opts.size(), 2u);
    EXPECT_EQ(opts[opts.size() - 2], (tk::Option{"-borderwidth", 2}));
    EXPECT_EQ(opts.back(), (tk::Option{"-background", "#fff"}));
    auto bd = std::find_if(opts.begin(), opts.end(), [](const auto& o) { return o.name == "-bd"; });
    ASSERT_NE(bd, opts.end());
    // The caller's two options fill the last two places, so a default must sit at an index below
    // size - 2.
    EXPECT_LT(bd - opts.begin(), static_cast<long>(opts.size() - 2));
    // The caller gave no text colour, so the default one must be there.
    EXPECT_EQ(tk::find(opts, "-fg")->text(), theme::TEXT);

    tk::Options none;
    // Not every type has defaults: the ttk label's empty list stays empty, and the menu below
    // keeps just the option it came with.
    theme::add_defaults("ttk::label", none);
    EXPECT_TRUE(none.empty());
    tk::Options menu{{"-tearoff", 0}};
    theme::add_defaults("menu", menu);
    EXPECT_EQ(menu.size(), 1u);
}

}  // namespace
