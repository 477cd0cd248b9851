/*
 * Walks UTF-8 by code point on top of ICU. `next` does the decoding for trimming, counting,
 * cutting and line splitting, which slice the original bytes at the offsets it leaves, so a cut
 * never falls inside a well-formed character.
 */
#include "text/utext.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace utext {

// `i` must be below `s.size()`, since the macro reads a byte before it checks the end; it signals
// malformed input with a negative `c`.
char32_t next(std::string_view s, std::size_t& i) {
    UChar32 c = 0;
    int32_t pos = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
    i = static_cast<std::size_t>(pos);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void append(std::string& out, char32_t c) {
    uint8_t buf[4];
    int32_t n = 0;
    UBool err = false;
    U8_APPEND(buf, n, 4, static_cast<UChar32>(c), err);
    // Surrogates and values above U+10FFFF can't be encoded; the second call ends there, as U+FFFD
    // always can.
    if (err) return append(out, U'\uFFFD');
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

bool is_space(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    // Catches the no-break space, whose bidi class is a number separator; tab and newline are
    // found by bidi class below.
    if (u_charType(cp) == U_SPACE_SEPARATOR) return true;
    const UCharDirection d = u_charDirection(cp);
    return d == U_WHITE_SPACE_NEUTRAL || d == U_BLOCK_SEPARATOR || d == U_SEGMENT_SEPARATOR;
}

std::string strip(std::string_view s) {
    // These starting values mean nothing found, so a blank text gives "". For " a b " they end as
    // 1 and 4.
    std::size_t begin = s.size(), end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        if (!is_space(next(s, i))) {
            if (begin == s.size()) begin = at;
            end = i;
        }
    }
    return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

std::string first_word(std::string_view s) {
    std::size_t begin = s.size();
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        if (!is_space(next(s, i))) {
            begin = at;
            break;
        }
    }
    std::size_t end = s.size();
    for (std::size_t i = begin; i < s.size();) {
        const std::size_t at = i;
        if (is_space(next(s, i))) {
            end = at;
            break;
        }
    }
    return std::string(s.substr(begin, end - begin));
}

std::string to_lower(std::string_view s) {
    std::string out;
    // The root locale keeps the result the same under every system language; Turkish rules would
    // lower "I" to a dotless letter.
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) next(s, i);
    return n;
}

std::string prefix(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) next(s, i);
    return std::string(s.substr(0, i));
}

namespace {

bool line_end(char32_t c) {
    switch (c) {
        case U'\n':
        case U'\r':
        case U'\v':
        case U'\f':
        case U'\x1c':
        case U'\x1d':
        case U'\x1e':
        case U'\x85':
        case U'\u2028':
        case U'\u2029':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<std::string> split_lines(std::string_view s) {
    std::vector<std::string> lines;
    std::size_t start = 0, i = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        const char32_t c = next(s, i);
        if (!line_end(c)) continue;
        lines.emplace_back(s.substr(start, at - start));
        // Without this, "a\r\nb" would give an empty line between "a" and "b".
        if (c == U'\r' && i < s.size() && s[i] == '\n') ++i;
        start = i;
    }
    // A closing line end adds no empty line: "a\n" gives just "a", and "" gives none.
    if (start < s.size()) lines.emplace_back(s.substr(start));
    return lines;
}

}  // namespace utext
