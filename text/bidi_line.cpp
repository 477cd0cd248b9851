/*
 * Lays out a line by converting it to UTF-16, since ICU takes and reports offsets in those units,
 * and translating the results back to code points. A line goes from units to joined forms, then to
 * bidi levels and visual order, and the tables built on the way are composed to give each
 * character its column. Word and line breaks use the same unit tables with an ICU break iterator.
 * No state is kept between calls. When ICU fails or the text is longer than kMaxLen, layout and
 * lookup give a plain fallback, such as an identity map or no words.
 */
#include "text/bidi_line.h"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <memory>

#include "text/icu_text.h"
#include "text/utext.h"

namespace bidi {
namespace {

// UTF-16 for ICU, with the code point each unit belongs to.
struct Units {
    std::u16string text;
    std::vector<std::size_t> cp;    // per unit: its code point's index
    std::vector<std::size_t> unit;  // per code point, plus one past the end: its first unit
};

// A code point above U+FFFF adds two entries to `cp` but one to `unit`: U+1F600 becomes 0xD83D
// 0xDE00, both pointing back to the same index. Values past U+10FFFF become one U+FFFD, so the
// tables stay in step with the input.
Units units_of(std::u32string_view s) {
    Units u;
    u.text.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        u.unit.push_back(u.text.size());
        char32_t c = s[i];
        if (c > 0xFFFF && c <= 0x10FFFF) {
            c -= 0x10000;
            u.text += static_cast<char16_t>(0xD800 + (c >> 10));
            u.text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            u.cp.push_back(i);
        } else {
            u.text += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
        }
        u.cp.push_back(i);
    }
    u.unit.push_back(u.text.size());
    return u;
}

// The code point offset of a unit offset (a boundary between code points).
std::size_t cp_at(const Units& u, std::size_t unit) {
    // The end of the text has no entry in `cp`; it maps to the number of code points, which is one
    // less than the size of `unit`.
    return unit >= u.cp.size() ? u.unit.size() - 1 : u.cp[unit];
}

std::u32string from16(std::u16string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out += c;
    }
    return out;
}

bool lam_alef(char16_t c) { return c >= 0xFEF5 && c <= 0xFEFC; }

// For each unit of the shaped text, the source unit it came from; a
// lam-alef ligature comes from the lam and the alef after it. Empty when
// the shaper changed the text in a way this does not follow.
std::vector<std::size_t> shaped_sources(const std::u16string& src, const std::u16string& shaped) {
    std::vector<std::size_t> out(shaped.size());
    std::size_t i = 0, j = 0;
    for (; i < src.size() && j < shaped.size(); ++j) {
        out[j] = i;
        // A ligature covers two source units only when the source has a lam here; one already
        // present in the source stands for itself. Lam, alef, beh shaped to ligature, beh gives
        // {0, 2}.
        i += lam_alef(shaped[j]) && src[i] == u'\u0644' && i + 1 < src.size() ? 2 : 1;
    }
    // Both texts must run out together; a leftover on either side means the units cannot be
    // paired.
    if (i != src.size() || j != shaped.size()) return {};
    return out;
}

struct BidiClose {
    void operator()(UBiDi* b) const { ubidi_close(b); }
};
struct BreakClose {
    void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

using BreakPtr = std::unique_ptr<UBreakIterator, BreakClose>;

BreakPtr open_breaks(UBreakIteratorType type, const std::u16string& text) {
    UErrorCode err = U_ZERO_ERROR;
    // The iterator reads the caller's buffer rather than a copy, so `text` must stay alive and
    // unchanged as long as it. Callers declare their Units before the iterator, which is therefore
    // destroyed first.
    BreakPtr it(ubrk_open(type, "ar", text.data(), static_cast<int32_t>(text.size()), &err));
    if (U_FAILURE(err)) return nullptr;
    return it;
}

// A code point takes at most two UTF-16 units, so a text within this bound still has a unit count
// that fits int32_t.
constexpr std::size_t kMaxLen = INT32_MAX / 4;

}  // namespace

