// An icon in the desktop's tray (the notification area) with a tooltip and
// a small menu: how a program without a window (a background copy) shows
// that it runs and lets the user steer it.
//
// Linux: a StatusNotifierItem on the session D-Bus, shown by whatever
// panel runs the org.kde.StatusNotifierWatcher (KDE, GNOME's AppIndicator
// extension, Xfce, Cinnamon, ...), its menu exported as com.canonical.dbusmenu.
// A panel that starts after the icon (a copy started at sign-in) still
// gets it. Windows: the notification-area icon of the shell.
//
// Everything the user does arrives through `pump`, which the owner calls
// on its UI thread whenever `wake` asks for it; `wake` itself may be called
// on any thread, and the callbacks run only inside `pump`.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TrayItem {
    std::string label;  // UTF-8
    std::function<void()> on_click;
};

struct TrayLook {
    std::string id;               // a stable ASCII name of the program
    std::string title;            // its name as the user knows it (UTF-8)
    std::filesystem::path icon;   // Linux: a PNG (its folder becomes the theme path); Windows: an .ico
    std::string tooltip;          // UTF-8
};

class TrayIcon {
  public:
    // `on_activate` is the icon's own click (double click on Windows);
    // `wake` asks the owner to call `pump` soon, from any thread. Never
    // throws for want of a tray: the icon is then simply not shown.
    TrayIcon(TrayLook look, std::vector<TrayItem> items, std::function<void()> on_activate,
             std::function<void()> wake);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // True while a tray shows the icon (on Linux: while a watcher is on the
    // bus and the icon was offered to it).
    bool available() const;
    // Handles what came in without waiting, then runs the callbacks of the
    // clicks among it. A callback may destroy this object.
    void pump();

    void set_tooltip(std::string_view text);
    // A menu item's new label; an index past the items does nothing.
    void set_label(std::size_t item, std::string_view label);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
