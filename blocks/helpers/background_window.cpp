// The background copy's hidden main window and its popups.
#include <algorithm>
#include <climits>

#include "blocks/helpers/background.h"
#include "blocks/helpers/window_icon.h"
#include "look/theme.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "text/utf8_path.h"

namespace helpers {

// Prepares a hidden Tk root and shows messages as borderless popups above other windows. DPI
// awareness is set before Tk starts, and the root is withdrawn before theme and icon are applied.
// A toast is built and measured first, then placed by toast_position, and goes at a click or when
// its time is up.
tk::Widget background_root() {
    platform::dpi_aware();
    tk::init(utext::utf8_of(platform::executable_path()).c_str());
    auto root = tk::Widget::root();
    // Withdrawn before the first idle moment, so it is never seen.
    tk::call({"wm", "withdraw", root.path()});
    theme::style(root);
    set_window_icon(root);
    return root;
}

// Bottom right corner, 20 pixels from the side and 60 from the bottom: a 340 by 90 popup on a 1920
// by 1080 screen lands at 1560, 930.
Point toast_position(int screen_w, int screen_h, int w, int h) {
    return {screen_w - w - 20, screen_h - h - 60};
}

tk::Widget toast(const tk::Widget& root, std::string_view title, std::string_view msg, int seconds,
                 std::string_view color) {
    auto popup = tk::make(root, "toplevel", {{"-background", color}});
    // Takes the popup away from the window manager, which then neither frames nor places it; hence
    // the explicit geometry below.
    tk::call({"wm", "overrideredirect", popup.path(), 1});
    tk::call({"wm", "attributes", popup.path(), "-topmost", 1});

    tk::make(popup, "label",
             {{"-text", title},
              {"-background", color},
              {"-foreground", "white"},
              {"-font", "{Segoe UI Semibold} 12"},
              {"-justify", "right"}})
        .pack({{"-anchor", "e"}, {"-padx", 14}, {"-pady", "10 2"}});
    tk::make(popup, "label",
             {{"-text", msg},
              {"-background", color},
              {"-foreground", "#e5e7eb"},
              {"-font", "{Segoe UI} 10"},
              {"-justify", "right"},
              {"-wraplength", 320}})
        .pack({{"-anchor", "e"}, {"-padx", 14}, {"-pady", "0 12"}});

    // Lets Tk lay out the labels, since the requested size read next would otherwise not count
    // them yet.
    tk::call({"update", "idletasks"});
    auto size = [&](const char* what) {
        return static_cast<int>(tk::Cmd{"winfo", what, popup.path()}.run().integer());
    };
    Point at = toast_position(size("screenwidth"), size("screenheight"), size("reqwidth"),
                              size("reqheight"));
    tk::call(
        {"wm", "geometry", popup.path(), "+" + std::to_string(at.x) + "+" + std::to_string(at.y)});

    // The popup's own tag is in the bindings of its labels too, so one
    // binding closes it from anywhere on it.
    tk::bind(popup.path(), "<Button-1>", {}, popup, [popup](const std::vector<std::string>&) {
        if (popup.exists()) popup.destroy();
    });
    // Widened before multiplying, so 3,000,000 seconds becomes 3,000,000,000 and is capped at
    // INT_MAX instead of overflowing; a negative time becomes 0.
    long long ms = std::clamp<long long>(static_cast<long long>(seconds) * 1000, 0, INT_MAX);
    tk::after(popup, static_cast<int>(ms), [popup] { popup.destroy(); });

    platform::beep(platform::Beep::Default);
    return popup;
}

}  // namespace helpers