std::u32string to_u32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    // The loop has no step of its own: it relies on utext::next moving `i` forward.
    for (std::size_t i = 0; i < utf8.size();) out += utext::next(utf8, i);
    return out;
}

std::string to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char32_t c : text) utext::append(out, c);
    return out;
}

bool rtl_paragraph(std::u32string_view paragraph) {
    if (paragraph.size() > kMaxLen) return false;
    const Units u = units_of(paragraph);
    // A paragraph with no strong character is neutral to ICU, which counts as left to right here.
    return ubidi_getBaseDirection(u.text.data(), static_cast<int32_t>(u.text.size())) == UBIDI_RTL;
}

std::u32string shaped(std::u32string_view text) {
    if (text.size() > kMaxLen) return std::u32string(text);
    return from16(detail::shape16(units_of(text).text));
}

LineMap map_line(std::u32string_view line, bool rtl) {
    LineMap m;
    // Nothing to lay out, or too much for ICU: each character keeps its own index as its column.
    if (line.empty() || line.size() > kMaxLen) {
        m.shown = line;
        for (std::size_t i = 0; i < line.size(); ++i) m.column.push_back(i), m.first.push_back(i);
        m.rtl.assign(line.size(), false);
        return m;
    }
    const Units u = units_of(line);
    std::u16string shaped16 = detail::shape16(u.text);
    std::vector<std::size_t> source = shaped_sources(u.text, shaped16);
    // The joined forms cannot be traced to their letters, so the line is drawn unjoined and each
    // unit is its own source.
    if (source.empty()) {
        shaped16 = u.text;
        source.resize(shaped16.size());
        for (std::size_t j = 0; j < source.size(); ++j) source[j] = j;
    }
    const auto n = static_cast<int32_t>(shaped16.size());

    // Levels and the visual order of the shaped units; without ICU the
    // line stays in reading order, left to right.
    std::vector<UBiDiLevel> levels(shaped16.size(), 0);
    std::vector<int32_t> order(shaped16.size());
    for (int32_t v = 0; v < n; ++v) order[static_cast<std::size_t>(v)] = v;
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiClose> b(ubidi_openSized(n, 0, &err));
    // Each ICU step runs only while `err` is clean, so a failed open leaves the null handle unused
    // and the defaults above in place.
    if (U_SUCCESS(err)) ubidi_setPara(b.get(), shaped16.data(), n, rtl ? 1 : 0, nullptr, &err);
    if (U_SUCCESS(err)) {
        const UBiDiLevel* l = ubidi_getLevels(b.get(), &err);
        if (U_SUCCESS(err)) std::copy(l, l + n, levels.begin());
        // Indexed by screen position, giving the shaped unit drawn there. It is filled apart from
        // `order` so that a failure leaves the reading order whole.
        std::vector<int32_t> vmap(shaped16.size());
        ubidi_getVisualMap(b.get(), vmap.data(), &err);
        if (U_SUCCESS(err)) order = vmap;
    }

    // One column per code point drawn; the two halves of a surrogate pair
    // (in either order after reordering) make one column.
    std::vector<std::size_t> column_of_unit(shaped16.size());
    std::size_t last_cp = std::numeric_limits<std::size_t>::max();
    for (int32_t v : order) {
        const auto j = static_cast<std::size_t>(v);
        const std::size_t cp = u.cp[source[j]];
        // A pair stays adjacent after reordering, but its low half comes first in a right-to-left
        // run. Whichever half arrives first opens the column, and the glyph is taken from `line`,
        // not from the half.
        if (cp == last_cp && line[cp] > 0xFFFF) {
            column_of_unit[j] = m.shown.size() - 1;
            continue;
        }
        last_cp = cp;
        column_of_unit[j] = m.shown.size();
        char32_t glyph = line[cp] > 0xFFFF ? line[cp] : shaped16[j];
        // Odd levels run right to left, where "(" has to be drawn as ")".
        if (levels[j] & 1) glyph = static_cast<char32_t>(u_charMirror(static_cast<UChar32>(glyph)));
        m.shown += glyph;
    }

    // Each code point's column: the column of the shaped unit its first
    // unit became.
    std::vector<std::size_t> shaped_of_unit(u.text.size());
    // A shaped unit covers the source units up to where the next one starts, so with sources {0,
    // 2} over three units, units 0 and 1 both lead to shaped unit 0.
    for (std::size_t j = 0; j < source.size(); ++j) {
        const std::size_t end = j + 1 < source.size() ? source[j + 1] : u.text.size();
        for (std::size_t k = source[j]; k < end; ++k) shaped_of_unit[k] = j;
    }
    m.column.resize(line.size());
    m.rtl.resize(line.size());
    m.first.assign(m.shown.size(), std::numeric_limits<std::size_t>::max());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::size_t j = shaped_of_unit[u.unit[i]];
        m.column[i] = column_of_unit[j];
        m.rtl[i] = levels[j] & 1;
        // Characters sharing a column leave the lowest index in `first`. Lam, alef, beh in a
        // right-to-left paragraph gives column {1, 1, 0} and first {2, 0}.
        m.first[m.column[i]] = std::min(m.first[m.column[i]], i);
    }
    return m;
}

