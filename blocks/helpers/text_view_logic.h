// The editable text view's rules without any widget: how logical text is
// broken into screen lines, where the caret and the selection are drawn
// on those lines, what a click or an arrow key lands on, how edits change
// the text, undo and redo, and what each key does.
//
// Positions count code points of the logical text (what was typed, in
// reading order); a position is the gap before that character. Columns
// count the code points of a screen line as drawn, left to right.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "text/bidi_line.h"

namespace helpers::text_view {

using Text = std::u32string;

// ---- lines on screen ----

struct Line {
    std::size_t start = 0;  // its first character in the whole text
    std::size_t end = 0;    // one past its last character
    bool rtl = false;       // its paragraph reads right to left
    bool ends_paragraph = false;
    bidi::LineMap map;
};

// Width of a piece of logical text as drawn (joined forms).
using Measure = std::function<double(std::u32string_view piece)>;

// Each paragraph (split at "\n") broken at the places a line may break so
// that each line fits `width` where it can; a piece wider than `width` on
// its own stands alone. Spaces at a break end the earlier line. A width
// of 0 or less breaks only at "\n". There is always at least one line.
// Paragraphs laid out at one width, kept from one layout to the next so
// that an edit lays out only the paragraph it changed.
struct LayoutCache {
    double width = -1;
    std::unordered_map<std::u32string, std::vector<Line>> paragraphs;  // offsets from 0
};
std::vector<Line> layout(std::u32string_view text, double width, const Measure& measure,
                         LayoutCache* cache = nullptr);

// The line the caret at `pos` stands on. A position where a paragraph was
// broken belongs to the later line.
std::size_t line_of(const std::vector<Line>& lines, std::size_t pos);

// The column gap (0 .. shown length) where the caret at `pos` is drawn:
// beside the character before it, on that character's trailing side
// (its right in a left-to-right run, its left in a right-to-left one).
std::size_t caret_column(const Line& line, std::size_t pos);

// A caret drawn on a line: the logical position and the column gap it
// is drawn at. Where runs of both directions meet, one position can be
// drawn at two gaps, and one gap can stand for two positions.
struct Caret {
    std::size_t pos = 0;
    std::size_t column = 0;
    bool operator==(const Caret&) const = default;
};

// The position at the left (`right_edge` false) or right edge of column
// `glyph`'s glyph: before or after its characters, as its direction says.
std::size_t edge(const Line& line, std::size_t glyph, bool right_edge);

// Every caret the line offers, left to right on screen.
std::vector<Caret> stops(const Line& line);

// The position a caret at column gap `column` of `line` stands for.
std::size_t hit(const Line& line, std::size_t column);

// Tk 8.6 counts a character past U+FFFF as two (its UTF-16 halves): the
// Tk column of column `col` of `shown`, and back (a Tk column between the
// two halves lands before the character).
std::size_t tk_column(std::u32string_view shown, std::size_t col);
std::size_t from_tk_column(std::u32string_view shown, std::size_t tk_col);

// The column ranges [from, to) of `line` that draw characters [from, to).
std::vector<std::pair<std::size_t, std::size_t>> columns_of(const Line& line, std::size_t from,
                                                            std::size_t to);

// The caret `at` (on its line) drawn where it is, or at its usual gap
// when `at` is not one of its line's stops.
Caret drawn(const std::vector<Line>& lines, Caret at);

// One step left (`right` false) or right on screen from `at`; past a
// line's edge the caret goes on to the neighbouring line in reading
// order.
Caret move_visual(const std::vector<Line>& lines, std::size_t text_size, Caret at, bool right);
// Ctrl+Left and Ctrl+Right: the caret goes to the nearest word stop on
// screen to the left (`right` false) or right of where it is drawn. Word
// stops are the starts of words (spaces and punctuation are passed over)
// and both ends of each paragraph; a word's start is drawn at its
// reading-order edge, so in a right-to-left line Ctrl+Left reads on to
// the next word. Past a line's edge the caret goes to the first stop of
// the next line in reading order, or the last stop of the previous one,
// as `move_visual` does.
Caret move_word(const std::vector<Line>& lines, std::u32string_view text, Caret at, bool right);
// The word stops just before and just after `pos` in reading order
// (`pos` itself at the text's ends); a "\n" lies between the stops at the
// end of its paragraph and the start of the next.
std::size_t word_before(std::u32string_view text, std::size_t pos);
std::size_t word_after(std::u32string_view text, std::size_t pos);
// The logical start and end of the caret's line.
std::size_t line_home(const std::vector<Line>& lines, std::size_t pos);
std::size_t line_end(const std::vector<Line>& lines, std::size_t pos);

// ---- edits ----

struct Edit {
    Text text;
    std::size_t caret = 0;
    std::size_t anchor = 0;  // the selection runs between anchor and caret

    std::size_t sel_from() const { return std::min(caret, anchor); }
    std::size_t sel_to() const { return std::max(caret, anchor); }
    bool has_selection() const { return caret != anchor; }
    Text selected() const { return text.substr(sel_from(), sel_to() - sel_from()); }
};

// Replaces the selection (or inserts at the caret); the caret follows.
Edit insert(const Edit& e, std::u32string_view s);
// Backspace and Delete: the selection, else one character before or
// after the caret (a lam-alef ligature is two characters).
Edit erase_back(const Edit& e);
Edit erase_forward(const Edit& e);
// Ctrl+BackSpace and Ctrl+Delete: the selection, else the text from the
// word stop before the caret, or up to the one after it.
Edit erase_word_back(const Edit& e);
Edit erase_word_forward(const Edit& e);
// Pasted text with Windows and old Mac line ends made "\n".
Text clean_paste(std::u32string_view s);

// Undo and redo of whole edits; typing letter after letter is one step
// until a space or any other edit.
class History {
  public:
    // An edit took `before` to `after`.
    void record(const Edit& before, const Edit& after, bool typing);
    std::optional<Edit> undo(const Edit& now);
    std::optional<Edit> redo(const Edit& now);
    void clear();

  private:
    struct Change {
        std::size_t pos;
        Text removed, inserted;
        std::size_t caret_before, anchor_before;
    };
    std::vector<Change> undo_, redo_;
    bool typing_ = false;
};

// ---- keys ----

enum class Act {
    Ignore,  // the key does nothing here (and nothing else may edit)
    Pass,    // left to the bindings after ours
    Insert,
    Backspace,
    Delete,
    Left,
    Right,
    WordLeft,
    WordRight,
    WordBackspace,
    WordDelete,
    Up,
    Down,
    Home,
    End,
    TextStart,
    TextEnd,
    PageUp,
    PageDown,
    SelectAll,
    Undo,
    Redo,
};

struct KeyAction {
    Act act = Act::Ignore;
    bool extend = false;  // Shift: moves the caret, keeps the selection's anchor
    Text text;            // Insert
};

// A key event's %s and %k as numbers; 0 for what does not read as one.
struct KeyNumbers {
    unsigned state = 0;
    int code = 0;
};
KeyNumbers key_numbers(const std::string& state, const std::string& code);

// What a key press does: `keysym`, `chars` (UTF-8), `state` and `keycode`
// as Tk reports them (%K, %A, %s, %k). Ctrl with the keys marked V, C and
// X is passed on to the layout-independent clipboard keys, which turn it
// into <<Paste>>, <<Copy>> and <<Cut>>.
KeyAction key_action(std::string_view keysym, std::string_view chars, unsigned state, int keycode,
                     const platform::LetterKeys& keys);

}  // namespace helpers::text_view
