// Whether the user is at the computer: how long since the last key press
// or pointer move anywhere on the desktop, and whether the window in front
// fills its screen (a video, a presentation, a game).
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace platform {

// Time since the user's last input to any program; nullopt where the
// system cannot tell (no display, or an X server without the screen-saver
// extension). One short request to the system; UI thread.
std::optional<std::chrono::milliseconds> user_idle_time();

// True when the window in front is full-screen: marked so by the window
// manager, or, on a desktop without one, the top window covers the whole
// screen. False where that cannot be told. UI thread.
bool foreground_is_fullscreen();

// Test seam: answers in place of the system's. An empty member restores
// the system's answer to that question.
struct IdleSource {
    std::function<std::optional<std::chrono::milliseconds>()> idle;
    std::function<bool()> fullscreen;
};
void set_idle_source(IdleSource source);

namespace detail {
// The backends' answers, behind the seam.
std::optional<std::chrono::milliseconds> system_idle_time();
bool system_foreground_is_fullscreen();
}  // namespace detail

}  // namespace platform
