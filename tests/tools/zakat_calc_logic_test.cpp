#include <gtest/gtest.h>

#include "tools/tools_daily2/zakat_calc_logic.h"

using namespace tools_daily2::zakat;

namespace {

const std::string GREEN = "#16a34a";
const std::string GREY = "#6b7280";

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
    const Case cases[] = {
        {"initial values", {"0", "0", "0", "0", "0"}, "3500", below("0", "297,500"), GREY},
        {"300000 cash", {"300000", "0", "0", "0", "0"}, "3500",
         due("300,000", "7,500", "297,500"), GREEN},
        {"exactly the nisab", {"297500", "0", "0", "0", "0"}, "3500",
         due("297,500", "7,437.5", "297,500"), GREEN},
        {"just under the nisab", {"297499.99", "0", "0", "0", "0"}, "3500",
         below("297,499.99", "297,500"), GREY},
        {"333 with gram price 1", {"333", "0", "0", "0", "0"}, "1", due("333", "8.33", "85"),
         GREEN},
        {"every amount adds, debts subtract", {"100000", "150000", "50000", "20000", "10000"},
         "3500", due("310,000", "7,750", "297,500"), GREEN},
        {"negative net", {"0", "0", "0", "0", "500"}, "3500", below("-500", "297,500"), GREY},
        {"empty gram price", {"300000", "0", "0", "0", "0"}, "",
         due("300,000", "7,500", "297,500"), GREEN},
        {"letters as gram price", {"0", "0", "0", "0", "0"}, "abc", below("0", "297,500"), GREY},
        {"gram price 0, net 0", {"0", "0", "0", "0", "0"}, "0", due("0", "0", "0"), GREEN},
        {"gram price 0, negative net", {"0", "0", "0", "0", "1"}, "0", below("-1", "0"), GREY},
        {"thousands commas", {"1,000", "0", "0", "0", "0"}, "1", due("1,000", "25", "85"), GREEN},
        {"Arabic-Indic digits", {"٣٠٠٠٠٠", "0", "0", "0", "0"}, "٣٥٠٠",
         due("300,000", "7,500", "297,500"), GREEN},
        {"letters and blanks as amounts", {"abc", "", " ", "1.2.3", "x"}, "3500",
         below("0", "297,500"), GREY},
        // Text that reads as an infinite or undefined number is shown as
        // such instead of a made-up amount.
        {"infinite cash", {"1e400", "0", "0", "0", "0"}, "3500", due("inf", "inf", "297,500"),
         GREEN},
        {"nan gram price", {"300000", "0", "0", "0", "0"}, "nan", below("300,000", "nan"), GREY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = calc(c.amounts, c.gram);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(std::string(r.colour), c.colour);
    }
}

// Infinity less infinity is no number: no zakat is claimed, and the net
// shows as "nan" (with whatever sign the processor gives it).
TEST(ZakatCalcLogic, NetThatIsNoNumber) {
    auto r = calc({"inf", "0", "0", "0", "inf"}, "3500");
    EXPECT_EQ(std::string(r.colour), GREY);
    EXPECT_NE(r.text.find("nan جنيه\nأقل من النصاب (297,500 جنيه"), std::string::npos) << r.text;
}

TEST(ZakatCalcLogic, FieldsInDisplayOrder) {
    const char* keys[] = {"cash", "gold_value", "trade", "receivables", "debts"};
    ASSERT_EQ(AMOUNTS.size(), std::size(keys));
    for (size_t i = 0; i < AMOUNTS.size(); ++i) {
        EXPECT_EQ(AMOUNTS[i].key, keys[i]);
        EXPECT_EQ(AMOUNTS[i].subtracted, i == 4);
    }
}

}  // namespace
