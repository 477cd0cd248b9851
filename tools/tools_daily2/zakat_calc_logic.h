// The zakat calculator's sums and texts without any widget: which amounts
// the page asks for, how the net wealth and the nisab follow from them, and
// the result text with its colour.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tools_daily2::zakat {

// One amount field of the page, in display order.
struct Amount {
    std::string_view key;
    std::string_view label;  // shown with ":" appended
    std::string_view hint;   // empty: no hint
    bool subtracted;         // debts count against the wealth
};

inline constexpr std::array<Amount, 5> AMOUNTS{{
    {"cash", "الفلوس (كاش + بنك + محافظ)", "", false},
    {"gold_value", "قيمة الذهب والفضة", "بسعر السوق", false},
    {"trade", "بضاعة التجارة", "بسعر البيع", false},
    {"receivables", "فلوس ليك عند الناس", "اللي متأكد ترجع", false},
    {"debts", "ديون عليك (تُخصم)", "", true},
}};
inline constexpr std::string_view AMOUNT_INITIAL = "0";
inline constexpr double AMOUNT_DEFAULT = 0;

inline constexpr std::string_view GRAM_LABEL = "سعر جرام الذهب عيار 21 (للنصاب):";
inline constexpr std::string_view GRAM_INITIAL = "3500";
inline constexpr double GRAM_DEFAULT = 3500;

// The nisab is the value of this many grams of 21-carat gold.
inline constexpr double NISAB_GRAMS = 85;
inline constexpr double RATE = 0.025;

// Colours as typed; the look shows them dark.
inline constexpr std::string_view DUE_COLOUR = "#16a34a";
inline constexpr std::string_view BELOW_COLOUR = "#6b7280";

// The texts typed into the five amount fields, in AMOUNTS order.
using AmountTexts = std::array<std::string, AMOUNTS.size()>;

struct Result {
    std::string text;
    std::string_view colour;
};

// A typed amount: the number it reads as, or `def` for text that is not a
// number (commas are dropped; any script's decimal digits count).
double read_amount(std::string_view text, double def);

// The result for the typed fields. Zakat is due when the net wealth is the
// nisab or more; a net that is no number at all (infinity less infinity)
// owes nothing.
Result calc(const AmountTexts& amounts, std::string_view gram_price);

}  // namespace tools_daily2::zakat
