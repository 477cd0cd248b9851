// ScrollFrame: a frame whose content scrolls vertically in a canvas.
#include <charconv>

#include "blocks/helpers.h"

namespace helpers {
namespace {

// Wheel events reach every widget, so each frame's handler first checks
// that the pointer was over this frame: the widget that got the event must
// be the frame or lie inside it.
bool over(const tk::Widget& frame, const std::vector<std::string>& args) {
    return !args.empty() && frame.exists() && frame.contains(args[0]);
}

void scroll(const tk::Widget& canvas, long long units) {
    if (units != 0) canvas.call({"yview", "scroll", units, "units"});
}

}  // namespace

ScrollFrame::ScrollFrame(const tk::Widget& parent) {
    frame_ = tk::make(parent, "ttk::frame");
    canvas_ = tk::make(frame_, "canvas", {{"-highlightthickness", 0}, {"-bg", "#ffffff"}});
    auto sb = tk::make(frame_, "ttk::scrollbar",
                       {{"-orient", "vertical"}, {"-command", canvas_.path() + " yview"}});
    canvas_.configure({{"-yscrollcommand", sb.path() + " set"}});
    inner_ = tk::make(canvas_, "ttk::frame");
    win_ = canvas_
               .item(tk::Site::CanvasItem, "window", {"create", "window", 0, 0},
                     {{"-window", inner_.path()}, {"-anchor", "nw"}})
               .str();

    const tk::Widget canvas = canvas_;
    const std::string win = win_;
    tk::bind(inner_.path(), "<Configure>", {}, inner_, [canvas](const std::vector<std::string>&) {
        canvas.configure({{"-scrollregion", canvas.call({"bbox", "all"}).str()}});
    });
    // Only vertical scrolling exists: the content is always as wide as the
    // canvas.
    tk::bind(
        canvas_.path(), "<Configure>", {"%w"}, canvas_,
        [canvas, win](const std::vector<std::string>& a) {
            if (!a.empty())
                canvas.item(tk::Site::CanvasItem, win, {"itemconfigure", win}, {{"-width", a[0]}});
        });

    sb.pack({{"-side", "left"}, {"-fill", "y"}});
    canvas_.pack({{"-side", "left"}, {"-fill", "both"}, {"-expand", 1}});

    // The wheel handlers are application-wide and live as long as the
    // application (owned by the root); a frame that is gone is skipped.
    const tk::Widget frame = frame_;
    const tk::Widget root = tk::Widget::root();
    tk::bind("all", "<MouseWheel>", {"%W", "%D"}, root,
             [frame, canvas](const std::vector<std::string>& a) {
                 if (!over(frame, a) || a.size() < 2) return;
                 long long delta = 0;
                 const std::string& d = a[1];
                 if (std::from_chars(d.data(), d.data() + d.size(), delta).ec != std::errc())
                     return;
                 // One notch is 120; C++ division truncates toward zero, so
                 // finer steps of touch pads scroll nothing.
                 scroll(canvas, -(delta / 120));
             });
    // X11 delivers the wheel as buttons 4 (up) and 5 (down), one notch each.
    tk::bind("all", "<Button-4>", {"%W"}, root, [frame, canvas](const std::vector<std::string>& a) {
        if (over(frame, a)) scroll(canvas, -1);
    });
    tk::bind("all", "<Button-5>", {"%W"}, root, [frame, canvas](const std::vector<std::string>& a) {
        if (over(frame, a)) scroll(canvas, 1);
    });
}

}  // namespace helpers
