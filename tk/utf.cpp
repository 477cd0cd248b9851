/*
 * Converts text between Tcl's modified UTF-8 and the standard form, one function each way. Both
 * first look for bytes that might need rewriting and return a plain copy when there are none;
 * otherwise they build a new string in a single pass.
 */
#include "tk/utf.h"

namespace tk {
namespace {

// The UTF-16 half at s[i..i+3) in three-byte form, or 0.
unsigned surrogate(std::string_view s, std::size_t i, unsigned lo, unsigned hi) {
    // The bound is tested before the subtraction, which is unsigned and would otherwise wrap; `i`
    // may equal the size when the first half ends the text.
    if (i > s.size() || s.size() - i < 3) return 0;
    const auto b0 = static_cast<unsigned char>(s[i]);
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    const auto b2 = static_cast<unsigned char>(s[i + 2]);
    if (b0 != 0xED || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
    const unsigned u = 0xD000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    return u >= lo && u <= hi ? u : 0;
}

}  // namespace

std::string plain_utf8(std::string_view s) {
    // Most text holds neither form: it leaves as it is.
    if (s.find_first_of("\xC0\xED") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0xC0 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
            out += '\0';
            i += 2;
            continue;
        }
        if (c == 0xED) {
            const unsigned high = surrogate(s, i, 0xD800, 0xDBFF);
            const unsigned low = high ? surrogate(s, i + 3, 0xDC00, 0xDFFF) : 0;
            if (low) {
                // Example: ED A0 BD ED B8 80 gives the halves D83D and DE00, so cp is 0x10000 +
                // 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
                const unsigned cp = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
                i += 6;
                continue;
            }
            // Only an unpaired half matches here. ED also begins the ordinary characters U+D000 to
            // U+D7FF, whose bytes fall through and are copied.
            if (surrogate(s, i, 0xD800, 0xDFFF)) {
                out += "\xEF\xBF\xBD";
                i += 3;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

std::string tcl_utf8(std::string_view s) {
    if (s.find('\0') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        if (c == '\0')
            out += "\xC0\x80";
        else
            out += c;
    }
    return out;
}

}  // namespace tk
