#include "text/ltr_runs.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "text/bidi.h"
#include "text/bidi_line.h"
#include "text/icu_text.h"

namespace bidi {
namespace {

using detail::BidiPtr;
using detail::for_each_line;
using detail::kMaxLen;

// Between two pieces of a line: the left-to-right mark where the font
// around it has it (the system then lays both out in one run, the mark
// giving each the left-to-right surroundings of a run alone, and draws
// nothing for it); elsewhere the zero-width space, which then is a run of
// its own, drawn as nothing, that ends the run before it. The mark itself
// drawn on its own shows a box in some fonts.
constexpr char32_t kLrm = U'\u200E';
constexpr char32_t kZwsp = U'\u200B';

char32_t mark_for(const FontOf& font_of, int font) {
    if (font_of(kLrm) == font) return kLrm;
    return font_of(kZwsp) != font ? kZwsp : kLrm;
}

// A character of a line being reordered, and the code point of the
// logical line it draws (npos for a mark put in).
struct Unit {
    char32_t c;
    std::size_t from;
};
using Units = std::vector<Unit>;

Units units_of(std::u32string_view text) {
    Units out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out.push_back({text[i], i});
    return out;
}

std::u32string chars_of(const Units& units) {
    std::u32string out;
    out.reserve(units.size());
    for (const Unit& u : units) out += u.c;
    return out;
}

bool is_control(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_BIDI_CONTROL);
}

// `units` laid out as one paragraph of `level`: display order, characters
// in right-to-left runs mirrored, bidi controls left out. `run_of` gets
// the run each result unit belongs to. At level 0 this is what the system
// makes of one run, and, applied to a run in display order, what it must
// be given.
Units reordered(const Units& units, UBiDiLevel level, std::vector<std::size_t>* run_of = nullptr) {
    std::u16string text;
    std::vector<std::size_t> unit_at;  // for each UTF-16 unit
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto c = static_cast<UChar32>(units[i].c);
        text += U16_LENGTH(c) == 1 ? std::u16string(1, static_cast<char16_t>(c))
                                   : std::u16string{U16_LEAD(c), U16_TRAIL(c)};
        unit_at.insert(unit_at.end(), static_cast<std::size_t>(U16_LENGTH(c)), i);
    }
    Units out;
    if (text.empty()) return out;
    UErrorCode err = U_ZERO_ERROR;
    BidiPtr b(ubidi_openSized(static_cast<int32_t>(text.size()), 0, &err));
    if (U_SUCCESS(err))
        ubidi_setPara(b.get(), text.data(), static_cast<int32_t>(text.size()), level, nullptr,
                      &err);
    const int32_t count = U_SUCCESS(err) ? ubidi_countRuns(b.get(), &err) : 0;
    if (U_FAILURE(err)) return units;
    for (int32_t r = 0; r < count; ++r) {
        int32_t start = 0, len = 0;
        const bool rtl = ubidi_getVisualRun(b.get(), r, &start, &len) == UBIDI_RTL;
        Units run;
        for (int32_t k = start; k < start + len; ++k) {
            const std::size_t i = unit_at[static_cast<std::size_t>(k)];
            if (run.empty() || unit_at[static_cast<std::size_t>(k - 1)] != i)
                run.push_back(units[i]);
        }
        if (rtl) {
            std::reverse(run.begin(), run.end());
            for (Unit& u : run)
                u.c = static_cast<char32_t>(u_charMirror(static_cast<UChar32>(u.c)));
        }
        for (const Unit& u : run) {
            if (is_control(u.c)) continue;
            out.push_back(u);
            if (run_of) run_of->push_back(static_cast<std::size_t>(r));
        }
    }
    return out;
}

Units ltr_reordered(const Units& units) { return reordered(units, 0); }

// True when the system, given `units` reordered as a left-to-right
// paragraph, shows `units` (a piece of a line in display order).
bool round_trips(const Units& units) {
    return chars_of(ltr_reordered(ltr_reordered(units))) == chars_of(units);
}

