// Looking at our windows from outside, as the X server and a window
// manager see them: xwininfo and xprop output, and Xlib for what no command
// line tool here does (a window's wrapper, the close request).
#pragma once

#include <X11/Xlib.h>

#include <cstdio>
#include <optional>
#include <regex>
#include <string>

namespace x11_probe {

// Output of a test helper command line.
inline std::string output_of(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The id of the top-level window with exactly this title, as
// `xwininfo -root -tree` lists it.
inline std::optional<unsigned long> find_window(const std::string& title) {
    const std::string tree = output_of("xwininfo -root -tree");
    const std::regex line(R"(^\s*(0x[0-9a-f]+) \"(.*)\": )", std::regex::multiline);
    for (std::sregex_iterator it(tree.begin(), tree.end(), line), end; it != end; ++it)
        if ((*it)[2] == title) return std::stoul((*it)[1], nullptr, 16);
    return std::nullopt;
}

// The X parent of a window: for a Tk toplevel (`winfo id`), the wrapper
// that carries the title, icon and protocols.
inline unsigned long parent_of(unsigned long id) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, id, &root, &parent, &kids, &n);
    if (kids) XFree(kids);
    XCloseDisplay(d);
    return parent;
}

// True when the window has the property, as xprop reports it.
inline bool has_property(unsigned long id, const std::string& prop) {
    return output_of("xprop -id " + std::to_string(id) + " " + prop).find(prop + "(") !=
           std::string::npos;
}

// What a window manager sends when the user clicks the close button.
inline bool send_close(unsigned long w) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
    XCloseDisplay(d);
    return true;
}

}  // namespace x11_probe
