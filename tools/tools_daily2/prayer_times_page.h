// The prayer page's fields and operations, the clock both the page and the
// background copy read, and one check of the background copy.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tk/tk.h"
#include "tools/tools_daily2.h"

namespace tools_daily2 {

// What the clock reads: the local wall-clock time and the offset from UTC
// that the times are computed with.
struct ClockReading {
    LocalTime local;
    double tz_offset = 0;  // hours, to the nearest half hour
};
// Reads the system clock in the machine's own zone (TZ is followed).
ClockReading read_clock();

// Where "now" comes from. Tests put their own instant in place of the
// system clock; the zone rules stay the machine's. An empty source
// restores the system clock.
using ClockSource = std::function<std::chrono::system_clock::time_point()>;
void set_prayer_clock(ClockSource source);

// `compute` for the date and offset of one clock reading.
DayTimes times_at(std::string_view city, std::string_view method, const ClockReading& now);

// One check of the background copy on `root`: alerts for the prayers now
// due and not yet in `watch`, and the reminders before them when the
// settings ask for them (counted as given but not shown while `paused`).
// Returns the milliseconds until the next check (longer after settings it
// cannot compute).
int background_check(const tk::Widget& root, prayer::Watch& watch, bool paused = false);

// The name of the background copy's one-per-user lock.
inline constexpr std::string_view BACKGROUND_JOB = "prayer";

inline constexpr int CHECK_MS = 30000;
inline constexpr int RETRY_MS = 60000;

struct PrayerTimes::Page {
    struct Cell {
        tk::Widget frame;
        tk::Widget title;
        tk::Widget time;
    };

    explicit Page(const tk::Widget& p);

    // ---- fields (UI thread) ----
    tk::Widget frame;
    std::string city;  // the chosen table keys
    std::string method;
    // What the drop-downs show: their chosen value in display form, which
    // is not the key on X11; the keys come from the boxes' indexes.
    tk::Var city_shown;
    tk::Var method_shown;
    tk::Widget city_box;
    tk::Widget method_box;
    tk::Widget date_label;
    tk::Widget hijri_label;
    tk::Widget adjust_box;  // the Hijri date's adjustment, -1 to +1 day
    tk::Var remind_on;      // "1": remind before each adhan
    tk::Widget remind_box;
    tk::Var remind_minutes_shown;
    tk::Widget remind_spin;
    int hijri_adjust = 0;
    bool remind = false;
    int remind_minutes = prayer::DEFAULT_REMIND_MINUTES;
    tk::Widget countdown;
    std::array<Cell, 6> cells;  // in PRAYERS order, Fajr at the left
    std::shared_ptr<tk::Var> autostart;
    DayTimes times{};
    Date shown_date{};
    std::string highlighted;  // the key of the highlighted cell
    tk::Repeat ticker;        // the countdown, once a second

    // ---- operations (UI thread) ----
    // Takes the keys from the drop-downs' indexes, then saves and shows.
    void selection_changed();
    // Takes the Hijri adjustment and the reminder from their widgets
    // (bounded), then saves and shows.
    void settings_changed();
    prayer::Selection selection() const;
    void save_and_show();
    void show();
    void tick();
    void highlight(std::string_view key);
};

}  // namespace tools_daily2
