// num: a number typed by the user, in any script's decimal digits.
//
// The text is first brought to plain ASCII: the invisible marks that copying
// from right-to-left pages brings along (directional marks, embeddings and
// isolates, the joiners, a byte order mark) are dropped, and so are the
// thousands separators (the ASCII comma and the Arabic U+066C); the Arabic
// decimal separator U+066B becomes "."; every Unicode decimal digit
// (General Category Nd, e.g. Arabic-Indic U+0660..U+0669) becomes the ASCII
// digit of its value, and only ASCII signs, ".", "e", "_" and letters (for
// inf and nan) are kept; anything else makes the whole text unreadable. The
// ASCII form is then checked against the number grammar and converted.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blocks/helpers.h"

namespace helpers {
namespace {

constexpr UChar32 ARABIC_DECIMAL_SEPARATOR = 0x066B;
constexpr UChar32 ARABIC_THOUSANDS_SEPARATOR = 0x066C;
constexpr UChar32 BYTE_ORDER_MARK = 0xFEFF;

// Characters that carry no part of a number: invisible marks and the
// thousands separators.
bool ignored(UChar32 c) {
    return c == ',' || c == ARABIC_THOUSANDS_SEPARATOR || c == BYTE_ORDER_MARK ||
           u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) || u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL);
}

// Code points of the text; nullopt when it is not well-formed UTF-8.
std::optional<std::vector<UChar32>> code_points(std::string_view text) {
    std::vector<UChar32> out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto len = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < len) {
        UChar32 c;
        U8_NEXT(s, i, len, c);
        if (c < 0) return std::nullopt;
        out.push_back(c);
    }
    return out;
}

// The ASCII form described above, or nullopt for a character that can never
// be part of a number.
std::optional<std::string> to_ascii(const std::vector<UChar32>& cps, size_t begin, size_t end) {
    std::string out;
    for (size_t i = begin; i < end; ++i) {
        UChar32 c = cps[i];
        if (u_isdigit(c)) {
            out += static_cast<char>('0' + u_charDigitValue(c));
        } else if (c == ARABIC_DECIMAL_SEPARATOR) {
            out += '.';
        } else if (c < 0x80 && (c == '+' || c == '-' || c == '.' || c == '_' ||
                                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            out += static_cast<char>(c);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads digits with single underscores between two digits, appending the
// digits alone to `out`. False when there is no digit or an underscore is
// misplaced.
bool digit_part(std::string_view s, size_t& pos, std::string& out) {
    if (pos >= s.size() || !is_digit(s[pos])) return false;
    while (pos < s.size()) {
        if (is_digit(s[pos])) {
            out += s[pos++];
        } else if (s[pos] == '_' && pos + 1 < s.size() && is_digit(s[pos + 1])) {
            ++pos;
        } else {
            break;
        }
    }
    return true;
}

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// A number too large or too small for a double: infinity or zero, by the
// order of magnitude of its first significant digit.
double out_of_range(bool negative, const std::string& int_digits, const std::string& frac_digits,
                    std::string_view exp_digits, bool exp_negative) {
    const std::string all = int_digits + frac_digits;
    const auto first = static_cast<long long>(all.find_first_not_of('0'));
    // The exponent saturates; beyond a few thousand only its sign matters.
    long long exp = 0;
    for (char c : exp_digits) exp = std::min(exp * 10 + (c - '0'), 1'000'000'000LL);
    if (exp_negative) exp = -exp;
    const long long order = static_cast<long long>(int_digits.size()) - first - 1 + exp;
    const double mag = order >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -mag : mag;
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
    auto cps = code_points(text);
    if (!cps) return std::nullopt;
    std::vector<UChar32> kept;
    for (UChar32 c : *cps)
        if (!ignored(c)) kept.push_back(c);
    size_t begin = 0, end = kept.size();
    while (begin < end && u_isUWhiteSpace(kept[begin])) ++begin;
    while (end > begin && u_isUWhiteSpace(kept[end - 1])) --end;
    if (begin == end) return std::nullopt;
    auto ascii = to_ascii(kept, begin, end);
    if (!ascii) return std::nullopt;
    std::string_view s = *ascii;

    size_t pos = 0;
    bool negative = false;
    if (s[pos] == '+' || s[pos] == '-') negative = s[pos++] == '-';
    std::string_view rest = s.substr(pos);
    if (equals_nocase(rest, "inf") || equals_nocase(rest, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (equals_nocase(rest, "nan")) return std::numeric_limits<double>::quiet_NaN();

    std::string int_digits, frac_digits, exp_digits;
    bool has_int = digit_part(s, pos, int_digits);
    bool has_frac = false;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        has_frac = digit_part(s, pos, frac_digits);
    }
    if (!has_int && !has_frac) return std::nullopt;
    bool exp_negative = false;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) exp_negative = s[pos++] == '-';
        if (!digit_part(s, pos, exp_digits)) return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;

    std::string plain = int_digits.empty() ? "0" : int_digits;
    if (!frac_digits.empty()) plain += "." + frac_digits;
    if (!exp_digits.empty()) plain += (exp_negative ? "e-" : "e") + exp_digits;
    double value = 0;
    auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (res.ec == std::errc::result_out_of_range)
        return out_of_range(negative, int_digits, frac_digits, exp_digits, exp_negative);
    if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) return std::nullopt;
    return negative ? -value : value;
}

bool blank_number(std::string_view text) {
    auto cps = code_points(text);
    if (!cps) return false;
    for (UChar32 c : *cps)
        if (!ignored(c) && !u_isUWhiteSpace(c)) return false;
    return true;
}

double num(const tk::Var& var, double def) {
    std::string text;
    try {
        text = var.get();
    } catch (const tk::Error&) {
        // An unset or unreadable variable reads as the field's default.
        return def;
    }
    return parse_number(text).value_or(def);
}

}  // namespace helpers
