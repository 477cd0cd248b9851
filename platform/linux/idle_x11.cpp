// The user's idle time from the X server's screen-saver extension
// (MIT-SCREEN-SAVER), whose counter every key press and pointer move
// resets, and the full-screen check from the window manager's hints.
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>
#include <vector>

#include "platform/idle.h"
#include "platform/linux/lazy_lib.h"
#include "platform/linux/x11_display.h"

namespace platform::detail {

namespace {

// libXss is opened on first use: only the break reminder's background copy
// asks, and no window's first frame needs it.
#define XSS_FUNCTIONS(F) F(XScreenSaverQueryExtension) F(XScreenSaverQueryInfo)
QRN_LAZY_TABLE(Xss, XSS_FUNCTIONS);

const Xss* xss(Display* d) {
    static lazy_lib::Lazy<Xss> lib("libXss.so.1");
    // Whether the server has the extension never changes while the
    // connection lives: asked once.
    static const Xss* usable = [&]() -> const Xss* {
        try {
            const Xss& t = lib.get();
            int event_base = 0, error_base = 0;
            return t.XScreenSaverQueryExtension(d, &event_base, &error_base) ? &t : nullptr;
        } catch (const lazy_lib::LoadError&) {
            return nullptr;
        }
    }();
    return usable;
}

struct XFreeer {
    void operator()(void* p) const { XFree(p); }
};

// The 32-bit items of `w`'s property `name` (atoms, windows). Any type
// is taken: the hints are read, not checked, and some tools set them as
// plain numbers.
std::vector<unsigned long> property(Display* d, Window w, Atom name) {
    Atom got_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // 64 items: the longest of the lists read here (window states) is far
    // shorter in practice.
    if (XGetWindowProperty(d, w, name, 0, 64, False, AnyPropertyType, &got_type, &format, &count,
                           &after, &data) != Success)
        return {};
    std::unique_ptr<unsigned char, XFreeer> hold(data);
    if (!data || got_type == None || format != 32) return {};
    // Xlib hands 32-bit items to the client as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    return std::vector<unsigned long>(items, items + count);
}

struct Atoms {
    Atom active, state, fullscreen;
};

const Atoms& atoms(Display* d) {
    static const Atoms a = [d] {
        const char* names[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"};
        Atom got[3] = {};
        // One round trip for the three, and only once.
        XInternAtoms(d, const_cast<char**>(names), 3, False, got);
        return Atoms{got[0], got[1], got[2]};
    }();
    return a;
}

bool marked_fullscreen(Display* d, Window w, const Atoms& a) {
    for (unsigned long s : property(d, w, a.state))
        if (s == a.fullscreen) return true;
    return false;
}

// Without a window manager nobody keeps _NET_ACTIVE_WINDOW, and a client's
// full-screen wish is only a property that nobody acts on: what the user
// sees in front is the topmost mapped top-level window, full-screen when it
// covers the screen. Popups (override-redirect: menus, tooltips, our own
// toasts) sit above everything for a moment and are not what the user
// looks at.
bool top_window_covers_screen(Display* d) {
    Window root = DefaultRootWindow(d), parent = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return false;
    std::unique_ptr<Window, XFreeer> hold(kids);
    const int sw = DisplayWidth(d, DefaultScreen(d));
    const int sh = DisplayHeight(d, DefaultScreen(d));
    // Children come bottom to top.
    for (unsigned i = n; i-- > 0;) {
        XWindowAttributes at{};
        if (!XGetWindowAttributes(d, kids[i], &at)) continue;
        if (at.map_state != IsViewable || at.override_redirect || at.c_class == InputOnly)
            continue;
        return at.x <= 0 && at.y <= 0 && at.x + at.width >= sw && at.y + at.height >= sh;
    }
    return false;
}

}  // namespace

std::optional<std::chrono::milliseconds> system_idle_time() {
    Display* d = x11::display();
    if (!d) return std::nullopt;
    const Xss* x = xss(d);
    if (!x) return std::nullopt;
    XScreenSaverInfo info{};
    if (!x->XScreenSaverQueryInfo(d, DefaultRootWindow(d), &info)) return std::nullopt;
    return std::chrono::milliseconds(info.idle);
}

bool system_foreground_is_fullscreen() {
    Display* d = x11::display();
    if (!d) return false;
    const Atoms& a = atoms(d);
    bool full = false;
    // A window can go between two of these requests: its errors are caught.
    x11::guarded(d, [&](Display* dd) {
        auto active = property(dd, DefaultRootWindow(dd), a.active);
        if (!active.empty()) {
            // A window manager runs: its word on the active window counts.
            full = active[0] != None && marked_fullscreen(dd, active[0], a);
            return;
        }
        full = top_window_covers_screen(dd);
    });
    return full;
}

}  // namespace platform::detail
