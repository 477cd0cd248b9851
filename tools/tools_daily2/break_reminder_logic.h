// The break reminders, their settings file and when each one pops, apart
// from any widget or clock.
#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools_daily2::breaks {

inline constexpr std::string_view FILE_NAME = "breaks.json";
inline constexpr int MIN_MINUTES = 5;    // the spin box's range; save holds
inline constexpr int MAX_MINUTES = 240;  // typed values to it as well
inline constexpr int CHECK_MS = 20000;
inline constexpr int TOAST_SECONDS = 18;
inline constexpr std::string_view TOAST_COLOR = "#0e7490";

struct Reminder {
    std::string_view key;  // minutes member; "<key>_on" is the on/off one
    int default_minutes;
    std::string_view label;  // on the page
    std::string_view title;  // of the toast
    std::string_view message;
    // How long the break itself takes: the user away from keyboard and
    // pointer for this long has taken it.
    int break_seconds;
};

// In the order they are shown, saved and checked.
inline constexpr std::array<Reminder, 3> REMINDERS{{
    {"eye", 20, "راحة العين (بص بعيد 20 ثانية) كل", "👁 ريّح عينك",
     "بصّ على حاجة بعيدة 20 ثانية (قاعدة 20-20-20).", 20},
    {"water", 60, "اشرب مية كل", "💧 اشرب مية", "خد كباية مية دلوقتي 🙂", 60},
    {"move", 90, "قوم اتحرك كل", "🚶 قوم اتحرك", "قوم اتمشى دقيقتين ومدّ ضهرك.", 120},
}};
inline constexpr std::size_t COUNT = REMINDERS.size();

struct Setting {
    double minutes = 0;
    bool on = true;
    bool operator==(const Setting&) const = default;
};
using Settings = std::array<Setting, COUNT>;

// What the background copy watches besides the clock, both on unless the
// user turns them off: time away from the computer counts as a break and
// holds reminders back ("idle_on"), and a full-screen window in front holds
// them back ("fullscreen_on").
struct Watch {
    bool idle = true;
    bool fullscreen = true;
    bool operator==(const Watch&) const = default;
};
inline constexpr std::string_view IDLE_KEY = "idle_on";
inline constexpr std::string_view FULLSCREEN_KEY = "fullscreen_on";
// Files saved before these choices existed have neither member: both on.
Watch watch_from(const nlohmann::ordered_json& file);

// Each member looked up on its own: a missing one, or one of another type
// than the page writes (a number of minutes, a true/false), takes its
// default; anything but an object gives all defaults. Minutes are cut to a
// whole number and held to MIN_MINUTES..MAX_MINUTES, as the page saves them.
Settings settings_from(const nlohmann::ordered_json& file);
// The file's content: "eye", "water", "move", then the three "_on", then
// "idle_on" and "fullscreen_on".
nlohmann::ordered_json settings_json(const std::array<int, COUNT>& minutes,
                                     const std::array<bool, COUNT>& on, const Watch& watch);

// The minutes a spin box's text saves as: read like any typed number
// (commas dropped, any decimal digits), the reminder's default when it is
// none, cut toward zero, then held to MIN_MINUTES..MAX_MINUTES.
int minutes_from_text(std::string_view typed, int default_minutes);

inline constexpr std::string_view SAVED = "✔ اتحفظ. فعّل «شغّل التذكيرات في الخلفية».";
inline constexpr std::string_view SAVED_COLOR = "#16a34a";

// The background copy's memory: when each reminder last popped, in
// seconds of the system clock; all start at the copy's start.
using LastPopped = std::array<double, COUNT>;
LastPopped started_at(double now);
// The reminders due at `now` by the clock alone, in order; each one due is
// marked popped at `now` in `last`.
std::vector<std::size_t> due(const Settings& s, LastPopped& last, double now);

// What a check saw of the user: seconds since their last input (none where
// the system cannot tell) and whether a full-screen window is in front.
struct Seen {
    std::optional<double> idle_seconds;
    bool fullscreen = false;
};

// Idle for this long, the user is away: a reminder due now would pop to
// an empty chair and be gone before they are back. One check period: no
// input at all since the last check.
inline constexpr double AWAY_SECONDS = CHECK_MS / 1000.0;

enum class Act {
    Wait,        // off, or not yet due
    Rested,      // the user was away for the break's length: it counts,
                 // the reminder's timer starts again
    HeldAway,    // due, but the user is away: shown once they are back
    HeldScreen,  // due, but a full-screen window is in front: shown when
                 // it goes, or one interval after it was due at the latest
    Show,        // pop it now
};

// One check at `now`: what to do with each reminder, in order. A reminder
// shown or rested is marked popped at `now` in `last`. Idle time in front
// of a full-screen window is someone watching, not resting: it counts
// neither as a break nor as away. With no idle time and no full-screen
// window this is `due`.
std::array<Act, COUNT> decide(const Settings& s, const Watch& w, const Seen& seen,
                              LastPopped& last, double now);

}  // namespace tools_daily2::breaks
