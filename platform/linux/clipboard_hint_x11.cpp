// On X11 the owner of the CLIPBOARD selection lists its targets; password
// managers (KeePassXC, KDE's Klipper convention) add the target
// "x-kde-passwordManagerHint" whose value is "secret". Both are asked with
// a window of our own on the platform layer's connection, never through
// Tk's, so Tk's selection state is not touched.
#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard_hint.h"
#include "platform/linux/x11_display.h"

namespace platform {
namespace {

constexpr int ANSWER_MS = 400;
constexpr const char* HINT_TARGET = "x-kde-passwordManagerHint";

// Our own hidden window that receives the owner's answers, made once.
Window reply_window(Display* d) {
    static Window w = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent,
                                    InputOnly, CopyFromParent, 0, nullptr);
    return w;
}

// The owner's answer for `target`, as the property's bytes and type; none
// when it refuses or does not answer within ANSWER_MS.
struct Answer {
    Atom type = None;
    int format = 0;
    std::string bytes;
};

std::optional<Answer> ask_owner(Display* d, Atom selection, Atom target) {
    Window w = reply_window(d);
    Atom prop = XInternAtom(d, "QRN_CLIPBOARD_HINT", False);
    XDeleteProperty(d, w, prop);
    XConvertSelection(d, selection, target, prop, w, CurrentTime);
    XFlush(d);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ANSWER_MS);
    XEvent ev;
    for (;;) {
        if (XCheckTypedWindowEvent(d, w, SelectionNotify, &ev)) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return std::nullopt;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
        // Reads what arrived into Xlib's queue without blocking.
        XEventsQueued(d, QueuedAfterReading);
    }
    if (ev.xselection.property == None) return std::nullopt;

    Answer a;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // 64 K longs are far more than any target list or hint needs.
    if (XGetWindowProperty(d, w, prop, 0, 65536, True, AnyPropertyType, &a.type, &a.format, &n,
                           &after, &data) != Success)
        return std::nullopt;
    if (data) {
        // Format 32 items are longs in memory, whatever their size on the wire.
        size_t item = a.format == 32 ? sizeof(long) : static_cast<size_t>(a.format / 8);
        a.bytes.assign(reinterpret_cast<const char*>(data), n * item);
        XFree(data);
    }
    return a;
}

bool offers(Display* d, Atom selection, Atom target) {
    auto a = ask_owner(d, selection, XInternAtom(d, "TARGETS", False));
    if (!a || a->format != 32) return false;
    std::vector<long> atoms(a->bytes.size() / sizeof(long));
    std::memcpy(atoms.data(), a->bytes.data(), atoms.size() * sizeof(long));
    for (long at : atoms)
        if (static_cast<Atom>(at) == target) return true;
    return false;
}

}  // namespace

bool clipboard_marked_secret() {
    Display* d = x11::display();
    if (!d) return false;
    bool secret = false;
    x11::guarded(d, [&](Display* dd) {
        Atom clipboard = XInternAtom(dd, "CLIPBOARD", False);
        if (XGetSelectionOwner(dd, clipboard) == None) return;
        Atom hint = XInternAtom(dd, HINT_TARGET, False);
        if (!offers(dd, clipboard, hint)) return;
        auto a = ask_owner(dd, clipboard, hint);
        if (!a || a->format != 8) return;
        std::string v = a->bytes;
        // Some owners end the value with a line end or a NUL.
        while (!v.empty() && (v.back() == '\0' || v.back() == '\n' || v.back() == '\r'))
            v.pop_back();
        secret = v == "secret";
    });
    return secret;
}

}  // namespace platform
