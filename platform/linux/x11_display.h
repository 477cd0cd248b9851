// The X11 connection that the platform layer's own requests use (Tk keeps
// its own). Opened on first use from $DISPLAY, closed at exit.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// Null when there is no display.
Display* display();

// Runs `fn` with X protocol errors caught instead of ending the process,
// and waits for the server to handle every request; true when none failed.
template <class Fn>
bool guarded(Display* d, Fn&& fn);

// Implementation detail of `guarded`.
bool run_guarded(Display* d, void (*fn)(Display*, void*), void* ctx);

template <class Fn>
bool guarded(Display* d, Fn&& fn) {
    return run_guarded(
        d, [](Display* dd, void* c) { (*static_cast<Fn*>(c))(dd); }, static_cast<void*>(&fn));
}

}  // namespace platform::x11
