// The one-line field's rules without any widget: the field's text as one
// screen line of the text view (text_view_logic.h), where its caret and
// selection are drawn, and what each key and click does to it.
//
// The arrows move in reading order, as the text's own direction says
// (the common convention of bidi one-line fields): in a right-to-left
// field Left goes on to the next character and Right back to the one
// before, in a left-to-right field the other way round; Ctrl moves by
// words the same way. Home and End go to the text's start and end in
// reading order (its right and left edge in a right-to-left field). The
// caret never stands inside a lam-alef ligature: one step passes both of
// its characters, and Backspace and Delete take one character, as the
// text view does.
//
// Positions count code points of the logical text; columns count code
// points of the shown line, left to right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "blocks/helpers/text_view_logic.h"

namespace helpers::line_edit {

using text_view::Text;

// A field's direction: from its text's first strong character (right to
// left when it has none), always right to left, always left to right (a
// number), or a path: left to right, each folder or file name in its
// own order between the separators.
enum class Direction { Auto, Rtl, Ltr, Path };

// True when the field lays `text` out right to left.
bool reads_rtl(std::u32string_view text, Direction dir);

// `text` as the field draws it: one screen line.
text_view::Line lay_out(std::u32string_view text, Direction dir);

// Text pasted or typed into one line: each line break or tab a space.
Text one_line(std::u32string_view s);

// What a key press does in a one-line field: text_view::key_action, but a
// key that is no character and no edit without Ctrl (Escape, F1) goes on
// to the window's own bindings.
text_view::KeyAction key_action(std::string_view keysym, std::string_view chars, unsigned state,
                                int keycode, const platform::LetterKeys& keys);

// What the widget shows: the shown line, the caret's column gap, the
// selection's column range (from == to: none) as Tk counts columns
// (tk_column), and the line's direction. A selection whose characters
// stand apart on screen (runs of both directions) shows as the span
// from its leftmost to its rightmost glyph.
struct Shown {
    std::u32string text;
    std::size_t caret = 0;
    std::size_t sel_from = 0, sel_to = 0;
    bool rtl = false;
};

class Field {
  public:
    explicit Field(Direction dir = Direction::Auto);

    const text_view::Edit& edit() const { return edit_; }
    const Text& text() const { return edit_.text; }
    const text_view::Line& line() const { return line_; }
    bool rtl() const { return line_.rtl; }

    // Replaces the text (the program wrote it): caret at the end, no
    // selection, undo forgets.
    void set_text(Text text);

    // A key as text_view::key_action reads it. False when the field
    // leaves it to the bindings after its own (Return, Tab, Up, Down,
    // the clipboard keys, function keys). `editable` false keeps the text
    // as it is (a read-only field still moves and selects).
    bool key(const text_view::KeyAction& k, bool editable = true);

    // Types or pastes `s` at the caret, replacing the selection.
    void type(std::u32string_view s);
    // Removes the selection; true when there was one.
    bool cut();

    // The mouse at column `column` of the shown line, nearer its right
    // edge when `right_half`; `column` past the last glyph is the line's
    // far end. `extend` keeps the selection's anchor (Shift, dragging).
    void click(std::size_t column, bool right_half, bool extend);
    // Selects the word around the position `column` stands for.
    void select_word(std::size_t column, bool right_half);
    // Selects code points [from, to) (held to the text), caret at `to`.
    void select(std::size_t from, std::size_t to);
    void select_all() { select(0, edit_.text.size()); }

    void undo();
    void redo();

    Shown shown() const;

  private:
    void apply(text_view::Edit next, bool typing = false);
    void place(std::size_t pos, bool extend, std::size_t column = SIZE_MAX);
    // The caret stop one step from `pos` in reading order.
    std::size_t step(std::size_t pos, bool forward) const;
    std::size_t at_column(std::size_t column, bool right_half) const;

    Direction dir_;
    text_view::Edit edit_;
    text_view::History history_;
    text_view::Line line_;
    std::size_t column_hint_ = SIZE_MAX;  // where a click put the caret
};

}  // namespace helpers::line_edit
