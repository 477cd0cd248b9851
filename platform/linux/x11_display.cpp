#include "platform/linux/x11_display.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace platform::x11 {
namespace {

struct Closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// One guarded run at a time, whichever thread and connection it is on:
// the error handler is the whole process's.
std::mutex g_guarding;
std::atomic<Display*> g_guarded{nullptr};
std::atomic<bool> g_failed{false};
std::atomic<XErrorHandler> g_previous{nullptr};  // set under g_guarding

int note_error(Display* d, XErrorEvent* e) {
    // Another connection's error (Tk's, on the UI thread, while a worker
    // runs guarded) goes where it would have gone without us.
    if (d != g_guarded.load()) {
        XErrorHandler previous = g_previous.load();
        return previous ? previous(d, e) : 0;
    }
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
    std::lock_guard<std::mutex> lock(g_guarding);
    XSync(d, False);
    g_failed = false;
    g_guarded = d;
    g_previous = XSetErrorHandler(note_error);
    fn(d, ctx);
    XSync(d, False);
    XSetErrorHandler(g_previous.load());
    g_guarded = nullptr;
    return !g_failed;
}

}  // namespace platform::x11
