// On X11 the owner of the CLIPBOARD selection lists its targets; password
// managers (KeePassXC, KDE's Klipper convention) add the target
// "x-kde-passwordManagerHint" whose value is "secret". Both are asked with
// a window of our own on a connection kept for these checks alone, never
// through Tk's, so Tk's selection state is not touched and a check can
// wait on a worker thread while the window goes on.
//
// An owner may answer late, after we stopped waiting. Each check asks
// through a window made for it alone and destroyed after it, with a server
// timestamp and a property per target, and takes only the SelectionNotify
// that names all of these: a late answer to an earlier question can never
// pass for the answer to this one.
#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard_hint.h"
#include "platform/linux/x11_display.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int ANSWER_MS = 400;
constexpr const char* HINT_TARGET = "x-kde-passwordManagerHint";

struct Answer {
    bool refused = false;  // the owner answered with no property
    Atom type = None;
    int format = 0;
    std::string bytes;
};

// Waits until `pick` takes an event from the queue or `until` passes.
template <class Pick>
bool wait_event(Display* d, Clock::time_point until, XEvent& ev, Pick pick) {
    for (;;) {
        if (XCheckIfEvent(
                d, &ev,
                [](Display*, XEvent* e, XPointer p) -> Bool {
                    return (*reinterpret_cast<Pick*>(p))(*e) ? True : False;
                },
                reinterpret_cast<XPointer>(&pick)))
            return true;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
        // Reads what arrived into Xlib's queue without blocking.
        XEventsQueued(d, QueuedAfterReading);
    }
}

// One check's own window; gone, with every event queued for it, at the end.
class Asker {
  public:
    explicit Asker(Display* d) : d_(d) {
        XSetWindowAttributes a{};
        a.event_mask = PropertyChangeMask;
        w_ = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                           CopyFromParent, CWEventMask, &a);
    }
    ~Asker() {
        // Answers that came after we stopped waiting leave the queue with
        // the window; later ones fail at the owner, since it is gone.
        XDestroyWindow(d_, w_);
        XSync(d_, False);
        XEvent ev;
        while (XCheckTypedWindowEvent(d_, w_, SelectionNotify, &ev)) {
        }
        while (XCheckTypedWindowEvent(d_, w_, PropertyNotify, &ev)) {
        }
    }
    Asker(const Asker&) = delete;
    Asker& operator=(const Asker&) = delete;

    // A server timestamp, as ICCCM wants in a selection request: the time
    // of a zero-length change to a property of our window.
    bool stamp(Clock::time_point until) {
        Atom prop = XInternAtom(d_, "QRN_CLIP_STAMP", False);
        XChangeProperty(d_, w_, prop, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XFlush(d_);
        XEvent ev;
        const Window w = w_;
        if (!wait_event(d_, until, ev, [w, prop](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == w &&
                       e.xproperty.atom == prop;
            }))
            return false;
        time_ = ev.xproperty.time;
        return true;
    }

    // The owner's answer for `target`; none when it does not come in time.
    std::optional<Answer> ask(Atom selection, Atom target, const char* prop_name,
                              Clock::time_point until) {
        Atom prop = XInternAtom(d_, prop_name, False);
        XDeleteProperty(d_, w_, prop);
        XConvertSelection(d_, selection, target, prop, w_, time_);
        XFlush(d_);
        const Window w = w_;
        const Time t = time_;
        for (;;) {
            XEvent ev;
            // Every SelectionNotify for this window is taken; one that does
            // not answer this very request is dropped.
            if (!wait_event(d_, until, ev, [w](const XEvent& e) {
                    return e.type == SelectionNotify && e.xselection.requestor == w;
                }))
                return std::nullopt;
            const XSelectionEvent& s = ev.xselection;
            if (s.selection != selection || s.target != target || s.time != t ||
                (s.property != prop && s.property != None))
                continue;
            Answer a;
            if (s.property == None) {
                a.refused = true;
                return a;
            }
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            // 64 K longs are far more than any target list or hint needs.
            if (XGetWindowProperty(d_, w_, prop, 0, 65536, True, AnyPropertyType, &a.type,
                                   &a.format, &n, &after, &data) != Success)
                return std::nullopt;
            if (data) {
                // Format 32 items are longs in memory, whatever their size on the wire.
                size_t item = a.format == 32 ? sizeof(long) : static_cast<size_t>(a.format / 8);
                a.bytes.assign(reinterpret_cast<const char*>(data), n * item);
                XFree(data);
            }
            return a;
        }
    }

  private:
    Display* d_;
    Window w_ = None;
    Time time_ = CurrentTime;
};

bool lists(const Answer& a, Atom target) {
    if (a.refused || a.format != 32) return false;
    std::vector<long> atoms(a.bytes.size() / sizeof(long));
    std::memcpy(atoms.data(), a.bytes.data(), atoms.size() * sizeof(long));
    for (long at : atoms)
        if (static_cast<Atom>(at) == target) return true;
    return false;
}

ClipboardMark mark_of(Display* d, Atom clipboard) {
    Asker asker(d);
    auto until = [] { return Clock::now() + std::chrono::milliseconds(ANSWER_MS); };
    if (!asker.stamp(until())) return ClipboardMark::Unknown;
    auto targets =
        asker.ask(clipboard, XInternAtom(d, "TARGETS", False), "QRN_CLIP_TARGETS", until());
    if (!targets) return ClipboardMark::Unknown;
    Atom hint = XInternAtom(d, HINT_TARGET, False);
    // An owner that lists no targets at all marks nothing either.
    if (!lists(*targets, hint)) return ClipboardMark::Plain;
    auto a = asker.ask(clipboard, hint, "QRN_CLIP_HINT", until());
    // Offered but not given: what it would say is not known.
    if (!a || a->refused || a->format != 8) return ClipboardMark::Unknown;
    std::string v = a->bytes;
    // Some owners end the value with a line end or a NUL.
    while (!v.empty() && (v.back() == '\0' || v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v == "secret" ? ClipboardMark::Secret : ClipboardMark::Plain;
}

}  // namespace

namespace {

struct Closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// The checks' own connection, opened at the first check; one check or
// stamp at a time uses it.
std::mutex g_checking;

Display* checker() {
    static std::unique_ptr<Display, Closer> d(XOpenDisplay(nullptr));
    return d.get();
}

}  // namespace

ClipboardCheck clipboard_check() {
    std::lock_guard<std::mutex> lock(g_checking);
    Display* d = checker();
    if (!d) return {};
    ClipboardCheck c;
    const bool clean = x11::guarded(d, [&](Display* dd) {
        Atom clipboard = XInternAtom(dd, "CLIPBOARD", False);
        Window owner = XGetSelectionOwner(dd, clipboard);
        c.stamp = owner;
        if (owner != None) c.mark = mark_of(dd, clipboard);
    });
    // An X error on the way (the owner gone mid-question) leaves the
    // answer unsure.
    if (!clean && c.mark == ClipboardMark::Plain && c.stamp != None)
        c.mark = ClipboardMark::Unknown;
    return c;
}

std::uint64_t clipboard_stamp() {
    std::lock_guard<std::mutex> lock(g_checking);
    Display* d = checker();
    if (!d) return 0;
    return XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
}

}  // namespace platform
