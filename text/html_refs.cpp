/*
 * Copies text through in one pass, replacing each reference that starts at an "&". The character
 * after the "&" selects the numeric or the named reader; both move the position and write output
 * only on success, so a failed attempt costs just a literal "&" and scanning resumes right after
 * it. Decoded text is not scanned again, so "&amp;lt;" becomes "&lt;".
 */
#include "text/html_refs.h"

#include <algorithm>
#include <iterator>

#include "text/utext.h"

namespace text {

namespace {

struct Entity {
    std::string_view name;
    std::string_view text;
};

constexpr Entity kEntities[] = {
#include "text/html_entities.inc"
};
// Bounds the scan in `named`; a table name longer than this would not be found.
constexpr std::size_t kLongestName = 32;

// What HTML5 puts in place of the C1 controls that Windows-1252 pages
// meant as printable characters.
struct C1 {
    char32_t from, to;
};
constexpr C1 kC1[] = {
    {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
    {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
    {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
    {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
};

// The binary search needs kEntities sorted by name in byte order, capitals before small letters.
const Entity* find_entity(std::string_view name) {
    auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                               [](const Entity& e, std::string_view n) { return e.name < n; });
    return it != std::end(kEntities) && it->name == name ? it : nullptr;
}

bool is_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int digit_value(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Zero, surrogates and values past U+10FFFF cannot stand as characters and become U+FFFD. "&#x80;"
// goes through the table and gives U+20AC.
char32_t numeric_result(char32_t n) {
    if (n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return 0xFFFD;
    for (const C1& c : kC1)
        if (c.from == n) return c.to;
    return n;
}

// A numeric reference at s[i] == '#'; on success appends its character,
// moves `i` past it and returns true.
bool numeric(std::string_view s, std::size_t& i, std::string& out) {
    std::size_t j = i + 1;
    const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    const std::size_t digits_at = j;
    char32_t n = 0;
    for (int d; j < s.size() && (d = digit_value(s[j], hex)) >= 0; ++j)
        n = std::min<char32_t>(n * (hex ? 16 : 10) + static_cast<char32_t>(d), 0x110000);
    // "&#;" and "&#x;" have no digits: `i` is left alone and the text stays as written.
    if (j == digits_at) return false;
    if (j < s.size() && s[j] == ';') ++j;
    utext::append(out, numeric_result(n));
    i = j;
    return true;
}

// A named reference at s[i]: the longest name of the table that the text
// begins with.
bool named(std::string_view s, std::size_t& i, std::string& out) {
    std::size_t avail = 0;
    // Collects the longest stretch that could be a name; a ";" ends it and is part of the
    // candidate, because table names carry their own.
    while (avail < kLongestName && i + avail < s.size() &&
           (is_alnum(s[i + avail]) || (s[i + avail] == ';' && avail > 0)))
        if (s[i + avail++] == ';') break;
    // Shortens from the right until a name matches. For "notit;", if "not" is the longest match,
    // its text is written and "it;" remains as plain text.
    for (std::size_t len = avail; len > 0; --len) {
        if (const Entity* e = find_entity(s.substr(i, len))) {
            out += e->text;
            i += len;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string decode_html_refs(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) break;
        out.append(s.substr(i, amp - i));
        i = amp + 1;
        const bool done = i < s.size() && (s[i] == '#' ? numeric(s, i, out) : named(s, i, out));
        if (!done) out += '&';
    }
    out.append(s.substr(std::min(i, s.size())));
    return out;
}

}  // namespace text
