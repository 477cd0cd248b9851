#include "platform/linux/x11_display.h"

#include <memory>

namespace platform::x11 {
namespace {

struct Closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

bool g_failed = false;

int note_error(Display*, XErrorEvent*) {
    g_failed = true;
    return 0;
}

}  // namespace

Display* display() {
    static std::unique_ptr<Display, Closer> d(XOpenDisplay(nullptr));
    return d.get();
}

bool run_guarded(Display* d, void (*fn)(Display*, void*), void* ctx) {
    // Xlib's default handler ends the process on any error, and the
    // handler is global: put ours in only around our own requests, and
    // sync so every error of ours arrives before Tk's handler is back.
    XSync(d, False);
    g_failed = false;
    auto* previous = XSetErrorHandler(note_error);
    fn(d, ctx);
    XSync(d, False);
    XSetErrorHandler(previous);
    return !g_failed;
}

}  // namespace platform::x11
