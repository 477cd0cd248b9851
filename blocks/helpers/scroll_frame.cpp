// ScrollFrame: a frame whose content scrolls vertically in a canvas.
#include <algorithm>
#include <charconv>
#include <string>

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

constexpr int LAYOUT_SETTLE_MS = 30;

int pixels(const tk::Widget& w, const char* what) {
    return static_cast<int>(tk::Cmd{"winfo", what, w.path()}.run().integer());
}

bool shown(const tk::Widget& w) { return tk::call({"winfo", "manager", w.path()}) == "pack"; }

// Shows the bar (at the left of `before`) or takes it away.
void show_bar(const tk::Widget& bar, const tk::Widget& before, bool show) {
    if (show == shown(bar)) return;
    if (show)
        bar.pack({{"-side", "left"}, {"-fill", "y"}, {"-before", before.path()}});
    else
        tk::call({"pack", "forget", bar.path()});
}

// Stretch: the content gets the visible height or its own, whichever is
// more; the bar shows when its own is more.
void stretch(const tk::Widget& canvas, const tk::Widget& inner, const std::string& win,
             const tk::Widget& bar) {
    if (!canvas.exists() || !inner.exists()) return;
    const int visible = pixels(canvas, "height");
    const int wanted = pixels(inner, "reqheight");
    canvas.item(tk::Site::CanvasItem, win, {"itemconfigure", win},
                {{"-height", std::max(visible, wanted)}});
    // The region at once, not at the content's next <Configure>: a view
    // scrolled below the new end comes back within it, and only a content
    // in view is laid out again by the canvas.
    canvas.configure({{"-scrollregion", canvas.call({"bbox", "all"}).str()}});
    show_bar(bar, canvas, wanted > visible);
}

}  // namespace

ScrollFrame::ScrollFrame(const tk::Widget& parent, Fit fit) {
    frame_ = tk::make(parent, "ttk::frame");
    tk::Options canvas_opts{{"-highlightthickness", 0}, {"-bg", "#ffffff"}};
    // A page asks for no room of its own: it takes what the window gives.
    if (fit == Fit::Stretch) canvas_opts.insert(canvas_opts.end(), {{"-width", 1}, {"-height", 1}});
    canvas_ = tk::make(frame_, "canvas", std::move(canvas_opts));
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

    if (fit == Fit::Content) sb.pack({{"-side", "left"}, {"-fill", "y"}});
    canvas_.pack({{"-side", "left"}, {"-fill", "both"}, {"-expand", 1}});
    if (fit == Fit::Stretch) {
        const tk::Widget inner = inner_;
        auto again = [canvas, inner, win, sb](const std::vector<std::string>&) {
            stretch(canvas, inner, win, sb);
        };
        tk::bind(canvas_.path(), "<Configure>", {}, canvas_, again);
        // The content's own height changes with what is inside it (a longer
        // result, a row shown); every such change moves or resizes some
        // widget inside, which is where it shows.
        const tk::Widget frame = frame_;
        auto inside = [frame, canvas, inner, win, sb](const std::vector<std::string>& a) {
            if (over(frame, a)) stretch(canvas, inner, win, sb);
        };
        tk::bind("all", "<Configure>", {"%W"}, frame_, inside);
        tk::bind("all", "<Map>", {"%W"}, frame_, inside);
        // A widget going away shortens the content only once Tk has laid
        // the rest out again, after this event.
        tk::bind("all", "<Destroy>", {"%W"}, frame_,
                 [frame, canvas, inner, win, sb](const std::vector<std::string>& a) {
                     if (!over(frame, a) || a[0] == frame.path()) return;
                     tk::after(frame, LAYOUT_SETTLE_MS,
                               [canvas, inner, win, sb] { stretch(canvas, inner, win, sb); });
                 });
    }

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

tk::Widget scroll_bar_when_long(const tk::Widget& scrolled) {
    auto bar = tk::make(scrolled.parent(), "ttk::scrollbar",
                        {{"-orient", "vertical"}, {"-command", scrolled.path() + " yview"}});
    // Hidden, the bar leaves its room empty: the widget keeps its width,
    // so the bar coming and going never lays a long text out again.
    auto room = tk::make(scrolled.parent(), "ttk::frame", {{"-width", pixels(bar, "reqwidth")}});
    room.pack({{"-side", "left"}, {"-fill", "y"}, {"-before", scrolled.path()}});
    const tk::Widget box = scrolled;
    scrolled.configure(
        {{"-yscrollcommand", tk::command(bar, [bar, room, box](const std::vector<std::string>& a) {
              if (a.size() < 2) return;
              bar.call({"set", a[0], a[1]});
              const bool show = std::stod(a[0]) > 0.0 || std::stod(a[1]) < 1.0;
              show_bar(bar, box, show);
              show_bar(room, box, !show);
          })}});
    return bar;
}

}  // namespace helpers
