// The user's idle time from the system's last-input stamp, and the
// full-screen check from the shell's notification state or, failing that,
// the foreground window's rectangle against its monitor's.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "platform/idle.h"

namespace platform::detail {

namespace {

// The desktop itself covers its monitor but is nothing the user watches.
bool is_desktop(HWND w) {
    if (w == GetShellWindow() || w == GetDesktopWindow()) return true;
    wchar_t cls[32] = {};
    GetClassNameW(w, cls, 32);
    return lstrcmpW(cls, L"Progman") == 0 || lstrcmpW(cls, L"WorkerW") == 0;
}

bool foreground_covers_monitor() {
    HWND w = GetForegroundWindow();
    if (!w || is_desktop(w) || !IsWindowVisible(w) || IsIconic(w)) return false;
    // A maximised window with a title bar covers the monitor too when the
    // taskbar hides itself; full-screen windows have no title bar.
    if ((GetWindowLongW(w, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) return false;
    RECT r{};
    if (!GetWindowRect(w, &r)) return false;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi)) return false;
    const RECT& m = mi.rcMonitor;
    return r.left <= m.left && r.top <= m.top && r.right >= m.right && r.bottom >= m.bottom;
}

}  // namespace

std::optional<std::chrono::milliseconds> system_idle_time() {
    LASTINPUTINFO last{};
    last.cbSize = sizeof last;
    if (!GetLastInputInfo(&last)) return std::nullopt;
    // The stamp is the low 32 bits of the tick count; the difference in
    // 32-bit arithmetic stays right across the wrap every 49.7 days.
    const DWORD now = static_cast<DWORD>(GetTickCount64());
    return std::chrono::milliseconds(static_cast<DWORD>(now - last.dwTime));
}

bool system_foreground_is_fullscreen() {
    QUERY_USER_NOTIFICATION_STATE state{};
    if (SUCCEEDED(SHQueryUserNotificationState(&state))) {
        // "Busy" is the shell's word for a full-screen program in front.
        if (state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN ||
            state == QUNS_PRESENTATION_MODE)
            return true;
    }
    // The shell's state misses borderless windows sized to the monitor,
    // which is how most video players and browsers go full-screen.
    return foreground_covers_monitor();
}

}  // namespace platform::detail
