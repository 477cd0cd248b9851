// Times are worked out from the UTC clock with plain arithmetic, never
// through the C library's locale or time zone, so the machine's settings
// cannot change a row.
#include "tools/tools_daily2/world_clock_logic.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/bidi.h"

namespace tools_daily2::world_clock {
namespace {

using namespace std::chrono;

constexpr std::array<const char*, 7> WEEKDAYS{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The wall-clock moment `offset` hours (whole minutes) from `utc`.
sys_seconds local(system_clock::time_point utc, double offset) {
    return floor<seconds>(utc) + minutes(std::lround(offset * 60));
}

std::string two_digits(long long n) {
    std::array<char, 8> buf{};
    std::snprintf(buf.data(), buf.size(), "%02lld", n);
    return buf.data();
}

}  // namespace

std::string time_text(system_clock::time_point utc, double offset) {
    const auto t = local(utc, offset);
    const hh_mm_ss hms(t - floor<days>(t));
    const long long h = hms.hours().count();
    const long long h12 = h % 12 == 0 ? 12 : h % 12;
    return two_digits(h12) + ":" + two_digits(hms.minutes().count()) + " " + (h < 12 ? "ص" : "م");
}

std::string day_text(system_clock::time_point utc, double offset) {
    const auto day = floor<days>(local(utc, offset));
    const year_month_day ymd(day);
    return std::string(WEEKDAYS[weekday(day).c_encoding()]) + " " +
           two_digits(static_cast<unsigned>(ymd.day())) + "/" +
           two_digits(static_cast<unsigned>(ymd.month()));
}

std::string diff_text(double offset) {
    const double d = offset - HERE;
    if (d == 0) return "نفس توقيتك";
    // Shortest form that reads back as the same value: 3, -10, 3.5.
    std::array<char, 32> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), d);
    return bidi::isolate((d > 0 ? "+" : "") + std::string(buf.data(), res.ptr)) + " ساعة";
}

std::vector<Row> rows(system_clock::time_point utc) {
    std::vector<Row> out;
    out.reserve(ZONES.size());
    for (const auto& z : ZONES)
        out.push_back({std::string(z.place), time_text(utc, z.offset), day_text(utc, z.offset),
                       diff_text(z.offset)});
    return out;
}

}  // namespace tools_daily2::world_clock
