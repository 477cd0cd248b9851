/*
 * Keeps the text of a one-line field and works out what each key, click and edit does to it,
 * without touching a widget. Field holds the logical text with its caret and anchor in edit_ and
 * the drawn form in line_. The two must match, because steps and clicks look up positions of the
 * one in the column map of the other. So apply, set_text, undo and redo lay the line out again
 * when they change the text, while plain caret moves go through place. A caller acts on the field
 * first and then reads shown() to draw the result.
 */
#include "blocks/helpers/line_edit_logic.h"

#include <algorithm>

#include "text/bidi_line.h"

namespace helpers::line_edit {

namespace tv = text_view;

namespace {

bool separator(char32_t c) { return c == U'/' || c == U'\\'; }

// A strong left-to-right character that joins nothing: standing in for a
// path's separators while the line is laid out, it keeps each name
// between them a run of its own, in the path's left-to-right order.
constexpr char32_t STRONG_LTR = U'A';

}  // namespace

bool reads_rtl(std::u32string_view text, Direction dir) {
    switch (dir) {
        case Direction::Rtl:
            return true;
        case Direction::Ltr:
        case Direction::Path:
            return false;
        case Direction::Auto:
            break;
    }
    // A field with no strong character yet (empty, digits) reads as the
    // interface does: a strong right-to-left letter after the text
    // decides only then.
    std::u32string probe(text);
    // With the text "12" this letter is the first strong character, so the field reads right to
    // left; in "ab" the "a" comes first and has already decided for left to right.
    probe += U'\u05D0';
    return bidi::rtl_paragraph(probe);
}

tv::Line lay_out(std::u32string_view text, Direction dir) {
    tv::Line l;
    l.start = 0;
    l.end = text.size();
    l.rtl = reads_rtl(text, dir);
    l.ends_paragraph = true;
    if (dir != Direction::Path) {
        l.map = bidi::map_line(text, l.rtl);
        return l;
    }
    std::u32string stand_in(text);
    // One code point replaces one, so an index means the same character in stand_in as in text;
    // the loop below relies on that.
    for (char32_t& c : stand_in)
        if (separator(c)) c = STRONG_LTR;
    l.map = bidi::map_line(stand_in, false);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (separator(text[i])) l.map.shown[l.map.column[i]] = text[i];
    return l;
}

Text one_line(std::u32string_view s) {
    Text out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char32_t c = s[i];
        // Skips only the CR of a CR LF pair, so the pair leaves one space instead of two; a lone
        // CR becomes a space below.
        if (c == U'\r' && i + 1 < s.size() && s[i + 1] == U'\n') continue;
        out += (c == U'\n' || c == U'\r' || c == U'\t') ? U' ' : c;
    }
    return out;
}

tv::KeyAction key_action(std::string_view keysym, std::string_view chars, unsigned state,
                         int keycode, const platform::LetterKeys& keys) {
    constexpr unsigned CONTROL = 4;
    tv::KeyAction k = tv::key_action(keysym, chars, state, keycode, keys);
    // Field::key answers false to Pass and true to Ignore, so a Ctrl combination without a meaning
    // here stops at the field.
    if (k.act == tv::Act::Ignore && !(state & CONTROL)) k.act = tv::Act::Pass;
    return k;
}

Field::Field(Direction dir) : dir_(dir) { line_ = lay_out(edit_.text, dir_); }

void Field::set_text(Text text) {
    // Taken before the move below, which may leave `text` empty.
    const std::size_t n = text.size();
    edit_ = {std::move(text), n, n};
    history_.clear();
    column_hint_ = SIZE_MAX;
    line_ = lay_out(edit_.text, dir_);
}

// The history needs the old state beside the new one, so it records before edit_ is overwritten.
// The layout depends only on the text and the fixed dir_, so an unchanged text keeps its line.
void Field::apply(tv::Edit next, bool typing) {
    history_.record(edit_, next, typing);
    const bool changed = next.text != edit_.text;
    edit_ = std::move(next);
    column_hint_ = SIZE_MAX;
    if (changed) line_ = lay_out(edit_.text, dir_);
}

// Without `extend` the anchor follows the caret, which drops the selection. Leaving out `column`
// clears the hint of an earlier click.
void Field::place(std::size_t pos, bool extend, std::size_t column) {
    edit_.caret = std::min(pos, edit_.text.size());
    if (!extend) edit_.anchor = edit_.caret;
    column_hint_ = column;
}

std::size_t Field::step(std::size_t pos, bool forward) const {
    const std::size_t n = edit_.text.size();
    const auto& col = line_.map.column;
    // A gap inside a glyph (between lam and alef) is no stop.
    auto inside = [&](std::size_t p) { return p > 0 && p < n && col[p - 1] == col[p]; };
    if (forward) {
        if (pos >= n) return n;
        // With lam at 0 and alef at 1 sharing a column, a step from 0 reaches 1, finds both
        // columns equal and goes on to 2. The text's two ends count as stops, which also keeps the
        // lookups in range.
        do ++pos;
        while (inside(pos));
    } else {
        if (pos == 0) return 0;
        do --pos;
        while (inside(pos));
    }
    return pos;
}

