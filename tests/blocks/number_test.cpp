#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "blocks/helpers.h"
#include "tests/support/tk_env.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();

struct Case {
    const char* in;
    double out;
};

TEST(ParseNumber, AcceptsNumbersInAnyDecimalDigits) {
    const Case cases[] = {
        {"7", 7},
        {"1,500", 1500},
        {"1,5", 15},  // commas are never a decimal mark
        {"1,234,567.25", 1234567.25},
        {" 7 ", 7},
        {"\u00a07\u2003", 7},  // no-break space and em space are white space too
        {"\u20281\u2029\t\n", 1},
        {"+7", 7},
        {"-12.5", -12.5},
        {"5.", 5},
        {".5", 0.5},
        {"-.5e-1", -0.05},
        {"1E3", 1000},
        {"2e+2", 200},
        {"1_000", 1000},
        {"0_0.0_1", 0.01},
        {"1e1_0", 1e10},
        {"\u0661\u0665\u0660\u0660", 1500},  // Arabic-Indic
        {"\u06f1\u06f5\u06f0\u06f0", 1500},  // Extended Arabic-Indic
        {"\u0661,\u0665\u0660\u0660", 1500},
        {"\u0967\u0968", 12},           // Devanagari
        {"\uff11\uff12.\uff15", 12.5},  // fullwidth
        {"1\u0665", 15},                // scripts mixed
        {"\u0661e\u0663", 1000},
        {"\u0661_\u0660\u0660\u0660", 1000},
        {"0.00001e310", 1e305},
        // Invisible marks that copying from right-to-left pages brings along.
        {"\u200f300000", 300000},            // right-to-left mark
        {"300,000\u200e", 300000},           // left-to-right mark
        {"\u061c\u0663\u0660\u0660", 300},   // Arabic letter mark
        {"\u2067300\u2069", 300},            // right-to-left isolate
        {"\u2066-1.5\u2069", -1.5},          // left-to-right isolate
        {"\u2068\u202b12\u202c\u2069", 12},  // first-strong isolate, embedding
        {"\u202d1\u202e2\u202c", 12},        // overrides
        {"\ufeff42", 42},                    // byte order mark
        {"4\u200d2\u200c", 42},              // joiners
        {" \u200f 7 \u200e ", 7},            // marks among blanks
        {"-\u200f5", -5},
        // Arabic separators.
        {"\u0663\u0660\u0660\u066c\u0660\u0660\u0660", 300000},
        {"\u0661\u066b\u0665", 1.5},
        {"\u0661\u066c\u0662\u0663\u0664\u066b\u0665", 1234.5},
        {"1\u066b5e2", 150},
    };
    for (const auto& c : cases) {
        auto got = helpers::parse_number(c.in);
        ASSERT_TRUE(got.has_value()) << c.in;
        EXPECT_DOUBLE_EQ(*got, c.out) << c.in;
    }
}

TEST(ParseNumber, RejectsEverythingElse) {
    const char* const bad[] = {
        "",
        ",,,",
        " , ",
        "12abc",
        "abc",
        "1 000",
        "1.2.3",
        "0x10",
        "0X1A",
        "1e",
        "e5",
        "1e+",
        ".",
        "+",
        "-",
        "--7",
        "+-7",
        "1__0",
        "_1",
        "1_",
        "1_.5",
        "1._5",
        "1e_5",
        "1_e5",
        "infinit",
        "nan1",
        "in f",
        "nan()",
        "inf5",
        "1e5.5",
        "\u22125",                         // minus sign U+2212
        "1\u060c5",                        // Arabic comma
        "\u00b2",                          // superscript two is not a decimal digit
        "\u0665\u0660%",                   // trailing percent sign
        "\u0661\u066b\u0665\u066b\u0665",  // two Arabic decimal separators
        "1.5\u066b5",                      // both decimal marks
        "\u200f",                          // a mark alone
        "\u200f\u066c",                    // marks and separators alone
        "\u200b1",                         // zero-width space is not white space
        "\xff\x31",                        // not UTF-8
        "1\xc0\x80",                       // Tcl's encoded NUL
    };
    for (const char* s : bad) EXPECT_FALSE(helpers::parse_number(s).has_value()) << s;
}

// A field counts as left empty only when nothing in it could be a number.
TEST(ParseNumber, BlankTexts) {
    for (const char* s : {"", "   ", ",,,", "\u200f", " \u200e\u066c, ", "\ufeff\t\n"})
        EXPECT_TRUE(helpers::blank_number(s)) << s;
    for (const char* s : {"0", "abc", "\u200b", "\u066b", ".", "\u200f-", "\xff"})
        EXPECT_FALSE(helpers::blank_number(s)) << s;
}

TEST(ParseNumber, InfinitiesNansAndValuesOutOfRange) {
    const Case cases[] = {
        {"inf", INF},
        {"-Infinity", -INF},
        {"+iNf", INF},
        {"INFINITY", INF},
        {"1e999", INF},
        {"-1e999", -INF},
        {"1e99999999999999999999", INF},
        {"1e-999", 0},
        {"123456789e-400", 0},
        {"-1e-999", -0.0},
    };
    for (const auto& c : cases) {
        auto got = helpers::parse_number(c.in);
        ASSERT_TRUE(got.has_value()) << c.in;
        EXPECT_EQ(*got, c.out) << c.in;
        EXPECT_EQ(std::signbit(*got), std::signbit(c.out)) << c.in;
    }
    for (const char* s : {"nan", "NaN", "-nan", "+NAN"}) {
        auto got = helpers::parse_number(s);
        ASSERT_TRUE(got.has_value()) << s;
        EXPECT_TRUE(std::isnan(*got)) << s;
    }
    auto neg_zero = helpers::parse_number("-0");
    ASSERT_TRUE(neg_zero.has_value());
    EXPECT_TRUE(*neg_zero == 0 && std::signbit(*neg_zero));
}

class Num : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::start_tk(); }
};

TEST_F(Num, ReadsTheVariableOrGivesTheDefault) {
    tk::Var v;
    const struct {
        const char* text;
        double def;
        double out;
    } cases[] = {
        {"1,500", 0, 1500}, {"", 0, 0},    {"", 2.5, 2.5},
        {"12abc", 9, 9},    {" 7 ", 0, 7}, {"\u0661\u0665\u0660\u0660", 0, 1500},
    };
    for (const auto& c : cases) {
        v.set(c.text);
        EXPECT_EQ(helpers::num(v, c.def), c.out) << c.text;
    }
    v.set("bad");
    EXPECT_EQ(helpers::num(v), 0.0);
    v.set(42);  // a variable set from a number reads the same
    EXPECT_EQ(helpers::num(v), 42.0);
    v.set("-inf");
    EXPECT_EQ(helpers::num(v), -INF);
}

TEST_F(Num, AnUnreadableVariableGivesTheDefault) {
    tk::Var v("5");
    tk::call({"unset", v.name()});
    EXPECT_EQ(helpers::num(v, 3.0), 3.0);
    // An array cannot be read as one value either.
    tk::call({"array", "set", v.name(), tk::list_obj({"a", "1"})});
    EXPECT_EQ(helpers::num(v, 4.0), 4.0);
}

}  // namespace
