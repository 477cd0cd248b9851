// The clipboard and the X selections, exact in both directions: whatever
// text goes on them comes back byte for byte, in this program and in any
// other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tk/widget.h"

namespace tk {

// The text on `selection` ("CLIPBOARD" or "PRIMARY") of the display of
// `w`, as plain UTF-8; nothing when the selection holds no text. A
// selection owned by another program is waited for (Tk's own time limit).
std::optional<std::string> selection_text(const Widget& w,
                                          std::string_view selection = "CLIPBOARD");

// Puts `text` on the clipboard of the display of `w`, replacing what was
// there.
void set_clipboard(const Widget& w, std::string_view text);

// Makes Tk's own paste and copy (entries, text widgets, dialogs) as exact
// as the two above; `init` calls it once.
void install_exact_clipboard();

}  // namespace tk
