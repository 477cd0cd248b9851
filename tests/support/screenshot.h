// The pixels of a window as the X server holds them, for tests that look
// at what the screen shows.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fstream>
#include <string>
#include <vector>

#include "tk/tk.h"

namespace testing_support {

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned long> px;
    unsigned long at(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)]; }
};

inline Shot grab(const std::string& path) {
    Shot s;
    const auto id = std::stoul(tk::call({"winfo", "id", path}), nullptr, 0);
    Display* d = XOpenDisplay(nullptr);
    if (!d) return s;
    XWindowAttributes a{};
    XGetWindowAttributes(d, id, &a);
    if (XImage* img = XGetImage(d, id, 0, 0, static_cast<unsigned>(a.width),
                                static_cast<unsigned>(a.height), AllPlanes, ZPixmap)) {
        s.width = a.width;
        s.height = a.height;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) s.px.push_back(XGetPixel(img, x, y));
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return s;
}

// Kept beside the tests for a look by eye.
inline void save_ppm(const Shot& s, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << s.width << " " << s.height << "\n255\n";
    for (unsigned long p : s.px)
        out.put(char((p >> 16) & 255)).put(char((p >> 8) & 255)).put(char(p & 255));
}

}  // namespace testing_support

// Xlib's macros clash with names in the test framework.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
