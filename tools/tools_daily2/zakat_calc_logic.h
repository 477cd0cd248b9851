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

// Colour of a result that could not be worked out, as typed.
inline constexpr std::string_view ERROR_COLOUR = "#dc2626";

// The texts typed into the five amount fields, in AMOUNTS order.
using AmountTexts = std::array<std::string, AMOUNTS.size()>;

// What keeps a field from counting.
enum class Problem {
    none,
    not_a_number,  // text that reads as no number (letters, "nan", ...)
    too_large,     // a number beyond what can be added up (inf, 1e400, ...)
};

// One field read: its value, or why there is none to count.
struct Field {
    double value = 0;
    Problem problem = Problem::none;
};

// The six fields, in AMOUNTS order, then the gram price.
inline constexpr std::size_t FIELDS = AMOUNTS.size() + 1;
inline constexpr std::size_t GRAM_FIELD = AMOUNTS.size();

struct Result {
    std::string text;
    std::string_view colour;
    // What to show beside each field (Problem::none: nothing).
    std::array<Problem, FIELDS> problems{};
};

// A typed field: blank (white space, invisible marks and separators only)
// reads as `def`; a number counts when it is finite.
Field read_field(std::string_view text, double def);

// The note shown beside a field with `p`; empty for Problem::none.
std::string_view problem_note(Problem p);

// The result for the typed fields. Zakat is due when the net wealth is the
// nisab or more. A field that cannot be counted, or sums that are no
// finite number, give no amount at all: the result names the fields.
Result calc(const AmountTexts& amounts, std::string_view gram_price);

}  // namespace tools_daily2::zakat
