// One line of editable text as a left-to-right screen draws it, with the
// maps between its characters and the columns they are drawn in.
//
// Text here is in code points (std::u32string), the unit Tk's text
// widget counts its indices in. An editor keeps its text in reading
// (logical) order and shows `LineMap::shown`; the maps carry the caret,
// the selection and mouse hits between the two.
//
// Pure functions, no Tk; callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bidi {

std::u32string to_u32(std::string_view utf8);
std::string to_utf8(std::u32string_view text);

// True when the paragraph reads right to left (first strong character).
bool rtl_paragraph(std::u32string_view paragraph);

struct LineMap {
    // The line in display order: Arabic letters joined, runs reordered,
    // brackets mirrored in right-to-left runs. A lam-alef pair is one
    // column, so `shown` can be shorter than the line.
    std::u32string shown;
    // For each character of the line: the column its glyph is drawn in.
    std::vector<std::size_t> column;
    // For each column of `shown`: the first character it draws.
    std::vector<std::size_t> first;
    // For each character of the line: true when it runs right to left.
    std::vector<bool> rtl;
};

// The line (no "\n") laid out in a paragraph of direction `rtl`.
LineMap map_line(std::u32string_view line, bool rtl);

// The same joined forms `map_line` draws, still in reading order: what a
// piece of text measures on screen.
std::u32string shaped(std::u32string_view text);

// Where a line may be broken: every offset after which a new line may
// start, ascending, ending with the paragraph's length.
std::vector<std::size_t> break_points(std::u32string_view paragraph);

// The word (or run of spaces, or punctuation mark) around `pos`: [from, to).
std::pair<std::size_t, std::size_t> word_at(std::u32string_view text, std::size_t pos);

// Where the words of `text` begin, ascending: the starts of its runs of
// letters or digits (a number such as "3.14" is one word). Spaces and
// punctuation begin none.
std::vector<std::size_t> word_starts(std::u32string_view text);

}  // namespace bidi
