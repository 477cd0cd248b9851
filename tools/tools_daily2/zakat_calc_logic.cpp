#include "tools/tools_daily2/zakat_calc_logic.h"

#include "blocks/helpers.h"

namespace tools_daily2::zakat {

double read_amount(std::string_view text, double def) {
    return helpers::parse_number(text).value_or(def);
}

Result calc(const AmountTexts& amounts, std::string_view gram_price) {
    double net = 0;
    for (size_t i = 0; i < AMOUNTS.size(); ++i) {
        const double v = read_amount(amounts[i], AMOUNT_DEFAULT);
        net += AMOUNTS[i].subtracted ? -v : v;
    }
    const double nisab = NISAB_GRAMS * read_amount(gram_price, GRAM_DEFAULT);
    const std::string net_text = helpers::money(net);
    const std::string nisab_text = helpers::money(nisab);
    if (!(net >= nisab)) {
        return {"صافي المال: " + net_text + " جنيه\nأقل من النصاب (" + nisab_text +
                    " جنيه = 85 جرام ذهب) — مفيش زكاة واجبة.",
                BELOW_COLOUR};
    }
    return {"صافي المال الزكوي: " + net_text + " جنيه\nالزكاة الواجبة (2.5%): " +
                helpers::money(net * RATE) + " جنيه\n(بشرط مرّ عليه عام هجري كامل. النصاب = " +
                nisab_text + " جنيه)",
            DUE_COLOUR};
}

}  // namespace tools_daily2::zakat
