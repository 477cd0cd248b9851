/*
 * Turns the typed amounts and gram price into one result: text, colour and a problem for each
 * field. Each field is read by read_field, and calc then passes three gates in order: unreadable
 * fields, a net sum that overflows, a nisab that overflows. Failing a gate returns an error naming
 * the fields at fault, so no sum is shown from a partly counted form. Past the gates, the net is
 * compared with the nisab. No state is kept between calls.
 */
#include "tools/tools_daily2/zakat_calc_logic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "blocks/helpers.h"
#include "text/bidi.h"

namespace tools_daily2::zakat {

namespace {

// A field's label as the result names it: without its colon.
std::string field_name(std::size_t i) {
    // Index 5, GRAM_FIELD, lies past the amounts and takes the gram label, the one that carries
    // its own colon.
    std::string_view label = i < AMOUNTS.size() ? AMOUNTS[i].label : GRAM_LABEL;
    if (!label.empty() && label.back() == ':') label.remove_suffix(1);
    return "«" + std::string(label) + "»";
}

// "«a»" / "«a» و«b»" / "«a» و«b» و«c»".
std::string names(const std::vector<std::size_t>& fields) {
    std::string out;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k) out += " و";
        out += field_name(fields[k]);
    }
    return out;
}

constexpr std::string_view CANNOT = "✖ مش هقدر أحسب الزكاة: ";
constexpr std::string_view FIX = " صلّح الرقم وهحسب على طول.";

}  // namespace

// Blank is tested before parsing, so an emptied gram field counts as 3500 and not as an error. On
// a problem the value is 0, which callers must not add up: check the problem first.
Field read_field(std::string_view text, double def) {
    if (helpers::blank_number(text)) return {def, Problem::none};
    const auto v = helpers::parse_number(text);
    if (!v || std::isnan(*v)) return {0, Problem::not_a_number};
    if (std::isinf(*v)) return {0, Problem::too_large};
    return {*v, Problem::none};
}

std::string_view problem_note(Problem p) {
    switch (p) {
        case Problem::not_a_number:
            return "⚠ ده مش رقم";
        case Problem::too_large:
            return "⚠ رقم كبير أوي";
        case Problem::none:
            break;
    }
    return {};
}

Result calc(const AmountTexts& amounts, std::string_view gram_price) {
    Result r;
    std::array<Field, FIELDS> f;
    for (std::size_t i = 0; i < AMOUNTS.size(); ++i) f[i] = read_field(amounts[i], AMOUNT_DEFAULT);
    f[GRAM_FIELD] = read_field(gram_price, GRAM_DEFAULT);

    // Fields that cannot be counted are named one by one.
    std::vector<std::string> wrong;
    for (std::size_t i = 0; i < FIELDS; ++i) {
        r.problems[i] = f[i].problem;
        if (f[i].problem == Problem::not_a_number)
            wrong.push_back(field_name(i) + " مش رقم");
        else if (f[i].problem == Problem::too_large)
            wrong.push_back(field_name(i) + " فيها رقم أكبر من اللي أقدر أحسبه");
    }
    // Stops before the sums, where a failed field's 0 would pass for a real amount.
    if (!wrong.empty()) {
        r.text = std::string(CANNOT);
        for (std::size_t k = 0; k < wrong.size(); ++k) r.text += (k ? "، " : "") + wrong[k];
        r.text += "." + std::string(FIX);
        r.colour = ERROR_COLOUR;
        return r;
    }

    double net = 0, largest = 0;
    for (std::size_t i = 0; i < AMOUNTS.size(); ++i) {
        // Cash 10000 with debts 3000 gives a net of 7000; debts alone make it negative.
        net += AMOUNTS[i].subtracted ? -f[i].value : f[i].value;
        largest = std::max(largest, std::fabs(f[i].value));
    }
    const double nisab = NISAB_GRAMS * f[GRAM_FIELD].value;
    // Finite fields can still overflow together: 1e308 + 1e308 is infinite, and debts subtracted
    // afterwards don't bring it back.
    if (!std::isfinite(net)) {
        // Each amount is a number but together they are not: the ones that
        // make the sum overflow are those near the largest.
        std::vector<std::size_t> big;
        // With a largest amount of 1e308 the limit is 1e305, so a field holding 5000 isn't blamed.
        for (std::size_t i = 0; i < AMOUNTS.size(); ++i)
            if (f[i].value != 0 && std::fabs(f[i].value) >= largest / 1000) {
                big.push_back(i);
                r.problems[i] = Problem::too_large;
            }
        r.text = std::string(CANNOT) + "مجموع " + names(big) + " أكبر من اللي أقدر أحسبه." +
                 std::string(FIX);
        r.colour = ERROR_COLOUR;
        return r;
    }
    // A finite gram price above roughly 2.1e306 overflows once multiplied by 85.
    if (!std::isfinite(nisab)) {
        r.problems[GRAM_FIELD] = Problem::too_large;
        r.text = std::string(CANNOT) + "النصاب من " + field_name(GRAM_FIELD) +
                 " أكبر من اللي أقدر أحسبه." + std::string(FIX);
        r.colour = ERROR_COLOUR;
        return r;
    }

    // A negative amount keeps its sign at its left inside the Arabic line.
    const std::string net_text = net < 0 ? bidi::isolate(helpers::money(net)) : helpers::money(net);
    const std::string nisab_text = helpers::money(nisab);
    // At 3500 a gram the nisab is 297500. A net of exactly that is due, and the rate applies to
    // the whole net, not the excess: 7437.5.
    if (net < nisab) {
        r.text = "صافي المال: " + net_text + " جنيه\nأقل من النصاب (" + nisab_text +
                 " جنيه = 85 جرام ذهب) — مفيش زكاة واجبة.";
        r.colour = BELOW_COLOUR;
        return r;
    }
    r.text = "صافي المال الزكوي: " + net_text +
             " جنيه\nالزكاة الواجبة (2.5%): " + helpers::money(net * RATE) +
             " جنيه\n(بشرط مرّ عليه عام هجري كامل. النصاب = " + nisab_text + " جنيه)";
    r.colour = DUE_COLOUR;
    return r;
}

}  // namespace tools_daily2::zakat
