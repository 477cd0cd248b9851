// The one-line field every page uses: a ttk::entry bound to the program's
// variable, which shows Arabic joined and right to left while the user
// types, pastes and selects.
//
// The program's variable always holds the logical text (what was typed,
// in reading order): the page reads it, traces it and writes it as with
// any entry's -textvariable. Under X11, where Tk draws text unjoined and
// left to right, the entry itself shows a private display variable: the
// text shaped and reordered as one line (line_edit_logic.h), and every
// key, click, drag and clipboard event is handled on the logical text,
// then shown again; a write to the program's variable is shown at once.
// Copy gives the logical text and paste takes it; the X primary
// selection is not offered (it would hold the display form). Elsewhere
// (Tk shapes natively) it is the plain entry on the program's variable.
//
// Justification follows the direction: right for a right-to-left field,
// left otherwise, unless `opts` names -justify.
//
// UI thread only.
#pragma once

#include "blocks/helpers/line_edit_logic.h"
#include "tk/tk.h"

namespace helpers {

using line_edit::Direction;

// Makes the field, a ttk::entry, in `parent` on `var` with the entry's
// options `opts` (-width, -font, -state, -style, ...; no -textvariable).
// The caller packs it. The field's workings live as long as the widget;
// `var` may go first.
tk::Widget line_field(const tk::Widget& parent, const tk::Var& var, tk::Options opts = {},
                      Direction dir = Direction::Auto);

}  // namespace helpers
