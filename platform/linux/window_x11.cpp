#include <X11/Xatom.h>

#include "platform/linux/x11_display.h"
#include "platform/window.h"

namespace platform {

// X11 title bars belong to the window manager; GTK-based ones (Mutter,
// Metacity, Xfwm) draw a dark frame for a client whose
// _GTK_THEME_VARIANT is "dark". The client window is the wrapper that Tk
// puts around a top-level window, the parent of the window's own id. No
// caption colour exists on X11, and the manager repaints by itself when
// the property changes.
namespace {

// The wrapper around Tk's window `w`: its parent, unless that is the root.
Window client_of(Display* d, Window w) {
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    return (parent != 0 && parent != root) ? parent : w;
}

}  // namespace

void dark_title_bar(std::uint64_t window_id, std::uint32_t caption, bool redraw) {
    (void)caption, (void)redraw;
    Display* d = x11::display();
    if (!d || window_id == 0) return;
    x11::guarded(d, [&](Display* dd) {
        Window client = client_of(dd, static_cast<Window>(window_id));
        if (client == 0) return;
        Atom variant = XInternAtom(dd, "_GTK_THEME_VARIANT", False);
        Atom utf8 = XInternAtom(dd, "UTF8_STRING", False);
        static const unsigned char dark[] = "dark";
        XChangeProperty(dd, client, variant, utf8, 8, PropModeReplace, dark, 4);
    });
}

std::uint64_t top_level_handle(std::uint64_t window_id) {
    Display* d = x11::display();
    if (!d || window_id == 0) return 0;
    Window client = 0;
    if (!x11::guarded(d,
                      [&](Display* dd) { client = client_of(dd, static_cast<Window>(window_id)); }))
        return 0;
    return client;
}

}  // namespace platform
