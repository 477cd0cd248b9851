#include <X11/keysym.h>

#include "platform/keyboard.h"
#include "platform/linux/x11_display.h"

namespace platform {

// Tk on X11 reports X key codes. The keys marked V, C, X, A, Z, Y, O and S are those
// whose keyboard map carries the Latin letter in any group; with no Latin
// group at all, the codes of a standard PC keyboard (evdev) stand in.
LetterKeys letter_key_codes() {
    LetterKeys keys{55, 54, 53, 38, 52, 29, 32, 39};
    Display* d = x11::display();
    if (!d) return keys;
    auto code = [d](KeySym sym, int fallback) {
        KeyCode k = XKeysymToKeycode(d, sym);
        return k != 0 ? static_cast<int>(k) : fallback;
    };
    keys.v = code(XK_v, keys.v);
    keys.c = code(XK_c, keys.c);
    keys.x = code(XK_x, keys.x);
    keys.a = code(XK_a, keys.a);
    keys.z = code(XK_z, keys.z);
    keys.y = code(XK_y, keys.y);
    keys.o = code(XK_o, keys.o);
    keys.s = code(XK_s, keys.s);
    return keys;
}

}  // namespace platform
