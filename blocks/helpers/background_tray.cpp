// The background copy's tray icon and the pause its menu controls.
#include "blocks/helpers/background_tray.h"

#include <exception>

#include "blocks/helpers/app_files.h"
#include "blocks/helpers/background.h"
#include "blocks/helpers/user_error.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/tray.h"
#include "text/utf8_path.h"
#include "tk/tk.h"

namespace helpers {

namespace {

// Puts up a tray icon with a menu and keeps the pause flag that paused() reports. The callbacks
// given to the icon hold the shared State weakly, so they do nothing once the BackgroundTray is
// gone. A wake from the icon's thread posts a pump to the Tk event loop. These values double as
// menu positions: set_label is called with PAUSE, so the items must be listed in this order.
enum Item : std::size_t { OPEN, PAUSE, QUIT };

}  // namespace

// Only the PAUSE text depends on `paused`; an index past PAUSE gives the quit text.
std::string tray_label(std::size_t item, std::string_view tool_name, bool paused) {
    switch (item) {
        case OPEN:
            return std::string(TRAY_OPEN) + std::string(tool_name);
        case PAUSE:
            return std::string(paused ? TRAY_RESUME : TRAY_PAUSE);
        default:
            return std::string(TRAY_QUIT);
    }
}

std::string_view tray_state(bool paused) { return paused ? TRAY_PAUSED : TRAY_RUNNING; }

void start_window_now() { platform::spawn_detached({utext::utf8_of(platform::executable_path())}); }

struct BackgroundTray::State {
    tk::Widget root;
    std::string name;
    bool paused = false;
    tk::Timer pause_end;
    std::unique_ptr<platform::TrayIcon> icon;

    // The menu calls this with the opposite of the current flag, the timer with false. `self` is
    // weak because the State owns the timer whose callback keeps it.
    void set_paused(bool p, const std::weak_ptr<State>& self) {
        paused = p;
        // Resuming early has to cancel the timer, or it would cut a later pause short: paused at
        // minute 0, resumed at 10 and paused again at 20, the old timer would end the pause at 60
        // instead of 80.
        if (p)
            pause_end = tk::Timer(tk::after(root, PAUSE_MS, [self] {
                if (auto s = self.lock()) s->set_paused(false, self);
            }));
        else
            pause_end.cancel();
        if (!icon) return;
        icon->set_label(PAUSE, tray_label(PAUSE, name, paused));
        icon->set_tooltip(tray_state(paused));
    }

    void open() {
        try {
            start_window_now();
        } catch (const std::exception& e) {
            toast(root, "✖ ماقدرتش أفتح " + name, user_error("", e), 8, "#991b1b");
        }
    }
};

BackgroundTray::BackgroundTray(const tk::Widget& root, std::string_view tool, std::string_view name)
    : s_(std::make_shared<State>()) {
    s_->root = root;
    s_->name = std::string(name);
    using Self = std::weak_ptr<State>;
    Self weak = s_;
    // Takes a plain function pointer, so the handlers below cannot capture anything and get the
    // State as an argument. The locked pointer keeps it alive until the handler returns.
    auto on = [weak](void (*fn)(State&, const Self&)) {
        return [weak, fn] {
            if (auto s = weak.lock()) fn(*s, weak);
        };
    };
    std::vector<platform::TrayItem> items{
        {tray_label(OPEN, name, false), on([](State& s, const Self&) { s.open(); })},
        {tray_label(PAUSE, name, false),
         on([](State& s, const Self& self) { s.set_paused(!s.paused, self); })},
        {tray_label(QUIT, name, false), on([](State& s, const Self&) {
             // The copy ends as when the session ends: its loop returns once
             // the hidden main window is gone, and the sign-in entry stays.
             tk::Widget r = s.root;
             // Posted, so the menu's callback returns before the root is destroyed. The widget is
             // copied because the State may be gone by then, and checked because the window may be
             // too.
             tk::post([r] {
                 if (r.exists()) r.destroy();
             });
         })},
    };
    platform::TrayLook look;
    look.id = std::string(tool);
    look.title = std::string(name);
    // Windows takes an icon file with its sizes; the Linux panels a PNG.
    look.icon = resource({tk::call({"tk", "windowingsystem"}) == "win32" ? "app.ico" : "app.png"});
    look.tooltip = std::string(tray_state(false));
    // The icon asks from its own thread; the clicks are then handled here.
    auto wake = [weak] {
        tk::post([weak] {
            if (auto s = weak.lock())
                if (s->icon) s->icon->pump();
        });
    };
    s_->icon = std::make_unique<platform::TrayIcon>(std::move(look), std::move(items),
                                                    on([](State& s, const Self&) { s.open(); }),
                                                    std::move(wake));
}

BackgroundTray::~BackgroundTray() = default;

bool BackgroundTray::paused() const { return s_->paused; }

bool BackgroundTray::shown() const { return s_->icon && s_->icon->available(); }

}  // namespace helpers
