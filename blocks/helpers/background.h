// Background mode: a tool's hidden second process (the background copy),
// started at sign-in or at once from the tool's page, one copy per job and
// user, with a hidden main window and small popups (toasts).
//
// A tool's `background` goes: if !single_instance(job) return; then
// background_root(), its own timer loop on that root, and tk::mainloop().
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/helpers/app_files.h"
#include "platform/os.h"
#include "tk/tk.h"

namespace helpers {

// Tools name themselves here by their class's own name (`product_id`).

// The name of the tool's sign-in entry: "Brixmont" and the class name.
// Inline: the Windows installer's generator, built for the build machine,
// names the entries its uninstaller removes with it.
inline std::string autostart_name(std::string_view tool) {
    return std::string(APP_DIR_NAME) + " " + std::string(tool);
}
// True when the tool's sign-in entry exists; false on any failure.
bool is_autostart(std::string_view tool);
// Adds (on) or removes (off) the tool's sign-in entry. Throws
// std::system_error when the entry cannot be written; removing never fails.
void set_autostart(std::string_view tool, bool on);

// The program command that starts this same program again: the
// executable's full path in double quotes.
std::string app_command();
// The command line of the tool's background copy: the program command,
// " --background " and the class name, as the sign-in entry holds it.
std::string background_command(std::string_view tool);
// The same as the arguments a process is started with.
std::vector<std::string> background_argv(std::string_view tool);
// Starts the tool's background copy now, without a shell and without a
// window; it is not waited for and outlives the page.
// Throws platform::ProcessError when it cannot be started.
void start_background_now(std::string_view tool);

inline constexpr std::string_view AUTOSTART_TEXT =
    platform::on_os("  شغّلها في الخلفية مع فتح الويندوز (حتى لو البرنامج مقفول)",
                    "  شغّلها في الخلفية مع تشغيل الجهاز (حتى لو البرنامج مقفول)");
inline constexpr std::string_view STARTED_TITLE = "▶ اشتغلت في الخلفية";
inline constexpr std::string_view STARTED_MESSAGE =
    "هتفضل شغّالة لحد ما تقفلها من هنا أو من أيقونتها جنب الساعة.";
inline constexpr int STARTED_SECONDS = 4;
// A check button (packed east, pady 4) showing and switching the tool's
// sign-in entry; ticking it also starts the background copy at once and
// says so in a short toast.
// Returns its variable ("1" or "0").
std::shared_ptr<tk::Var> autostart_box(const tk::Widget& parent, std::string_view tool,
                                       std::string_view text = AUTOSTART_TEXT);

// The background copy's main window: made DPI aware, styled, withdrawn so
// that it shows neither a window nor a taskbar button. Popups still show.
tk::Widget background_root();

// True when no other process of this user runs the job `name`; the job is
// then held until this process ends. A lock that cannot be made at all
// lets the copy run.
bool single_instance(std::string_view name);

// Where a toast of `w` x `h` goes on a `screen_w` x `screen_h` screen: 20
// pixels from the right edge and 60 above the bottom.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};
Point toast_position(int screen_w, int screen_h, int w, int h);

// A borderless, always-on-top popup at the bottom right of the screen with
// a title and a message; a click on it closes it, and so does the end of
// `seconds`. Plays the desktop's notification sound. Returns the popup.
tk::Widget toast(const tk::Widget& root, std::string_view title, std::string_view msg,
                 int seconds = 8, std::string_view color = "#1e3a8a");

}  // namespace helpers
