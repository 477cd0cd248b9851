// human and money: numbers shown to the user.
//
// Both round with std::to_chars in fixed notation, which rounds the exact
// binary value correctly and sends an exact tie to the even digit (0.125
// gives 0.12, 2.675 -- stored as 2.67499... -- gives 2.67). The separators
// are always "," and "." whatever the system's regional settings say.
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "blocks/helpers.h"

namespace helpers {
namespace {

// `value` in fixed notation with `decimals` decimals. Non-finite values come
// out as "inf", "-inf" and "nan".
std::string fixed(double value, int decimals) {
    // The longest fixed form of a double has 309 integer digits.
    std::array<char, 400> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed,
                             decimals);
    return std::string(buf.data(), res.ptr);
}

// Puts "," between every group of three digits of the integer part.
std::string group_thousands(const std::string& text) {
    size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    size_t end = text.find('.');
    if (end == std::string::npos) end = text.size();
    std::string out = text.substr(0, start);
    for (size_t i = start; i < end; ++i) {
        out += text[i];
        size_t left = end - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    out += text.substr(end);
    return out;
}

}  // namespace

std::string human(double bytes) {
    static constexpr std::array<const char*, 6> units{"B", "KB", "MB", "GB", "TB", "PB"};
    // The loop ends after at most five steps whatever the value: NaN is
    // never >= 1024, and infinity stays in PB.
    size_t unit = 0;
    while (unit + 1 < units.size() && bytes >= 1024) {
        bytes /= 1024;
        ++unit;
    }
    // + 0.0 turns -0.0 into 0.0, so an empty count never reads "-0.0 B".
    return fixed(bytes + 0.0, 1) + " " + units[unit];
}

std::string money(double value) {
    // Infinity and NaN are neither whole nor fractional; they read as
    // "inf", "-inf" and "nan" instead of a number.
    if (!std::isfinite(value)) return fixed(value, 0);
    const bool whole = value - std::floor(value) == 0;
    std::string text = group_thousands(fixed(value, whole ? 0 : 2));
    if (!whole) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // A negative amount that rounds to nothing is shown as plain zero.
    if (text == "-0") text = "0";
    return text;
}

}  // namespace helpers
