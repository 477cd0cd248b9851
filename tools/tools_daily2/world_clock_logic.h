// The world clock's table without any widget: the places with their fixed
// offsets from UTC, and each row's time, day and difference for a moment.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tools_daily2::world_clock {

// A place and its fixed offset from UTC in hours. There is no time-zone
// database and no summer time: the page's note says the times may be an
// hour off in summer.
struct Zone {
    std::string_view place;
    double offset;
};

inline constexpr std::array<Zone, 15> ZONES{{
    {"مصر / السعودية (القاهرة)", 2},
    {"الإمارات (دبي)", 4},
    {"الكويت / العراق", 3},
    {"تركيا", 3},
    {"المغرب", 1},
    {"لندن (UK)", 0},
    {"ألمانيا / فرنسا", 1},
    {"نيويورك (USA شرق)", -5},
    {"كاليفورنيا (USA غرب)", -8},
    {"الصين", 8},
    {"اليابان", 9},
    {"الهند", 5.5},
    {"روسيا (موسكو)", 3},
    {"أستراليا (سيدني)", 11},
    {"البرازيل", -3},
}};

// The user's own offset, whatever zone the machine is set to.
inline constexpr double HERE = 2;

inline constexpr std::string_view NOTE = "(التوقيت تقريبي وممكن يفرق ساعة في التوقيت الصيفي)";

// One table row; its identifier is the place.
struct Row {
    std::string place, time, day, diff;
};

// "%I:%M %p" at `offset` hours from `utc`, with "ص" for AM and "م" for PM.
std::string time_text(std::chrono::system_clock::time_point utc, double offset);
// "%a %d/%m" at `offset` hours from `utc`, English weekday whatever the locale.
std::string day_text(std::chrono::system_clock::time_point utc, double offset);
// "نفس توقيتك", or the signed difference from HERE in its shortest form
// ("+3.5 ساعة", "-10 ساعة").
std::string diff_text(double offset);

// Every place of ZONES, in order, at the moment `utc`.
std::vector<Row> rows(std::chrono::system_clock::time_point utc);

}  // namespace tools_daily2::world_clock
