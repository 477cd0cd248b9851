// Another X client that owns the CLIPBOARD selection with a text, as any
// desktop program does after Ctrl+C, for tests of programs that read it.
//
//   qrn_test_clipowner [--secret] TEXT
//
// Offers TARGETS, UTF8_STRING, STRING and TEXT; with --secret also the
// target "x-kde-passwordManagerHint" with the value "secret", as password
// managers mark what they copy. Writes "ready" on its standard output once
// it owns the clipboard, and serves requests until another client takes
// the clipboard or it is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    bool secret = argc > 2 && std::strcmp(argv[1], "--secret") == 0;
    if (argc < 2 + (secret ? 1 : 0)) return 2;
    const std::string text = argv[argc - 1];
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    Atom targets = XInternAtom(d, "TARGETS", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom text_atom = XInternAtom(d, "TEXT", False);
    Atom hint = XInternAtom(d, "x-kde-passwordManagerHint", False);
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

    for (;;) {
        XNextEvent(d, &ev);
        if (ev.type == SelectionClear) return 0;
        if (ev.type != SelectionRequest) continue;
        const XSelectionRequestEvent& req = ev.xselectionrequest;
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
    }
}
