/*
 * Checks the zakat calculation from the raw field texts to the message, its colour and the
 * per-field problems. One table holds input that can be counted, where the net is compared with a
 * nisab of 85 times the gram price and 2.5% falls due from that point up. The other holds input
 * that cannot, where the message must name the fields at fault and give no amount. Both run every
 * case through calc and compare whole strings, so wording, number grouping and rounding are pinned
 * too.
 */
#include "tools/tools_daily2/zakat_calc_logic.h"

#include <gtest/gtest.h>

using namespace tools_daily2::zakat;

namespace {

// Green goes with zakat due, even a due amount of 0, and grey with a net under the nisab.
const std::string GREEN = "#16a34a";
const std::string GREY = "#6b7280";

// Takes numbers already formatted, so each case spells out the commas, decimals and isolates it
// expects instead of reusing the code under test.
std::string below(const std::string& net, const std::string& nisab) {
    return "صافي المال: " + net + " جنيه\nأقل من النصاب (" + nisab +
           " جنيه = 85 جرام ذهب) — مفيش زكاة واجبة.";
}
std::string due(const std::string& net, const std::string& zakat, const std::string& nisab) {
    return "صافي المال الزكوي: " + net + " جنيه\nالزكاة الواجبة (2.5%): " + zakat +
           " جنيه\n(بشرط مرّ عليه عام هجري كامل. النصاب = " + nisab + " جنيه)";
}

TEST(ZakatCalcLogic, ResultTable) {
    struct Case {
        const char* what;
        AmountTexts amounts;  // cash, gold_value, trade, receivables, debts
        std::string gram;
        std::string text;
        std::string colour;
    };
    // With a gram price of 3500 the nisab is 85 × 3500 = 297,500, and a net equal to it already
    // owes. The mixed case nets 100,000 + 150,000 + 50,000 + 20,000 - 10,000 = 310,000, of which
    // 2.5% is 7,750. Results round to two decimals: 333 owes 8.325, shown as 8.33. An empty gram
    // price counts as 3500 and an empty amount as 0, while a typed gram price of 0 is kept, making
    // the nisab 0 so that even a net of 0 reaches it.
    const Case cases[] = {
        {"initial values", {"0", "0", "0", "0", "0"}, "3500", below("0", "297,500"), GREY},
        {"300000 cash",
         {"300000", "0", "0", "0", "0"},
         "3500",
         due("300,000", "7,500", "297,500"),
         GREEN},
        {"exactly the nisab",
         {"297500", "0", "0", "0", "0"},
         "3500",
         due("297,500", "7,437.5", "297,500"),
         GREEN},
        {"just under the nisab",
         {"297499.99", "0", "0", "0", "0"},
         "3500",
         below("297,499.99", "297,500"),
         GREY},
        {"333 with gram price 1",
         {"333", "0", "0", "0", "0"},
         "1",
         due("333", "8.33", "85"),
         GREEN},
        {"every amount adds, debts subtract",
         {"100000", "150000", "50000", "20000", "10000"},
         "3500",
         due("310,000", "7,750", "297,500"),
         GREEN},
        {"negative net",
         {"0", "0", "0", "0", "500"},
         "3500",
         below("\u2068-500\u2069", "297,500"),
         GREY},
        {"empty gram price",
         {"300000", "0", "0", "0", "0"},
         "",
         due("300,000", "7,500", "297,500"),
         GREEN},
        {"gram price 0, net 0", {"0", "0", "0", "0", "0"}, "0", due("0", "0", "0"), GREEN},
        {"gram price 0, negative net",
         {"0", "0", "0", "0", "1"},
         "0",
         below("\u2068-1\u2069", "0"),
         GREY},
        {"thousands commas", {"1,000", "0", "0", "0", "0"}, "1", due("1,000", "25", "85"), GREEN},
        {"Arabic-Indic digits",
         {"٣٠٠٠٠٠", "0", "0", "0", "0"},
         "٣٥٠٠",
         due("300,000", "7,500", "297,500"),
         GREEN},
        {"blanks and separators alone count as the default",
         {"", " ", ",,,", "\u200f", " \u066c "},
         "",
         below("0", "297,500"),
         GREY},
        // What copying from right-to-left pages brings along.
        {"a right-to-left mark before the amount",
         {"\u200f300000", "0", "0", "0", "0"},
         "3500",
         due("300,000", "7,500", "297,500"),
         GREEN},
        {"a trailing left-to-right mark",
         {"300,000\u200e", "0", "0", "0", "0"},
         "3500",
         due("300,000", "7,500", "297,500"),
         GREEN},
        {"Arabic thousands separator",
         {"٣٠٠٬٠٠٠", "0", "0", "0", "0"},
         "3500",
         due("300,000", "7,500", "297,500"),
         GREEN},
        {"Arabic decimal separator",
         {"٢٩٧٥٠٠٫٥", "0", "0", "0", "0"},
         "٣٥٠٠",
         due("297,500.5", "7,437.51", "297,500"),
         GREEN},
        {"isolated amount with a byte order mark",
         {"\ufeff\u2067١٠٠٠\u2069", "0", "0", "0", "0"},
         "1",
         due("1,000", "25", "85"),
         GREEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = calc(c.amounts, c.gram);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(std::string(r.colour), c.colour);
        // Marks, separators and blanks that the parser accepts must not leave a warning on their
        // field, even though the total came out right.
        for (Problem p : r.problems) EXPECT_EQ(p, Problem::none);
    }
}

// Fields that cannot count, and sums that are no finite number: the result
// names the fields and shows no amount; each field says what is wrong.
TEST(ZakatCalcLogic, WhatCannotBeCountedIsNamedNeverShownAsAnAmount) {
    using P = Problem;
    // Field labels as the message quotes them; they must match the calculator's wording exactly.
    const std::string cash = "«الفلوس (كاش + بنك + محافظ)»";
    const std::string gold = "«قيمة الذهب والفضة»";
    const std::string debts = "«ديون عليك (تُخصم)»";
    const std::string gram = "«سعر جرام الذهب عيار 21 (للنصاب)»";
    const std::string head = "✖ مش هقدر أحسب الزكاة: ";
    const std::string tail = " صلّح الرقم وهحسب على طول.";
    // Has no closing full stop because the phrase can also end a list of several faulty fields;
    // each case adds its own punctuation.
    const std::string big = " فيها رقم أكبر من اللي أقدر أحسبه";
    // Parentheses give 10,000 copies of the digit; braces would be read as a list of two
    // characters.
    const std::string ten_thousand_digits(10000, '9');
    struct Case {
        const char* what;
        AmountTexts amounts;
        std::string gram;
        std::string text;
        // One slot per field in input order: the five amounts first, then the gram price last.
        std::array<Problem, FIELDS> problems;
    };
    // Text such as nan is not a number, while -inf and 10,000 digits count as too large. The last
    // two cases have fields that are fine alone and overflow only when combined: 1e308 + 1e308
    // passes the largest double, about 1.8e308, and so does 85 × 1e307. In the sum case both large
    // cash and gold are marked, but the 5 in receivables is not blamed.
    const Case cases[] = {
        {"letters",
         {"12abc", "0", "0", "0", "0"},
         "3500",
         head + cash + " مش رقم." + tail,
         {P::not_a_number, P::none, P::none, P::none, P::none, P::none}},
        {"letters as gram price",
         {"0", "0", "0", "0", "0"},
         "abc",
         head + gram + " مش رقم." + tail,
         {P::none, P::none, P::none, P::none, P::none, P::not_a_number}},
        {"nan",
         {"300000", "nan", "0", "0", "0"},
         "3500",
         head + gold + " مش رقم." + tail,
         {P::none, P::not_a_number, P::none, P::none, P::none, P::none}},
        {"-inf, and a second point",
         {"1.2.3", "0", "0", "0", "-inf"},
         "3500",
         head + cash + " مش رقم، " + debts + big + "." + tail,
         {P::not_a_number, P::none, P::none, P::none, P::too_large, P::none}},
        {"10,000 digits",
         {ten_thousand_digits, "0", "0", "0", "0"},
         "3500",
         head + cash + big + "." + tail,
         {P::too_large, P::none, P::none, P::none, P::none, P::none}},
        {"a sum beyond any number",
         {"1e308", "1e308", "0", "5", "0"},
         "3500",
         head + "مجموع " + cash + " و" + gold + " أكبر من اللي أقدر أحسبه." + tail,
         {P::too_large, P::too_large, P::none, P::none, P::none, P::none}},
        {"a nisab beyond any number",
         {"1", "0", "0", "0", "0"},
         "1e307",
         head + "النصاب من " + gram + " أكبر من اللي أقدر أحسبه." + tail,
         {P::none, P::none, P::none, P::none, P::none, P::too_large}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = calc(c.amounts, c.gram);
        EXPECT_EQ(r.text, c.text);
        // A third colour, red, keeps a failed calculation apart from both the due and the
        // below-nisab results.
        EXPECT_EQ(std::string(r.colour), "#dc2626");
        EXPECT_EQ(r.problems, c.problems);
        // These three look for a leaked value: a non-finite number printed as text, or the
        // currency word that follows amounts in the normal messages.
        EXPECT_EQ(r.text.find("inf"), std::string::npos);
        EXPECT_EQ(r.text.find("nan"), std::string::npos);
        EXPECT_EQ(r.text.find("جنيه"), std::string::npos);
    }
    // The short note for a single field, separate from the full message; a field without a problem
    // gets an empty one.
    EXPECT_EQ(problem_note(P::none), "");
    EXPECT_EQ(problem_note(P::not_a_number), "⚠ ده مش رقم");
    EXPECT_EQ(problem_note(P::too_large), "⚠ رقم كبير أوي");
}

TEST(ZakatCalcLogic, FieldsInDisplayOrder) {
    // The cases above fill their amounts by position, so a changed order would put figures in the
    // wrong fields.
    const char* keys[] = {"cash", "gold_value", "trade", "receivables", "debts"};
    ASSERT_EQ(AMOUNTS.size(), std::size(keys));
    for (size_t i = 0; i < AMOUNTS.size(); ++i) {
        EXPECT_EQ(AMOUNTS[i].key, keys[i]);
        // Only the last amount, debts, lowers the net; the four before it add to it.
        EXPECT_EQ(AMOUNTS[i].subtracted, i == 4);
    }
}

}  // namespace
