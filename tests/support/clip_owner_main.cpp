// Another X client that owns the CLIPBOARD selection with a text, as any
// desktop program does after Ctrl+C, for tests of programs that read it.
//
//   qrn_test_clipowner [--secret] [--delay TARGET=MS]... TEXT
//
// Offers TARGETS, UTF8_STRING, STRING and TEXT; with --secret also the
// target "x-kde-passwordManagerHint" with the value "secret", as password
// managers mark what they copy. --delay answers every request for TARGET
// only MS milliseconds after it came, while other requests are answered
// at once, as a busy owner does. Writes "ready" on its standard output
// once it owns the clipboard, and serves requests until another client
// takes the clipboard and no late answer is left, or until it is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Late {
    Clock::time_point due;
    XSelectionRequestEvent req;
};

}  // namespace

int main(int argc, char** argv) {
    bool secret = false;
    std::map<std::string, int> delays;
    int i = 1;
    for (; i < argc - 1; ++i) {
        std::string a = argv[i];
        if (a == "--secret") {
            secret = true;
        } else if (a == "--delay" && i + 1 < argc - 1) {
            std::string spec = argv[++i];
            auto eq = spec.find('=');
            if (eq == std::string::npos) return 2;
            delays[spec.substr(0, eq)] = std::stoi(spec.substr(eq + 1));
        } else {
            return 2;
        }
    }
    if (i != argc - 1) return 2;
    const std::string text = argv[argc - 1];
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    // A requestor may be gone by the time a late answer goes out.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    Atom targets = XInternAtom(d, "TARGETS", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom text_atom = XInternAtom(d, "TEXT", False);
    Atom hint = XInternAtom(d, "x-kde-passwordManagerHint", False);
    std::map<Atom, int> delay_of;
    for (const auto& [name, ms] : delays) delay_of[XInternAtom(d, name.c_str(), False)] = ms;
    // A server timestamp for the ownership, as ICCCM asks.
    XSelectInput(d, w, PropertyChangeMask);
    XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    do XNextEvent(d, &ev);
    while (ev.type != PropertyNotify);
    XSetSelectionOwner(d, clipboard, w, ev.xproperty.time);
    if (XGetSelectionOwner(d, clipboard) != w) return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    auto answer = [&](const XSelectionRequestEvent& req) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = req.requestor;
        reply.selection = req.selection;
        reply.target = req.target;
        reply.time = req.time;
        reply.property = req.property == None ? req.target : req.property;
        if (req.target == targets) {
            std::vector<Atom> offered{targets, utf8, XA_STRING, text_atom};
            if (secret) offered.push_back(hint);
            XChangeProperty(d, req.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered.data()),
                            static_cast<int>(offered.size()));
        } else if (req.target == utf8 || req.target == XA_STRING || req.target == text_atom) {
            XChangeProperty(d, req.requestor, reply.property,
                            req.target == XA_STRING ? XA_STRING : utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
        } else if (secret && req.target == hint) {
            // Qt's clipboard types the property with the target itself.
            XChangeProperty(d, req.requestor, reply.property, hint, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>("secret"), 6);
        } else {
            reply.property = None;
        }
        XSendEvent(d, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
    };

    std::deque<Late> late;
    bool owner = true;
    for (;;) {
        while (!late.empty() && late.front().due <= Clock::now()) {
            answer(late.front().req);
            late.pop_front();
        }
        if (!owner && late.empty()) return 0;
        if (!XPending(d)) {
            int wait = -1;
            if (!late.empty())
                wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            late.front().due - Clock::now())
                                            .count()) +
                       1;
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            ::poll(&p, 1, wait);
            continue;
        }
        XNextEvent(d, &ev);
        if (ev.type == SelectionClear) {
            owner = false;
            continue;
        }
        if (ev.type != SelectionRequest) continue;
        const XSelectionRequestEvent& req = ev.xselectionrequest;
        auto delay = delay_of.find(req.target);
        if (delay == delay_of.end()) {
            answer(req);
        } else {
            // Requests for one target keep their order.
            late.push_back({Clock::now() + std::chrono::milliseconds(delay->second), req});
        }
    }
}
