// Short system sounds for alerts.
#pragma once

namespace platform {

enum class Beep {
    Simple,   // the plain alert beep
    Default,  // the desktop's default notification sound
};

// Plays the sound and returns at once, while it plays. Never fails: a
// system without a sound server or a theme sound falls back to the
// display's bell, and without that stays silent.
void beep(Beep kind);

}  // namespace platform
