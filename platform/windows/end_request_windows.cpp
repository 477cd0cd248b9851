// A console's Ctrl+C, Ctrl+Break, close, log-off and shut-down events
// arrive on a thread the system starts for them. A program without a
// console gets none of these: its windows hear of log-off and shut-down
// from the window system instead, which Tk hands to the main window's
// WM_SAVE_YOURSELF protocol (the launcher closes the window there).
#include <windows.h>

#include <system_error>

#include "platform/end_request.h"

namespace platform {

namespace {

// The system ends the process once the handler of a close, log-off or
// shut-down event returns (or after its own limit of a few seconds); the
// handler waits this long for the program to end by itself first.
constexpr DWORD END_WAIT_MS = 10000;

BOOL WINAPI on_event(DWORD kind) {
    detail::notify_end_request();
    if (kind == CTRL_CLOSE_EVENT || kind == CTRL_LOGOFF_EVENT || kind == CTRL_SHUTDOWN_EVENT)
        Sleep(END_WAIT_MS);
    return TRUE;
}

bool g_installed = false;

}  // namespace

void catch_end_requests(std::function<void()> notify) {
    detail::set_end_notifier(std::move(notify));
    if (g_installed) return;
    if (!SetConsoleCtrlHandler(on_event, TRUE))
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    g_installed = true;
}

}  // namespace platform
