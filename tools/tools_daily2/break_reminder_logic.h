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
};

// In the order they are shown, saved and checked.
inline constexpr std::array<Reminder, 3> REMINDERS{{
    {"eye", 20, "راحة العين (بص بعيد 20 ثانية) كل", "👁 ريّح عينك",
     "بصّ على حاجة بعيدة 20 ثانية (قاعدة 20-20-20)."},
    {"water", 60, "اشرب مية كل", "💧 اشرب مية", "خد كباية مية دلوقتي 🙂"},
    {"move", 90, "قوم اتحرك كل", "🚶 قوم اتحرك", "قوم اتمشى دقيقتين ومدّ ضهرك."},
}};
inline constexpr std::size_t COUNT = REMINDERS.size();

struct Setting {
    double minutes = 0;
    bool on = true;
    bool operator==(const Setting&) const = default;
};
using Settings = std::array<Setting, COUNT>;

// Each member looked up on its own: a missing one, or one of another type
// than the page writes (a number of minutes, a true/false), takes its
// default; anything but an object gives all defaults. Minutes are cut to a
// whole number and held to MIN_MINUTES..MAX_MINUTES, as the page saves them.
Settings settings_from(const nlohmann::ordered_json& file);
// The file's content: "eye", "water", "move", then the three "_on".
nlohmann::ordered_json settings_json(const std::array<int, COUNT>& minutes,
                                     const std::array<bool, COUNT>& on);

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
// The reminders due at `now`, in order; each one due is marked popped at
// `now` in `last`.
std::vector<std::size_t> due(const Settings& s, LastPopped& last, double now);

}  // namespace tools_daily2::breaks
