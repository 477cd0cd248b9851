/*
 * Answers each idle question from the installed source if it has one, otherwise from the system.
 */
#include "platform/idle.h"

#include <utility>

namespace platform {

namespace {
// UI thread only, like the questions themselves.
IdleSource& fake() {
    static IdleSource s;
    return s;
}
}  // namespace

void set_idle_source(IdleSource source) { fake() = std::move(source); }

std::optional<std::chrono::milliseconds> user_idle_time() {
    // Tested per member, so a source with only `idle` set leaves the full-screen question alone.
    if (fake().idle) return fake().idle();
    return detail::system_idle_time();
}

bool foreground_is_fullscreen() {
    if (fake().fullscreen) return fake().fullscreen();
    return detail::system_foreground_is_fullscreen();
}

}  // namespace platform
