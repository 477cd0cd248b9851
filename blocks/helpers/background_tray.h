// A background copy seen and steered from the desktop's tray, and from its
// tool's page: the icon with its menu (open the tool, pause an hour or
// carry on, end the copy), and the page's line saying whether the copy runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tk/widget.h"

namespace helpers {

inline constexpr std::string_view TRAY_OPEN = "افتح ";  // and the tool's name
inline constexpr std::string_view TRAY_PAUSE = "وقّف ساعة";
inline constexpr std::string_view TRAY_RESUME = "كمّل";
inline constexpr std::string_view TRAY_QUIT = "اقفل التشغيل في الخلفية";
inline constexpr std::string_view TRAY_RUNNING = "شغّالة في الخلفية";
inline constexpr std::string_view TRAY_PAUSED = "واقفة ساعة، ومش هتنبّهك لحد ما تخلص أو تدوس «كمّل»";
// How long "pause" holds the copy's alerts.
inline constexpr int PAUSE_MS = 60 * 60 * 1000;

// The menu's labels in order (open, pause or resume, quit).
std::string tray_label(std::size_t item, std::string_view tool_name, bool paused);
// The state line under the tool's name in the icon's tooltip.
std::string_view tray_state(bool paused);

// The background copy's icon, shown while this lives where the desktop
// has a tray (nothing otherwise: the copy runs as without it). Made on the
// copy's root (background_root) before its event loop; `tool` is the class
// name, `name` the tool's Arabic name.
class BackgroundTray {
  public:
    BackgroundTray(const tk::Widget& root, std::string_view tool, std::string_view name);
    ~BackgroundTray();
    BackgroundTray(const BackgroundTray&) = delete;
    BackgroundTray& operator=(const BackgroundTray&) = delete;

    // True for an hour after "pause" was chosen, until "resume": the copy
    // skips its alerts meanwhile.
    bool paused() const;
    // True while a tray shows the icon.
    bool shown() const;

    struct State;

  private:
    std::shared_ptr<State> s_;
};

// Starts this program again with its window, without waiting for it.
// Throws platform::ProcessError when it cannot be started.
void start_window_now();

// True when the background copy holding the job `job` (the name its
// `single_instance` takes) runs now.
bool background_running(std::string_view job);
// Asks that copy to end as it does when the session ends; false when none runs.
bool stop_background(std::string_view job);

inline constexpr std::string_view STATE_RUNNING = "● النسخة اللي في الخلفية شغّالة دلوقتي";
inline constexpr std::string_view STATE_STOPPED = "○ مفيش نسخة شغّالة في الخلفية";
inline constexpr std::string_view STOP_TEXT = "اقفلها";
// How often the page looks again whether the copy runs.
inline constexpr int STATE_CHECK_MS = 2000;

// A row on the tool's page saying whether the background copy of `job`
// runs, with a button that ends it; it looks again every STATE_CHECK_MS
// while the page is open. Returns the row.
tk::Widget background_state(const tk::Widget& parent, std::string_view job);

}  // namespace helpers