std::vector<std::size_t> break_points(std::u32string_view paragraph) {
    if (paragraph.empty()) return {0};
    const Units u = units_of(paragraph);
    BreakPtr it = paragraph.size() <= kMaxLen ? open_breaks(UBRK_LINE, u.text) : nullptr;
    if (!it) return {paragraph.size()};
    std::vector<std::size_t> out;
    // The search starts strictly after 0, so the start of the paragraph is not listed: "ab cd"
    // gives 3 and 5.
    for (int32_t b = ubrk_following(it.get(), 0); b != UBRK_DONE; b = ubrk_next(it.get()))
        out.push_back(cp_at(u, static_cast<std::size_t>(b)));
    // Callers can count on the last entry being the paragraph's length, whatever the iterator
    // returned.
    if (out.empty() || out.back() != paragraph.size()) out.push_back(paragraph.size());
    return out;
}

std::pair<std::size_t, std::size_t> word_at(std::u32string_view text, std::size_t pos) {
    if (text.empty()) return {0, 0};
    // A position at or past the end picks the last character's word.
    pos = std::min(pos, text.size() - 1);
    const Units u = units_of(text);
    BreakPtr it = text.size() <= kMaxLen ? open_breaks(UBRK_WORD, u.text) : nullptr;
    if (!it) return {pos, pos + 1};
    // The end is found first, as the boundary strictly after `pos`; the one before that end is
    // then the start, even when `pos` is itself a boundary. In "ab cd", position 1 gives [0, 2)
    // and position 2 gives the space, [2, 3).
    int32_t to = ubrk_following(it.get(), static_cast<int32_t>(u.unit[pos]));
    if (to == UBRK_DONE) to = static_cast<int32_t>(u.text.size());
    int32_t from = ubrk_preceding(it.get(), to);
    if (from == UBRK_DONE) from = 0;
    return {cp_at(u, static_cast<std::size_t>(from)), cp_at(u, static_cast<std::size_t>(to))};
}

std::vector<std::size_t> word_starts(std::u32string_view text) {
    std::vector<std::size_t> out;
    if (text.empty()) return out;
    const Units u = units_of(text);
    BreakPtr it = text.size() <= kMaxLen ? open_breaks(UBRK_WORD, u.text) : nullptr;
    if (!it) return out;
    // A boundary's rule status tells what the piece before it holds.
    int32_t from = ubrk_first(it.get());
    // `from` trails one boundary behind `to`, since the status describes the piece just passed.
    // "ab 3.14" has boundaries 2, 3 and 7; the space is dropped, leaving {0, 3}.
    for (int32_t to = ubrk_next(it.get()); to != UBRK_DONE; from = to, to = ubrk_next(it.get()))
        if (ubrk_getRuleStatus(it.get()) >= UBRK_WORD_NONE_LIMIT)
            out.push_back(cp_at(u, static_cast<std::size_t>(from)));
    return out;
}

}  // namespace bidi
