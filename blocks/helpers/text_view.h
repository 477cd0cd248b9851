// An editable multi-line text box that shows Arabic joined and right to
// left while the user types, and can mark one range (the word being
// spoken).
//
// Under X11, Tk's text widget draws text unjoined and left to right, so
// there the box is a Tk text widget that only shows: it holds the logical
// text broken into screen lines, each line shaped and in display order,
// and every key, click, drag and clipboard event is handled here on the
// logical text, then shown again. Copy gives the logical text and paste
// takes it. Elsewhere (Tk shapes natively) it is a plain Tk text widget
// and everything goes straight to it; on Windows, where Tk lays out each
// run of one font left to right, a text the program sets shows
// pre-reordered (tk::display_lines) until the box is used (focus,
// typing, `insert`, `select`), then the text itself; `highlight` marks
// the characters where the copy draws them. The choice is made at run
// time.
//
// UI thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "tk/tk.h"

namespace helpers {

class TextView {
  public:
    // Makes the Tk text widget in `parent` with `opts` (-height, -font,
    // -wrap, -relief, ...); the caller packs `widget()`.
    TextView(const tk::Widget& parent, tk::Options opts);

    const tk::Widget& widget() const;
    // True when the box shows a display copy (X11).
    bool visual() const;

    // The logical text, without the newline Tk keeps at the end.
    std::string text() const;
    // Replaces everything; the caret goes to the start and undo forgets.
    void set_text(std::string_view logical);
    // Types `s` at the caret as the user would (replacing the selection).
    void insert(std::string_view s);

    // The caret and the selection's other end, in code points of `text()`.
    std::size_t caret() const;
    std::pair<std::size_t, std::size_t> selection() const;  // [from, to)
    // Selects code points [from, to) (held to the text), the caret at `to`.
    void select(std::size_t from, std::size_t to);

    // Marks code points [from, to) of `text()` with the highlight tag and
    // scrolls it into view; the caret, the selection and the text stay.
    void highlight(std::size_t from, std::size_t to);
    void clear_highlight();
    // The look of the highlight tag (-background, -foreground, ...).
    void configure_highlight(tk::Options opts);
    // The tag's name, and the code point range it marks (empty when none).
    static constexpr const char* HIGHLIGHT_TAG = "spoken";
    std::pair<std::size_t, std::size_t> highlighted() const;

    // Grows with every change of the text (typing, pasting, undo,
    // set_text): offsets taken before a change may no longer fit after it.
    std::size_t revision() const;

    struct State;

  private:
    std::shared_ptr<State> s_;
};

}  // namespace helpers
