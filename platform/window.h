// Cosmetic calls on a program window's native frame.
#pragma once

#include <cstdint>

namespace platform {

// Asks the system to draw the title bar of the top-level window that holds
// the native window `window_id` (what Tk reports as the window's id) dark,
// with the caption colour `caption` (0x00BBGGRR) where the system takes
// one. `redraw` repaints the frame at once. Never fails: a window that is
// gone or a system without the setting leaves the title bar as it was.
void dark_title_bar(std::uint64_t window_id, std::uint32_t caption, bool redraw);

// The system's handle of the top-level window that holds the native window
// `window_id` (an X11 client window, a Win32 frame), for handing to another
// program as a dialog's parent; 0 when there is none. UI thread.
std::uint64_t top_level_handle(std::uint64_t window_id);

}  // namespace platform
