// Copy, cut, paste and select-all by key code in every text field, and the
// right-click edit menu of the one-line fields.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "tk/widget.h"

namespace theme {

// Tk widget classes of the text fields that get the keys.
inline constexpr std::array<std::string_view, 6> TEXT_CLASSES = {
    "Entry", "TEntry", "TCombobox", "Spinbox", "TSpinbox", "Text",
};

// Key code to the virtual event Tk's own field bindings answer.
struct ClipKey {
    int code;
    std::string_view event;
};
std::array<ClipKey, 3> clip_table(const platform::LetterKeys& keys);

// What a Ctrl key press does in a text field.
struct CtrlAction {
    bool select_all = false;
    std::string_view event;  // a virtual event to generate, or empty
    bool handled() const { return select_all || !event.empty(); }
};
// `keysym` and `keycode` as Tk reports them (%K and %k). Latin letters are
// left to Tk's own bindings, which know them already.
CtrlAction _ctrl_action(const platform::LetterKeys& keys, std::string_view keysym, int keycode);

// The key handler; true when it handled the key (the event stops there).
bool _ctrl_key(std::string_view widget, std::string_view keysym, std::string_view keycode);

// Selects the whole content of a text field; a field that supports no
// selection is left alone.
void _select_all(std::string_view widget);

// The edit menu of a one-line field, popped up at screen position x, y.
void _entry_menu(std::string_view widget, std::string_view x, std::string_view y);

}  // namespace theme
