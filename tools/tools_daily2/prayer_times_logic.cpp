/*
 * Works out six prayer times from a place, a date and a method's angles, and turns them into
 * display text, alerts and reminders. `prayer_times` takes the sun's position from `sun_on`,
 * reckons in fractional hours around solar noon, and `on_date` makes those hours moments of the
 * local clock. A time the sun never reaches travels as an empty optional, and the functions that
 * read the times skip it or show dashes. Settings pass through `stored_selection` on the way in
 * and `cfg_json` on the way out. The functions keep no state: callers hold the `Given` sets and
 * must pass the same one to each check.
 */
#include "tools/tools_daily2/prayer_times_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace tools_daily2 {

using namespace std::chrono;

namespace {

constexpr double RAD = std::numbers::pi / 180.0;

// These take and give degrees. Outside [-1, 1] `dacos` gives NaN, so `angle_time` tests its cosine
// first.
double dsin(double deg) { return std::sin(deg * RAD); }
double dcos(double deg) { return std::cos(deg * RAD); }
double dtan(double deg) { return std::tan(deg * RAD); }
double dasin(double x) { return std::asin(x) / RAD; }
double dacos(double x) { return std::acos(x) / RAD; }
double datan(double x) { return std::atan(x) / RAD; }
double datan2(double y, double x) { return std::atan2(y, x) / RAD; }

// The remainder with the divisor's sign: -30 mod 360 = 330.
double mod(double x, double m) {
    // fmod keeps the sign of x, so a remainder of the wrong sign is moved up by one m. Zero is
    // left alone, or exact multiples would come out as m.
    double r = std::fmod(x, m);
    if (r != 0 && ((r < 0) != (m < 0))) r += m;
    // Adding m to a tiny negative remainder can round up to m itself.
    if (r == m) r = 0;
    return r;
}

// Hours of the local clock of `date` as a moment on that same date.
LocalTime on_date(Date date, double hours) {
    constexpr long long DAY_US = 86'400'000'000LL;
    // Rounding can reach a full day: 23.99999999999 hours becomes 86,400,000,000 microseconds,
    // which the next line turns into 0, the start of the same date.
    long long us = static_cast<long long>(std::nearbyint(mod(hours, 24.0) * 3600e6));
    if (us >= DAY_US) us -= DAY_US;
    return LocalTime(local_days(date).time_since_epoch() + microseconds(us));
}

}  // namespace

// Low-precision solar formulas, with angles in degrees and `eqt` and `noon` in hours. One
// declination and one noon serve the whole date.
prayer::Sun prayer::sun_on(double lng, Date date, double tz_offset) {
    Sun sun;
    sun.n = static_cast<double>((sys_days(date) - sys_days(2000y / January / 1)).count());
    sun.d = sun.n + 0.5 - lng / 360.0;
    const double g = mod(357.529 + 0.98560028 * sun.d, 360.0);
    const double q = mod(280.459 + 0.98564736 * sun.d, 360.0);
    const double L = mod(q + 1.915 * dsin(g) + 0.02 * dsin(2 * g), 360.0);
    const double e = 23.439 - 3.6e-07 * sun.d;
    sun.decl = dasin(dsin(e) * dsin(L));
    // The two-argument arctangent keeps the quadrant of L, which a plain arctangent would lose.
    const double ra = datan2(dcos(e) * dsin(L), dcos(L));
    // `q` and `ra` may lie a full turn apart, so the difference is wrapped to a day and then
    // folded around zero: -0.1 becomes 23.9, then -0.1 again. Without the fold noon would move by
    // a day.
    sun.eqt = mod(q / 15.0 - ra / 15.0, 24.0);
    if (sun.eqt > 12) sun.eqt -= 24;
    // Each 15 degrees east brings noon an hour earlier in UTC. At longitude 30 with offset 2 the
    // two cancel, leaving 12 - eqt.
    sun.noon = 12 - sun.eqt - lng / 15.0 + tz_offset;
    return sun;
}

