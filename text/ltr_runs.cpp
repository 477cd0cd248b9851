#include "text/ltr_runs.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "text/bidi.h"
#include "text/icu_text.h"

namespace bidi {
namespace {

using detail::BidiPtr;
using detail::for_each_line;
using detail::kMaxLen;
using detail::to16;
using detail::to8;

// Between two pieces of a line: the left-to-right mark where the font
// around it has it (the system then lays both out in one run, the mark
// giving each the left-to-right surroundings of a run alone, and draws
// nothing for it); elsewhere the zero-width space, which then is a run of
// its own, drawn as nothing, that ends the run before it. The mark itself
// drawn on its own shows a box in some fonts.
constexpr char16_t kLrm = u'\u200E';
constexpr char16_t kZwsp = u'\u200B';

char16_t mark_for(const FontOf& font_of, int font) {
    if (font_of(kLrm) == font) return kLrm;
    return font_of(kZwsp) != font ? kZwsp : kLrm;
}

char32_t first_char(const std::u16string& s) {
    UChar32 c;
    U16_GET(s.data(), 0, 0, static_cast<int32_t>(s.size()), c);
    return static_cast<char32_t>(c);
}
BidiPtr paragraph(const std::u16string& s, UBiDiLevel level) {
    UErrorCode err = U_ZERO_ERROR;
    BidiPtr b(ubidi_openSized(static_cast<int32_t>(s.size()), 0, &err));
    if (U_FAILURE(err)) return nullptr;
    ubidi_setPara(b.get(), s.data(), static_cast<int32_t>(s.size()), level, nullptr, &err);
    return U_SUCCESS(err) ? std::move(b) : nullptr;
}

// `s` laid out as a left-to-right paragraph: display order, characters
// at odd levels mirrored, bidi controls left out. What the system makes of
// one run (and, applied to a run in display order, what it must be given).
std::u16string ltr_reordered(const std::u16string& s) {
    if (s.empty()) return s;
    BidiPtr b = paragraph(s, 0);
    if (!b) return s;
    UErrorCode err = U_ZERO_ERROR;
    std::u16string out(s.size(), u'\0');
    const int32_t got = ubidi_writeReordered(b.get(), out.data(), static_cast<int32_t>(out.size()),
                                             UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &err);
    if (U_FAILURE(err)) return s;
    out.resize(static_cast<size_t>(got));
    return out;
}

// True when the system, given `s` reordered as a left-to-right paragraph,
// shows `s` (a piece of a line in display order).
bool round_trips(const std::u16string& s) { return ltr_reordered(ltr_reordered(s)) == s; }

bool is_control(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL); }

// The line in display order, as runs of one direction, left to right;
// right-to-left runs mirrored, bidi controls left out.
struct Run {
    std::u16string text;
    bool rtl = false;
};

std::vector<Run> visual_runs(const std::u16string& line, bool rtl) {
    std::vector<Run> runs;
    BidiPtr b = paragraph(line, rtl ? 1 : 0);
    if (!b) return {{line, false}};
    UErrorCode err = U_ZERO_ERROR;
    const int32_t count = ubidi_countRuns(b.get(), &err);
    if (U_FAILURE(err)) return {{line, false}};
    for (int32_t i = 0; i < count; ++i) {
        int32_t start = 0, len = 0;
        const UBiDiDirection dir = ubidi_getVisualRun(b.get(), i, &start, &len);
        Run run;
        run.rtl = dir == UBIDI_RTL;
        if (run.rtl) {
            run.text.resize(static_cast<size_t>(len));
            err = U_ZERO_ERROR;
            const int32_t got =
                ubidi_writeReverse(line.data() + start, len, run.text.data(), len,
                                   UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &err);
            run.text.resize(U_SUCCESS(err) ? static_cast<size_t>(got) : 0);
        } else {
            for (int32_t k = start; k < start + len;) {
                const int32_t at = k;
                UChar32 c;
                U16_NEXT(line.data(), k, start + len, c);
                if (!is_control(c)) run.text.append(line, static_cast<size_t>(at), k - at);
            }
        }
        if (!run.text.empty()) runs.push_back(std::move(run));
    }
    return runs;
}

// Calls fn(from, to) for each stretch of `s` drawn in one font.
template <class Fn>
void for_each_font_run(const std::u16string& s, const FontOf& font_of, Fn fn) {
    const auto n = static_cast<int32_t>(s.size());
    int32_t from = 0;
    int font = 0;
    for (int32_t i = 0; i < n;) {
        const int32_t at = i;
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        const int f = font_of(static_cast<char32_t>(c));
        if (at > from && f != font) {
            fn(static_cast<size_t>(from), static_cast<size_t>(at));
            from = at;
        }
        font = f;
    }
    if (n > from) fn(static_cast<size_t>(from), static_cast<size_t>(n));
}

}  // namespace

std::string display_order(std::string_view logical_line, bool rtl) {
    if (logical_line.size() > kMaxLen) return std::string(logical_line);
    std::u16string out;
    for (const Run& r : visual_runs(to16(logical_line), rtl)) out += r.text;
    return to8(out);
}

std::string prereordered_line(std::string_view logical_line, bool rtl, const FontOf& font_of) {
    if (logical_line.size() > kMaxLen || !has_rtl(logical_line)) return std::string(logical_line);
    const auto runs = visual_runs(to16(logical_line), rtl);
    std::u16string shown;  // display order, with the run each unit belongs to
    std::vector<size_t> run_of;
    for (size_t i = 0; i < runs.size(); ++i) {
        shown += runs[i].text;
        run_of.insert(run_of.end(), runs[i].text.size(), i);
    }
    std::u16string out;
    for_each_font_run(shown, font_of, [&](size_t from, size_t to) {
        const std::u16string part = shown.substr(from, to - from);
        if (round_trips(part)) {
            out += ltr_reordered(part);
            return;
        }
        // Pieces of one direction, as many together as the system lays out
        // right; a mark between two groups makes each one laid out as if
        // it stood alone.
        const char16_t mark = mark_for(font_of, font_of(first_char(part)));
        size_t group = from;
        for (size_t a = from; a < to;) {
            size_t b = a;
            while (b < to && run_of[b] == run_of[a]) ++b;
            if (a > group && !round_trips(shown.substr(group, b - group))) {
                out += ltr_reordered(shown.substr(group, a - group));
                out += mark;
                group = a;
            }
            a = b;
        }
        out += ltr_reordered(shown.substr(group, to - group));
    });
    return to8(out);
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
    const std::u16string s = to16(drawn);
    std::u16string out;
    for_each_font_run(s, font_of, [&](size_t from, size_t to) {
        out += ltr_reordered(s.substr(from, to - from));
    });
    std::erase(out, kZwsp);  // drawn as nothing, like the marks left out above
    return to8(out);
}

}  // namespace bidi
