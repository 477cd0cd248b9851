// Right-to-left lines for a screen that lays out each run of one font as a
// left-to-right paragraph of its own (Tk on Windows).
//
// Tk on Windows draws a line in runs of one font each (a character the
// widget's font lacks is drawn in another font), placing the runs left to
// right in string order, and the system lays out each run with a
// left-to-right paragraph direction: an Arabic line's closing punctuation
// lands at its right end, and a line that mixes fonts comes out in pieces.
// `prereordered_line` gives the string that such a screen draws as the line
// should look: the line's display order V (paragraph direction given,
// brackets mirrored), then each run of one font in V handed over already
// reordered as a left-to-right paragraph, which the system's own reordering
// (and mirroring) turns back into V. Where the system would not turn it
// back (a number next to Arabic takes the Arabic's side in a left-to-right
// paragraph), the run is split into pieces of one direction separated by
// left-to-right marks, which give every piece the surroundings it has when
// laid out alone, whether the font draws the mark or another font does.
//
// Arabic letters stay unshaped (the system joins them); isolates and the
// other bidi controls are left out. Pure functions over UTF-8, no Tk.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bidi {

// Which font a character is drawn in: equal numbers for the same font (the
// widget's own font for every character it has).
using FontOf = std::function<int(char32_t)>;

// One line (no "\n") in a paragraph of direction `rtl`, for such a screen.
// A line without a right-to-left character comes back unchanged.
std::string prereordered_line(std::string_view logical_line, bool rtl, const FontOf& font_of);

// `prereordered_line` in code points, with where each comes from:
// `from[i]` is the code point of the logical line that `text[i]` draws, or
// npos for a mark put in. A line without a right-to-left character comes
// back unchanged, each code point from itself.
struct Drawn {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::u32string text;
    std::vector<std::size_t> from;
};
Drawn prereordered_map(std::string_view logical_line, bool rtl, const FontOf& font_of);

// Every line of `logical` (split at "\n", "\r\n" kept) with its own
// direction from its first strong character.
std::string prereordered(std::string_view logical, const FontOf& font_of);

// `wrap` (text/bidi.h) every line of `logical`, then each broken line as
// `prereordered_line` gives it, in its paragraph's direction; lines joined
// by "\n". The first words stand on the first line.
std::string prereordered_wrapped(std::string_view logical, double width,
                                 const std::function<double(std::string_view)>& measure,
                                 const FontOf& font_of);

// What the screen shows for `drawn`, a line laid out run by run as above:
// each run of one font reordered as a left-to-right paragraph with
// brackets mirrored at odd levels, marks left out. The model the tests
// check `prereordered_line` against.
std::string drawn_ltr_runs(std::string_view drawn, const FontOf& font_of);

// The line in display order with paragraph direction `rtl` (brackets
// mirrored, bidi controls left out, letters unshaped): what the screen
// should show.
std::string display_order(std::string_view logical_line, bool rtl);

}  // namespace bidi
