// The clock the prayer page and its background copy read, and the times
// they compute from it.
#include <ctime>
#include <mutex>
#include <stdexcept>

#include "tools/tools_daily2/prayer_times_page.h"

namespace tools_daily2 {

using namespace std::chrono;

namespace {

std::mutex g_clock_mutex;
ClockSource g_source;

}  // namespace

void set_prayer_clock(ClockSource source) {
    std::lock_guard lock(g_clock_mutex);
    g_source = std::move(source);
}

ClockReading read_clock() {
    // One lock for the source and for localtime/gmtime, whose results
    // live in buffers shared by the whole process.
    std::lock_guard lock(g_clock_mutex);
    const system_clock::time_point now = g_source ? g_source() : system_clock::now();
    const std::time_t t = system_clock::to_time_t(floor<seconds>(now));
    std::tm local{}, utc{};
    if (const std::tm* l = std::localtime(&t)) local = *l;
    if (const std::tm* u = std::gmtime(&t)) utc = *u;
    const seconds offset = prayer::offset_of(local, utc);
    return {prayer::local_time_of(floor<microseconds>(now), offset), prayer::offset_hours(offset)};
}

double PrayerTimes::tz_offset() { return read_clock().tz_offset; }

DayTimes times_at(std::string_view city, std::string_view method, const ClockReading& now) {
    const City* c = find_city(city);
    const Method* m = find_method(method);
    if (!c) throw std::invalid_argument("unknown city");
    if (!m) throw std::invalid_argument("unknown method");
    return prayer_times(c->lat, c->lng, prayer::date_of(now.local), m->fajr_angle, m->isha_angle,
                        now.tz_offset);
}

DayTimes PrayerTimes::compute(std::string_view city, std::string_view method) {
    return times_at(city, method, read_clock());
}

}  // namespace tools_daily2
