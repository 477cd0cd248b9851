// The break reminder's background check, apart from its event loop so
// that it can be run one check at a time.
#pragma once

#include <array>

#include "tk/tk.h"
#include "tools/tools_daily2/break_reminder_logic.h"

namespace tools_daily2 {

// One check of the background copy at `now` (seconds of the system
// clock): reads the settings, asks the system how long the user has been
// idle and whether a full-screen window is in front (only what the
// settings want known), and pops a toast on `root` for each reminder
// shown (none while `paused`: their timers still run). Returns what became
// of each reminder.
std::array<breaks::Act, breaks::COUNT> background_check(const tk::Widget& root,
                                                        breaks::LastPopped& last, double now,
                                                        bool paused = false);

// The name of the background copy's one-per-user lock.
inline constexpr std::string_view JOB = "breaks";

}  // namespace tools_daily2
