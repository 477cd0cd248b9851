/*
 * Checks the choice of font families. choose_families turns a list of installed families into a
 * regular and a semibold choice, and map_font uses that choice to rewrite font options that name
 * Segoe UI. Both get hand-made lists here, so the results do not depend on the fonts of the
 * machine and Tk is not started.
 */
#include "look/fonts.h"

#include <gtest/gtest.h>

#include "look/theme.h"

namespace {

// Names match without regard to case and come back as installed: "segoe ui" stays in lower case.
// Without a semibold family the regular one is given twice and bold is set, so weight stands in
// for the missing cut. An empty list still yields a name.
TEST(Fonts, SegoeWhereInstalledElseAnArabicFamily) {
    struct Case {
        std::vector<std::string> installed;
        std::string regular, semibold;
        bool bold, native;
    } cases[] = {
        {{"Arial", "Segoe UI", "Segoe UI Semibold"}, "Segoe UI", "Segoe UI Semibold", false, true},
        {{"segoe ui"}, "segoe ui", "segoe ui", true, true},
        {{"DejaVu Sans", "Noto Sans Arabic", "Noto Sans Arabic UI", "Noto Sans Arabic UI SemiBold"},
         "Noto Sans Arabic UI",
         "Noto Sans Arabic UI SemiBold",
         false,
         false},
        {{"DejaVu Sans", "Noto Sans Arabic"}, "Noto Sans Arabic", "Noto Sans Arabic", true, false},
        // Windows without Segoe UI, as under Wine: Tahoma, bold for semibold.
        {{"Noto Sans Arabic UI", "Tahoma", "Arial"}, "Tahoma", "Tahoma", true, false},
        {{"DejaVu Sans", "Liberation Serif"}, "DejaVu Sans", "DejaVu Sans", true, false},
        {{}, "DejaVu Sans", "DejaVu Sans", true, false},
    };
    for (const auto& c : cases) {
        auto f = theme::choose_families(c.installed);
        EXPECT_EQ(f.regular, c.regular);
        EXPECT_EQ(f.semibold, c.semibold);
        EXPECT_EQ(f.bold_for_semibold, c.bold);
        EXPECT_EQ(f.native, c.native);
    }
}

TEST(Fonts, FontOptionsNamingSegoeShowTheInstalledFamily) {
    auto f = theme::choose_families({"Noto Sans Arabic"});
    // An empty result means the option stays as it was. Here the semibold name becomes the regular
    // family plus "bold", which is not added twice: size 17 gains it, "12 bold" keeps its one.
    struct Case {
        std::string_view in;
        std::optional<std::string> out;
    } cases[] = {
        {"{Segoe UI} 13", "{Noto Sans Arabic} 13"},
        {"{Segoe UI} 10 italic", "{Noto Sans Arabic} 10 italic"},
        {"{Segoe UI Semibold} 17", "{Noto Sans Arabic} 17 bold"},
        {"{Segoe UI Semibold} 12 bold", "{Noto Sans Arabic} 12 bold"},
        {"\"Segoe UI\" 9", "{Noto Sans Arabic} 9"},
        {"Segoe UI", "{Noto Sans Arabic}"},
        {"{Consolas} 11", std::nullopt},
        {"TkDefaultFont", std::nullopt},
        {"{Segoe UI", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(theme::map_font(c.in, f), c.out) << c.in;
    // Where Segoe UI is installed nothing is rewritten.
    EXPECT_EQ(theme::map_font("{Segoe UI} 13", theme::choose_families({"Segoe UI"})), std::nullopt);
}

}  // namespace
