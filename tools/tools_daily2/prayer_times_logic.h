// Prayer times without any widget or clock: the sun's position and the
// day's six times, the city and method tables, the UTC offset rule, and
// the page's and the background copy's decisions for a given moment.
#pragma once

#include <array>
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools_daily2 {

// A wall-clock moment of the local clock, kept to the microsecond.
using LocalTime = std::chrono::local_time<std::chrono::microseconds>;
using Date = std::chrono::year_month_day;

inline constexpr std::string_view FAJR = "الفجر";
inline constexpr std::string_view SUNRISE = "الشروق";
inline constexpr std::string_view DHUHR = "الظهر";
inline constexpr std::string_view ASR = "العصر";
inline constexpr std::string_view MAGHRIB = "المغرب";
inline constexpr std::string_view ISHA = "العشاء";
inline constexpr std::array<std::string_view, 6> PRAYERS = {FAJR, SUNRISE, DHUHR,
                                                            ASR,  MAGHRIB, ISHA};

// One prayer of a day: its name and, when the sun reaches the angle that
// day, its local time (always on the date asked for).
struct PrayerTime {
    std::string_view key;
    std::optional<LocalTime> at;
    bool operator==(const PrayerTime&) const = default;
};
// The day's times in PRAYERS order.
using DayTimes = std::array<PrayerTime, 6>;

// The six times for a place (degrees, north and east positive) and a date.
// `isha_angle` of 60 or more means minutes after Maghrib; `tz_offset` is
// the local clock minus UTC in hours. Pure: no clock, no file, any thread.
DayTimes prayer_times(double lat, double lng, Date date, double fajr_angle, double isha_angle,
                      double tz_offset);

struct City {
    std::string_view key;
    double lat;
    double lng;
};
struct Method {
    std::string_view key;
    double fajr_angle;
    double isha_angle;  // 60 or more: minutes after Maghrib
};

// In the order of the drop-downs.
extern const std::array<City, 26> EGYPT_CITIES;
extern const std::array<Method, 4> METHODS;

inline constexpr std::string_view DEFAULT_CITY = "القاهرة";
inline constexpr std::string_view DEFAULT_METHOD = "الهيئة المصرية العامة للمساحة";
inline constexpr std::string_view CFG_FILE = "prayer_cfg.json";

// Null for a name that is not in the table.
const City* find_city(std::string_view key);
const Method* find_method(std::string_view key);

namespace prayer {

// The sun on a date as the times are worked out from it: n whole days
// from 2000-01-01, the day number d at the place's noon, the declination
// (degrees), the equation of time and the true noon (local hours).
struct Sun {
    double n = 0, d = 0, decl = 0, eqt = 0, noon = 0;
};
Sun sun_on(double lng, Date date, double tz_offset);

// Local minus UTC of the same moment, from the two clock readings.
std::chrono::seconds offset_of(const std::tm& local, const std::tm& utc);
// The same in hours to the nearest half hour (an exact tie goes to the
// even number of half hours).
double offset_hours(std::chrono::seconds offset);

// The local clock reading of a UTC instant, given the exact offset.
LocalTime local_time_of(std::chrono::sys_time<std::chrono::microseconds> utc,
                        std::chrono::seconds offset);
Date date_of(LocalTime t);

// A cell's text: "4:08 ص", "12:58 م" (seconds dropped); "--" for no time.
std::string time_text(const std::optional<LocalTime>& t);
// "Friday 21-06-2024", English names whatever the locale.
std::string date_line(Date d);

// The prayer the countdown runs to.
struct Target {
    std::string_view key;
    LocalTime at;
    bool operator==(const Target&) const = default;
};
// The earliest prayer of `day` later than `now`, Sunrise left out (on
// equal times the earlier in the day's order); nothing after Isha.
std::optional<Target> next_prayer(const DayTimes& day, LocalTime now);
// After Isha: the Fajr of `today` moved exactly one day ahead.
std::optional<Target> tomorrow_fajr(const DayTimes& today);
// "باقي على العصر:  03:32:34": whole seconds left, hours past 23 allowed.
std::string countdown_text(const Target& target, LocalTime now);

// The Hijri date may be moved a day either way, since the month's start
// seen locally can differ from the Umm al-Qura table.
inline constexpr int MIN_HIJRI_ADJUST = -1;
inline constexpr int MAX_HIJRI_ADJUST = 1;
// Minutes of the reminder before each adhan.
inline constexpr int MIN_REMIND_MINUTES = 5;
inline constexpr int MAX_REMIND_MINUTES = 30;
inline constexpr int DEFAULT_REMIND_MINUTES = 10;

// The page's selections from the settings file: both names when they are
// table keys, else the defaults for both. The other members are read
// apart, each bounded, each its default when missing or not a number (a
// flag for `remind`).
struct Selection {
    std::string city;
    std::string method;
    int hijri_adjust = 0;  // days, MIN_HIJRI_ADJUST..MAX_HIJRI_ADJUST
    bool remind = false;   // remind before each adhan (background copy)
    int remind_minutes = DEFAULT_REMIND_MINUTES;
    bool operator==(const Selection&) const = default;
};
Selection page_selection(const nlohmann::ordered_json& cfg);
// The background copy's reading of the same file: nothing when it is not
// an object or a member is missing, not a text or not a table key.
std::optional<Selection> stored_selection(const nlohmann::ordered_json& cfg);
nlohmann::ordered_json cfg_json(const Selection& s);

// Alerts already given: (ISO date, prayer key).
using Given = std::set<std::pair<std::string, std::string>>;
// One check of the background copy at `now`: the prayers to alert for, in
// order (each added to `given`), Sunrise and prayers without a time never;
// a prayer is due while now - time is in [0, 60 s). At 00:05 the set is
// emptied after the alerts.
std::vector<std::string_view> check_alerts(const DayTimes& day, LocalTime now, Given& given);

inline constexpr std::chrono::seconds ALERT_WINDOW{60};

// ---- the Hijri date (prayer_times_hijri.cpp) ----

struct HijriDate {
    int year = 0;
    unsigned month = 0;  // 1 = Muharram
    unsigned day = 0;
    bool operator==(const HijriDate&) const = default;
};
// The Umm al-Qura date of the civil day `d` moved `adjust` days. Nothing
// when the calendar cannot be made.
std::optional<HijriDate> hijri_of(Date d, int adjust = 0);

// Our own names, so that no locale data is needed: Muharram first,
// Sunday first.
extern const std::array<std::string_view, 12> HIJRI_MONTHS;
extern const std::array<std::string_view, 7> WEEKDAYS_AR;

// "الخميس 8 رجب 1448 هـ": the weekday of `d` itself (the adjustment moves
// only the Hijri date) and the Hijri date, with the same digits as the
// times on the page; only the weekday when there is no Hijri date.
std::string hijri_line(Date d, int adjust);

// ---- reminders before the adhan (background copy) ----

struct Reminder {
    std::string_view key;
    LocalTime at;  // the prayer's own time
    bool operator==(const Reminder&) const = default;
};
// One check at `now` over `day_times` (today's times, then tomorrow's, so that
// a prayer just after midnight is reminded of the evening before): the
// prayers, Sunrise never, whose reminder time `before` ahead of them came
// within the last ALERT_WINDOW and which have not come yet. Each goes into
// `given` under the prayer's own date, so that it is reminded once
// whatever the settings do meanwhile; entries older than yesterday are
// dropped. A copy started after a reminder time gives none for that prayer.
std::vector<Reminder> check_reminders(std::span<const DayTimes> day_times, LocalTime now,
                                      std::chrono::minutes before, Given& given);
// "فاضل 10 دقايق على العصر" (11 and more: "دقيقة").
std::string reminder_text(std::string_view key, int minutes);

// The background copy's memory of what it said.
struct Watch {
    Given alerted;
    Given reminded;
};

}  // namespace prayer
}  // namespace tools_daily2
