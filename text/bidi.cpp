/*
 * Turns logical-order UTF-8 into text ready for a display that neither joins Arabic letters nor
 * reorders right-to-left runs. Text is converted to UTF-16, shaped, reordered with ICU and
 * converted back; shaping comes first because letter forms depend on logical neighbours. Wrapping
 * works on logical text and measures the shaped form, and each finished line is reordered
 * separately. When ICU reports an error the text comes back unreordered or unwrapped. Small
 * helpers add and strip the invisible isolate marks.
 */
#include "text/bidi.h"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <climits>
#include <memory>

#include "text/icu_text.h"

namespace bidi {
namespace {

using detail::BidiPtr;
using detail::for_each_line;
using detail::kMaxLen;
using detail::shape16;
using detail::to16;
using detail::to8;

// Covers right-to-left letters and the controls that open a right-to-left run. Arabic-Indic digits
// have a class of their own and do not count, so a line of digits alone is left as it is.
bool is_rtl_class(UChar32 c) {
    switch (u_charDirection(c)) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_RIGHT_TO_LEFT_ISOLATE:
            return true;
        default:
            return false;
    }
}

// One line of shaped text in display order, mirrored characters swapped
// inside right-to-left runs. A combining mark comes out just before its
// letter, as a right-to-left shaper lays glyphs out: Arabic fonts draw a
// zero-width mark over the glyph that follows it on the left-to-right pen.
std::u16string reorder16(const std::u16string& line, UBiDiLevel level) {
    if (line.empty()) return line;
    UErrorCode err = U_ZERO_ERROR;
    BidiPtr b(ubidi_openSized(static_cast<int32_t>(line.size()), 0, &err));
    if (U_FAILURE(err)) return line;
    // ICU keeps a pointer to the text instead of copying it, so line must outlive b. The level is
    // 0, 1 or UBIDI_DEFAULT_LTR, which takes the direction from the first strong character.
    ubidi_setPara(b.get(), line.data(), static_cast<int32_t>(line.size()), level, nullptr, &err);
    if (U_FAILURE(err)) return line;
    const uint16_t opts = UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS;
    std::u16string out(line.size(), u'\0');
    int32_t got =
        ubidi_writeReordered(b.get(), out.data(), static_cast<int32_t>(out.size()), opts, &err);
    if (U_FAILURE(err)) return line;
    // Removing the direction controls can leave fewer characters than went in.
    out.resize(static_cast<size_t>(got));
    return out;
}

// The gate for the display functions: text that fails it is returned unchanged, without any
// conversion.
bool usable(std::string_view s) { return s.size() <= kMaxLen && has_rtl(s); }

// u_isWhitespace leaves out the no-break space, so it is added here.
bool is_space16(char16_t c) { return u_isWhitespace(c) || c == u'\u00A0'; }

std::u16string_view trim_end(std::u16string_view s) {
    while (!s.empty() && is_space16(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

bool has_rtl(std::string_view utf8) {
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto n = static_cast<int64_t>(utf8.size());
    for (int64_t i = 0; i < n;) {
        UChar32 c;
        // Moves i past the character. Malformed bytes give a negative c and are skipped, so the
        // scan goes on behind them.
        U8_NEXT(p, i, n, c);
        if (c >= 0 && is_rtl_class(c)) return true;
    }
    return false;
}

bool rtl_paragraph(std::string_view utf8) {
    if (!usable(utf8)) return false;
    auto s = to16(utf8);
    // The first strong character decides, so a Latin word followed by Arabic gives false although
    // has_rtl is true.
    return ubidi_getBaseDirection(s.data(), static_cast<int32_t>(s.size())) == UBIDI_RTL;
}

std::string shaped(std::string_view logical_utf8) {
    if (!usable(logical_utf8)) return std::string(logical_utf8);
    return to8(shape16(to16(logical_utf8)));
}

std::string visual_line(std::string_view logical_line, bool rtl) {
    if (!usable(logical_line)) return std::string(logical_line);
    return to8(reorder16(shape16(to16(logical_line)), rtl ? 1 : 0));
}

// Each line finds its own direction; lines without right-to-left text and the original line
// endings are copied as they are.
std::string visual(std::string_view logical_utf8) {
    if (!usable(logical_utf8)) return std::string(logical_utf8);
    std::string out;
    out.reserve(logical_utf8.size() + 8);
    for_each_line(logical_utf8, [&](std::string_view line, std::string_view ending) {
        if (has_rtl(line))
            out += to8(reorder16(shape16(to16(line)), UBIDI_DEFAULT_LTR));
        else
            out += line;
        out += ending;
    });
    return out;
}

// Greedy line filling. The lines come back in logical order and unshaped, so the caller still has
// to shape and reorder them.
std::vector<std::string> wrap(std::string_view paragraph, double width,
                              const std::function<double(std::string_view)>& measure) {
    if (paragraph.size() > kMaxLen) return {std::string(paragraph)};
    const std::u16string text = to16(paragraph);
    // One empty line, not none, so a blank paragraph keeps its place.
    if (text.empty()) return {std::string()};
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* it =
        ubrk_open(UBRK_LINE, "ar", text.data(), static_cast<int32_t>(text.size()), &err);
    if (U_FAILURE(err)) return {std::string(paragraph)};
    std::unique_ptr<UBreakIterator, void (*)(UBreakIterator*)> guard(it, ubrk_close);

    const std::u16string_view all(text);
    // Measures the joined letter forms, whose widths differ from the separate letters, and ignores
    // spaces at the end of the line.
    auto fits = [&](size_t from, size_t to) {
        return measure(to8(shape16(std::u16string(trim_end(all.substr(from, to - from)))))) <=
               width;
    };
    std::vector<std::string> lines;
    size_t start = 0, accepted = 0;
    for (int32_t b = ubrk_following(it, 0); b != UBRK_DONE; b = ubrk_next(it)) {
        const auto end = static_cast<size_t>(b);
        // The first piece of a line is accepted unmeasured, so a word wider than the limit gets a
        // line of its own. With breaks at 4, 8 and 12 and room for two pieces, 4 and 8 are
        // accepted, 12 does not fit, 0 to 8 is stored, and the next line starts at 8 with 12
        // accepted.
        if (accepted == start || fits(start, end)) {
            accepted = end;
            continue;
        }
        lines.push_back(to8(trim_end(all.substr(start, accepted - start))));
        start = accepted;
        accepted = end;
    }
    // The loop stores a line only when the next piece fails to fit, so the last one is still
    // pending here.
    if (start < text.size()) lines.push_back(to8(all.substr(start)));
    return lines;
}

std::string detail::wrapped_lines(std::string_view logical, double width,
                                  const std::function<double(std::string_view)>& measure,
                                  const std::function<std::string(std::string_view, bool)>& show) {
    std::string out;
    bool first = true;
    for_each_line(logical, [&](std::string_view para, std::string_view) {
        // Taken from the whole paragraph before wrapping, so a continuation line that begins with
        // a Latin word keeps the paragraph's direction.
        const bool rtl = rtl_paragraph(para);
        for (const auto& line : wrap(para, width, measure)) {
            // A flag rather than a test for empty output, which would lose the newline after a
            // blank first line.
            if (!first) out += '\n';
            first = false;
            out += show(line, rtl);
        }
    });
    return out;
}

std::string visual_wrapped(std::string_view logical_utf8, double width,
                           const std::function<double(std::string_view)>& measure) {
    return detail::wrapped_lines(logical_utf8, width, measure, visual_line);
}

// The isolate takes its direction from its own first strong character; ltr() below forces left to
// right.
std::string isolate(std::string_view text) { return "\u2068" + std::string(text) + "\u2069"; }

std::string ltr(std::string_view text) { return "\u2066" + std::string(text) + "\u2069"; }

std::string without_isolates(std::string_view text) {
    // U+2066..U+2069 are E2 81 A6..A9 in UTF-8.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // char may be signed, and then a plain comparison with 0xE2 would never match.
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        if (i + 2 < text.size() && byte(i) == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) >= 0xA6 &&
            byte(i + 2) <= 0xA9) {
            // Together with the loop's own step this passes all three bytes of the mark.
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace bidi