DayTimes prayer_times(double lat, double lng, Date date, double fajr_angle, double isha_angle,
                      double tz_offset) {
    const prayer::Sun sun = prayer::sun_on(lng, date, tz_offset);
    const double decl = sun.decl;
    const double noon = sun.noon;

    // Hours from noon until the sun's centre is `a` degrees below the horizon.
    auto angle_time = [&](double a) -> std::optional<double> {
        // Cosine of the sun's hour angle at that depth. Beyond ±1 the sun does not get there on
        // this date, as happens at high latitudes, and there is no time to give.
        double c = (-dsin(a) - dsin(lat) * dsin(decl)) / (dcos(lat) * dcos(decl));
        if (c < -1 || c > 1) return std::nullopt;
        // The sky turns 15 degrees an hour, so an hour angle of 90 is 6 hours from noon.
        return dacos(c) / 15.0;
    };
    auto plus = [&](std::optional<double> h, double sign) -> std::optional<double> {
        if (!h) return std::nullopt;
        return noon + sign * *h;
    };

    // The sun's height when a shadow equals the object's length plus its noon shadow. With the sun
    // overhead at noon this is atan(1), 45 degrees. It is negated below because `angle_time`
    // counts downwards from the horizon.
    const double asr_elevation = datan(1.0 / (1.0 + dtan(std::fabs(lat - decl))));
    const auto fajr = plus(angle_time(fajr_angle), -1);
    const auto sunrise = plus(angle_time(0.833), -1);
    const double dhuhr = noon + 0.021;
    const auto asr = plus(angle_time(-asr_elevation), +1);
    const auto maghrib = plus(angle_time(0.833), +1);
    std::optional<double> isha;
    // A value of 60 or more is minutes after Maghrib, not an angle: 90 gives Maghrib plus 1.5
    // hours, while 17.5 is a depth. Without a Maghrib such a method has no Isha either.
    if (isha_angle >= 60) {
        if (maghrib) isha = *maghrib + isha_angle / 60.0;
    } else {
        isha = plus(angle_time(isha_angle), +1);
    }

    auto at = [&](std::optional<double> h) -> std::optional<LocalTime> {
        if (!h) return std::nullopt;
        return on_date(date, *h);
    };
    // The order matters: `tomorrow_fajr` takes the first entry as Fajr, and the page pairs entries
    // with its cells by index.
    return {{{FAJR, at(fajr)},
             {SUNRISE, at(sunrise)},
             {DHUHR, at(dhuhr)},
             {ASR, at(asr)},
             {MAGHRIB, at(maghrib)},
             {ISHA, at(isha)}}};
}

// One city a line, in the drop-down's order.
// clang-format off
const std::array<City, 26> EGYPT_CITIES = {{
    {"القاهرة", 30.0444, 31.2357},
    {"الجيزة", 30.0131, 31.2089},
    {"الإسكندرية", 31.2001, 29.9187},
    {"شبرا الخيمة", 30.1286, 31.2422},
    {"بورسعيد", 31.2653, 32.3019},
    {"السويس", 29.9668, 32.5498},
    {"المنصورة", 31.0409, 31.3785},
    {"المحلة الكبرى", 30.9707, 31.1669},
    {"طنطا", 30.7865, 31.0004},
    {"أسيوط", 27.1809, 31.1837},
    {"الفيوم", 29.3084, 30.8428},
    {"الزقازيق", 30.5877, 31.502},
    {"الإسماعيلية", 30.5965, 32.2715},
    {"أسوان", 24.0889, 32.8998},
    {"الأقصر", 25.6872, 32.6396},
    {"دمياط", 31.4165, 31.8133},
    {"المنيا", 28.1099, 30.7503},
    {"بني سويف", 29.0661, 31.0994},
    {"قنا", 26.1551, 32.716},
    {"سوهاج", 26.5591, 31.6957},
    {"الغردقة", 27.2579, 33.8116},
    {"مرسى مطروح", 31.3543, 27.2373},
    {"دمنهور", 31.0341, 30.4682},
    {"كفر الشيخ", 31.1117, 30.9399},
    {"بنها", 30.4679, 31.1845},
    {"العريش", 31.1313, 33.8031},
}};
// clang-format on

const std::array<Method, 4> METHODS = {{
    {"الهيئة المصرية العامة للمساحة", 19.5, 17.5},
    {"رابطة العالم الإسلامي", 18, 17},
    {"أم القرى (مكة)", 18.5, 90},
    {"أمريكا الشمالية (ISNA)", 15, 15},
}};

// Matches the whole key exactly. The result points into the static table, so it stays valid and
// must not be freed; null means an unknown key.
const City* find_city(std::string_view key) {
    for (const auto& c : EGYPT_CITIES)
        if (c.key == key) return &c;
    return nullptr;
}

const Method* find_method(std::string_view key) {
    for (const auto& m : METHODS)
        if (m.key == key) return &m;
    return nullptr;
}