// Calls fn(from, to) for each stretch of `units` drawn in one font.
template <class Fn>
void for_each_font_run(const Units& units, const FontOf& font_of, Fn fn) {
    std::size_t from = 0;
    int font = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const int f = font_of(units[i].c);
        if (i > from && f != font) {
            fn(from, i);
            from = i;
        }
        font = f;
    }
    if (units.size() > from) fn(from, units.size());
}

Units slice(const Units& units, std::size_t from, std::size_t to) {
    return Units(units.begin() + static_cast<std::ptrdiff_t>(from),
                 units.begin() + static_cast<std::ptrdiff_t>(to));
}

void append(Units& out, const Units& more) { out.insert(out.end(), more.begin(), more.end()); }

}  // namespace

std::string display_order(std::string_view logical_line, bool rtl) {
    if (logical_line.size() > kMaxLen) return std::string(logical_line);
    return to_utf8(chars_of(reordered(units_of(to_u32(logical_line)), rtl ? 1 : 0)));
}

Drawn prereordered_map(std::string_view logical_line, bool rtl, const FontOf& font_of) {
    const std::u32string line = to_u32(logical_line);
    if (logical_line.size() > kMaxLen || !has_rtl(logical_line)) {
        Drawn same{line, {}};
        for (std::size_t i = 0; i < line.size(); ++i) same.from.push_back(i);
        return same;
    }
    std::vector<std::size_t> run_of;
    const Units shown = reordered(units_of(line), rtl ? 1 : 0, &run_of);
    Units out;
    for_each_font_run(shown, font_of, [&](std::size_t from, std::size_t to) {
        const Units part = slice(shown, from, to);
        if (round_trips(part)) return append(out, ltr_reordered(part));
        // Pieces of one direction, as many together as the system lays out
        // right; a mark between two groups makes each one laid out as if
        // it stood alone.
        const char32_t mark = mark_for(font_of, font_of(part.front().c));
        std::size_t group = from;
        for (std::size_t a = from; a < to;) {
            std::size_t b = a;
            while (b < to && run_of[b] == run_of[a]) ++b;
            if (a > group && !round_trips(slice(shown, group, b))) {
                append(out, ltr_reordered(slice(shown, group, a)));
                out.push_back({mark, Drawn::npos});
                group = a;
            }
            a = b;
        }
        append(out, ltr_reordered(slice(shown, group, to)));
    });
    Drawn d;
    for (const Unit& u : out) {
        d.text += u.c;
        d.from.push_back(u.from);
    }
    return d;
}

std::string prereordered_line(std::string_view logical_line, bool rtl, const FontOf& font_of) {
    if (logical_line.size() > kMaxLen || !has_rtl(logical_line)) return std::string(logical_line);
    return to_utf8(prereordered_map(logical_line, rtl, font_of).text);
}

std::string prereordered(std::string_view logical, const FontOf& font_of) {
    if (!has_rtl(logical)) return std::string(logical);
    std::string out;
    out.reserve(logical.size() + 8);
    for_each_line(logical, [&](std::string_view line, std::string_view ending) {
        out += prereordered_line(line, rtl_paragraph(line), font_of);
        out += ending;
    });
    return out;
}

std::string prereordered_wrapped(std::string_view logical, double width,
                                 const std::function<double(std::string_view)>& measure,
                                 const FontOf& font_of) {
    return detail::wrapped_lines(logical, width, measure, [&](std::string_view line, bool rtl) {
        return prereordered_line(line, rtl, font_of);
    });
}

std::string drawn_ltr_runs(std::string_view drawn, const FontOf& font_of) {
    if (drawn.size() > kMaxLen) return std::string(drawn);
    const Units units = units_of(to_u32(drawn));
    std::u32string out;
    for_each_font_run(units, font_of, [&](std::size_t from, std::size_t to) {
        out += chars_of(ltr_reordered(slice(units, from, to)));
    });
    std::erase(out, kZwsp);  // drawn as nothing, like the marks left out above
    return to_utf8(out);
}

}  // namespace bidi