bool Field::key(const tv::KeyAction& k, bool editable) {
    using tv::Act;
    // A read-only field still answers true, so the key is used up and does not reach the bindings
    // that follow.
    auto edit = [&](tv::Edit next, bool typing = false) {
        if (editable) apply(std::move(next), typing);
        return true;
    };
    switch (k.act) {
        case Act::Pass:
        case Act::Up:
        case Act::Down:
        case Act::PageUp:
        case Act::PageDown:
            return false;
        case Act::Ignore:
            return true;
        case Act::Insert:
            // Return and Tab belong to the window (its default button,
            // the next field).
            if (k.text == U"\n" || k.text == U"\t") return false;
            // Only a single code point is recorded as typing; longer insertions and the erasing
            // keys are not.
            return edit(tv::insert(edit_, one_line(k.text)), k.text.size() == 1);
        case Act::Backspace:
            return edit(tv::erase_back(edit_));
        case Act::Delete:
            return edit(tv::erase_forward(edit_));
        case Act::WordBackspace:
            return edit(tv::erase_word_back(edit_));
        case Act::WordDelete:
            return edit(tv::erase_word_forward(edit_));
        case Act::Left:
        case Act::Right: {
            // Left in a right-to-left field gives true == true, so forward; in a left-to-right
            // field it gives true == false, so back. A selection without `extend` collapses to its
            // edge on that side instead of stepping.
            const bool forward = (k.act == Act::Left) == rtl();
            if (edit_.has_selection() && !k.extend) {
                place(forward ? edit_.sel_to() : edit_.sel_from(), false);
            } else {
                place(step(edit_.caret, forward), k.extend);
            }
            return true;
        }
        case Act::WordLeft:
        case Act::WordRight: {
            const bool forward = (k.act == Act::WordLeft) == rtl();
            place(forward ? tv::word_after(edit_.text, edit_.caret)
                          : tv::word_before(edit_.text, edit_.caret),
                  k.extend);
            return true;
        }
        case Act::Home:
        case Act::TextStart:
            place(0, k.extend);
            return true;
        case Act::End:
        case Act::TextEnd:
            place(edit_.text.size(), k.extend);
            return true;
        case Act::SelectAll:
            select_all();
            return true;
        case Act::Undo:
            if (editable) undo();
            return true;
        case Act::Redo:
            if (editable) redo();
            return true;
    }
    return true;
}

void Field::type(std::u32string_view s) { apply(tv::insert(edit_, one_line(s))); }

bool Field::cut() {
    if (!edit_.has_selection()) return false;
    // Inserting nothing over the selection is what removes it.
    apply(tv::insert(edit_, {}));
    return true;
}

std::size_t Field::at_column(std::size_t column, bool right_half) const {
    const std::size_t cols = line_.map.shown.size();
    if (column >= cols) return tv::hit(line_, cols);
    return tv::edge(line_, column, right_half);
}

void Field::click(std::size_t column, bool right_half, bool extend) {
    const std::size_t cols = line_.map.shown.size();
    // The gap is remembered with the caret so that shown() can draw it where the click fell: the
    // right half of column 3 gives gap 4, the left half gap 3.
    const std::size_t gap = column >= cols ? cols : column + (right_half ? 1 : 0);
    place(at_column(column, right_half), extend, gap);
}

void Field::select_word(std::size_t column, bool right_half) {
    const auto [from, to] = bidi::word_at(edit_.text, at_column(column, right_half));
    select(from, to);
}

void Field::select(std::size_t from, std::size_t to) {
    to = std::min(to, edit_.text.size());
    // The anchor is set first because place with `extend` leaves it alone. In a text of 5,
    // select(2, 99) covers 2 to 5; a `from` beyond `to` gives an empty selection at `to`.
    edit_.anchor = std::min(from, to);
    place(to, true);
}

void Field::undo() {
    if (auto e = history_.undo(edit_)) {
        edit_ = std::move(*e);
        // The hint is a column of the line being replaced, so it must not outlive it.
        column_hint_ = SIZE_MAX;
        line_ = lay_out(edit_.text, dir_);
    }
}

void Field::redo() {
    if (auto e = history_.redo(edit_)) {
        edit_ = std::move(*e);
        column_hint_ = SIZE_MAX;
        line_ = lay_out(edit_.text, dir_);
    }
}

Shown Field::shown() const {
    Shown s;
    s.text = line_.map.shown;
    s.rtl = line_.rtl;
    const std::vector<tv::Line> lines{line_};
    s.caret = tv::tk_column(s.text, tv::drawn(lines, {edit_.caret, column_hint_}).column);
    const auto cols = tv::columns_of(line_, edit_.sel_from(), edit_.sel_to());
    // With no selected columns both ends stay 0, which means no selection. Ranges of columns 0 to
    // 2 and 5 to 7 become the one span 0 to 7.
    if (!cols.empty()) {
        s.sel_from = tv::tk_column(s.text, cols.front().first);
        s.sel_to = tv::tk_column(s.text, cols.back().second);
    }
    return s;
}

}  // namespace helpers::line_edit