namespace prayer {

namespace {

// Seconds since 1970 of a broken-down time read as if it were UTC.
long long as_utc_seconds(const std::tm& t) {
    // `tm_year` counts from 1900 and `tm_mon` from 0.
    const Date d{year(t.tm_year + 1900), month(static_cast<unsigned>(t.tm_mon + 1)),
                 day(static_cast<unsigned>(t.tm_mday))};
    return sys_days(d).time_since_epoch().count() * 86400LL + t.tm_hour * 3600LL + t.tm_min * 60LL +
           t.tm_sec;
}

// Pads to two digits but never cuts, so 100 stays "100".
std::string two(long long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02lld", v);
    return buf;
}

// Starts at Sunday because `c_encoding` gives Sunday as 0.
constexpr std::array<std::string_view, 7> WEEKDAYS = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

}  // namespace

// Both arguments must describe the same instant. Whole dates are compared, so midnight between
// them does no harm: 01:00 on the 2nd against 23:00 on the 1st gives 7200 seconds.
seconds offset_of(const std::tm& local, const std::tm& utc) {
    return seconds(as_utc_seconds(local) - as_utc_seconds(utc));
}

double offset_hours(seconds offset) {
    const double hours = static_cast<double>(offset.count()) / 3600.0;
    // nearbyint under the default rounding mode sends ties to even.
    return std::nearbyint(hours * 2) / 2;
}

LocalTime local_time_of(sys_time<microseconds> utc, seconds offset) {
    return LocalTime(utc.time_since_epoch() + offset);
}

Date date_of(LocalTime t) { return Date(floor<days>(t)); }

std::string time_text(const std::optional<LocalTime>& t) {
    if (!t) return "--";
    const auto since_midnight = *t - floor<days>(*t);
    const long long h = duration_cast<hours>(since_midnight).count();
    // Seconds are cut, not rounded: 4:59:59 shows as 4:59.
    const long long m = duration_cast<minutes>(since_midnight).count() % 60;
    // Hours 0 and 12 both read as 12, and 13 as 1.
    const long long h12 = h % 12 == 0 ? 12 : h % 12;
    return std::to_string(h12) + ":" + two(m) + (h < 12 ? " ص" : " م");
}

std::string date_line(Date d) {
    const weekday wd{sys_days(d)};
    return std::string(WEEKDAYS[wd.c_encoding()]) + " " + two(unsigned(d.day())) + "-" +
           two(unsigned(d.month())) + "-" + std::to_string(int(d.year()));
}

// Looks for the earliest time instead of the first one ahead, since `on_date` can wrap a late time
// to the start of the date. A prayer due exactly now no longer counts as next.
std::optional<Target> next_prayer(const DayTimes& day, LocalTime now) {
    std::optional<Target> best;
    for (const auto& p : day) {
        if (p.key == SUNRISE || !p.at || *p.at <= now) continue;
        if (!best || *p.at < best->at) best = Target{p.key, *p.at};
    }
    return best;
}

// Shifts the given day's Fajr by 24 hours; tomorrow's sun is not calculated.
std::optional<Target> tomorrow_fajr(const DayTimes& today) {
    if (!today[0].at) return std::nullopt;
    return Target{FAJR, *today[0].at + days(1)};
}

std::string countdown_text(const Target& target, LocalTime now) {
    // Expects a target after `now`. 3725 seconds left reads 01:02:05.
    const long long left = duration_cast<seconds>(target.at - now).count();
    return "باقي على " + std::string(target.key) + ":  " + two(left / 3600) + ":" +
           two(left / 60 % 60) + ":" + two(left % 60);
}

namespace {

// The whole number at `key`, moved into [lo, hi]; `fallback` when the
// member is missing or not a whole number.
int bounded_int(const nlohmann::ordered_json& cfg, const char* key, int lo, int hi, int fallback) {
    const auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_number_integer()) return fallback;
    // Beyond the signed range only as an unsigned number: too large.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
        return hi;
    // Clamped in 64 bits before narrowing, so a large value lands on a bound instead of wrapping
    // in int.
    return static_cast<int>(std::clamp<std::int64_t>(it->get<std::int64_t>(), lo, hi));
}

}  // namespace

// City and method must both be known or the whole selection is refused; the other members fall
// back one by one. The background copy takes a refusal as a reason to retry, the page as a reason
// to use defaults.
std::optional<Selection> stored_selection(const nlohmann::ordered_json& cfg) {
    if (!cfg.is_object()) return std::nullopt;
    auto city = cfg.find("city");
    auto method = cfg.find("method");
    if (city == cfg.end() || method == cfg.end() || !city->is_string() || !method->is_string())
        return std::nullopt;
    Selection s{city->get<std::string>(), method->get<std::string>()};
    if (!find_city(s.city) || !find_method(s.method)) return std::nullopt;
    s.hijri_adjust = bounded_int(cfg, "hijri_adjust", MIN_HIJRI_ADJUST, MAX_HIJRI_ADJUST, 0);
    const auto remind = cfg.find("remind");
    // The type is tested first because `get<bool>` throws on anything but a boolean.
    s.remind = remind != cfg.end() && remind->is_boolean() && remind->get<bool>();
    s.remind_minutes = bounded_int(cfg, "remind_minutes", MIN_REMIND_MINUTES, MAX_REMIND_MINUTES,
                                   DEFAULT_REMIND_MINUTES);
    return s;
}

Selection page_selection(const nlohmann::ordered_json& cfg) {
    if (auto s = stored_selection(cfg)) return *s;
    return {std::string(DEFAULT_CITY), std::string(DEFAULT_METHOD)};
}

// The member names must match those `stored_selection` looks up.
nlohmann::ordered_json cfg_json(const Selection& s) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["city"] = s.city;
    j["method"] = s.method;
    j["hijri_adjust"] = s.hijri_adjust;
    j["remind"] = s.remind;
    j["remind_minutes"] = s.remind_minutes;
    return j;
}

namespace {

std::string iso_date(Date d) {
    char iso[24];
    // Zero padding makes text order equal date order, which the pruning in `check_reminders`
    // relies on.
    std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()),
                  unsigned(d.day()));
    return iso;
}

}  // namespace

std::vector<std::string_view> check_alerts(const DayTimes& day, LocalTime now, Given& given) {
    std::vector<std::string_view> due;
    const std::string iso = iso_date(date_of(now));
    for (const auto& p : day) {
        if (p.key == SUNRISE || !p.at) continue;
        const auto late = now - *p.at;
        if (late < microseconds(0) || late >= ALERT_WINDOW) continue;
        // `second` is true only on first insertion, so later checks within the window stay quiet.
        // The prayer is marked even if the caller then shows nothing, as when paused.
        if (given.emplace(iso, std::string(p.key)).second) due.push_back(p.key);
    }
    const auto clock = now - floor<days>(now);
    // True for the whole minute from 00:05:00. If no check falls in it, old entries merely stay:
    // they carry their date and cannot silence another day's prayer.
    if (duration_cast<minutes>(clock) == minutes(5)) given.clear();
    return due;
}

std::vector<Reminder> check_reminders(std::span<const DayTimes> day_times, LocalTime now,
                                      minutes before, Given& given) {
    // ISO dates sort as text: what is older than yesterday cannot be due.
    const std::string yesterday = iso_date(date_of(now - days(1)));
    std::erase_if(given, [&](const auto& entry) { return entry.first < yesterday; });
    std::vector<Reminder> due;
    for (const DayTimes& day : day_times) {
        for (const auto& p : day) {
            // Once the prayer has come a reminder is pointless, even if its window is still open.
            if (p.key == SUNRISE || !p.at || *p.at <= now) continue;
            // For a prayer at 12:00 and 10 minutes before, this is zero at 11:50 and negative
            // earlier.
            const auto late = now - (*p.at - before);
            if (late < microseconds(0) || late >= ALERT_WINDOW) continue;
            // Filed under the prayer's date, not today's: a reminder at 23:55 for 00:05 keeps the
            // same entry after midnight and is not repeated.
            if (given.emplace(iso_date(date_of(*p.at)), std::string(p.key)).second)
                due.push_back({p.key, *p.at});
        }
    }
    return due;
}

// `minutes` is the chosen interval, not the time measured, so a reminder noticed seconds late
// still names the full figure.
std::string reminder_text(std::string_view key, int minutes) {
    // Arabic counts 3 to 10 with the plural and 11 on with the singular.
    const std::string_view unit = minutes >= 3 && minutes <= 10 ? "دقايق" : "دقيقة";
    return "فاضل " + std::to_string(minutes) + " " + std::string(unit) + " على " +
           std::string(key);
}

}  // namespace prayer
}  // namespace tools_daily2
