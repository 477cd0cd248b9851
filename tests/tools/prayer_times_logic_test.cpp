// The prayer times and the page's and background copy's decisions, as
// tables of moments; no widget, no waiting.
#include "tools/tools_daily2/prayer_times_logic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "tools/tools_daily2/prayer_times_page.h"

using namespace std::chrono;
using namespace tools_daily2;
using Json = nlohmann::ordered_json;

namespace {

constexpr double CAIRO_LAT = 30.0444, CAIRO_LNG = 31.2357;

// "hh:mm:ss" of a time, fractions dropped; "--" for none.
std::string hms(const std::optional<LocalTime>& t) {
    if (!t) return "--";
    long long s = duration_cast<seconds>(*t - floor<days>(*t)).count();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

LocalTime at(Date d, int h, int m, int s, int us = 0) {
    return LocalTime(local_days(d).time_since_epoch() + hours(h) + minutes(m) + seconds(s) +
                     microseconds(us));
}

constexpr Date JUNE = 2024y / June / 21;
constexpr Date DECEMBER = 2024y / December / 21;

DayTimes june_cairo() { return prayer_times(CAIRO_LAT, CAIRO_LNG, JUNE, 19.5, 17.5, 3); }

TEST(PrayerTimesCalc, KnownDaysToTheSecond) {
    struct Case {
        const char* what;
        double lat, lng;
        Date date;
        double fajr, isha, tz;
        std::array<const char*, 6> expect;  // Fajr .. Isha
    };
    // clang-format off
    const Case cases[] = {
        {"Cairo June", CAIRO_LAT, CAIRO_LNG, JUNE, 19.5, 17.5, 3,
         {"04:08:30", "05:54:39", "12:58:20", "16:32:34", "19:59:29", "21:33:03"}},
        {"Cairo December, 90 minutes", CAIRO_LAT, CAIRO_LNG, DECEMBER, 18.5, 90, 2,
         {"05:19:20", "06:47:19", "11:54:49", "14:41:24", "16:59:49", "18:29:49"}},
        {"59.9 is an angle", CAIRO_LAT, CAIRO_LNG, DECEMBER, 18.5, 59.9, 2,
         {"05:19:20", "06:47:19", "11:54:49", "14:41:24", "16:59:49", "21:41:32"}},
        {"60 is minutes", CAIRO_LAT, CAIRO_LNG, DECEMBER, 18.5, 60, 2,
         {"05:19:20", "06:47:19", "11:54:49", "14:41:24", "16:59:49", "17:59:49"}},
        {"Isha past midnight stays on the date", CAIRO_LAT, CAIRO_LNG, JUNE, 19.5, 17.5, 5.5,
         {"06:38:30", "08:24:39", "15:28:20", "19:02:34", "22:29:29", "00:03:03"}},
        {"Fajr before midnight stays on the date", CAIRO_LAT, CAIRO_LNG, JUNE, 19.5, 17.5, -5,
         {"20:08:30", "21:54:39", "04:58:20", "08:32:34", "11:59:29", "13:33:03"}},
        {"a date before 2000", CAIRO_LAT, CAIRO_LNG, 1999y / December / 31, 19.5, 17.5, 2,
         {"05:18:17", "06:50:50", "11:59:20", "14:46:45", "17:05:19", "18:28:13"}},
        {"latitude 60: no Fajr, no Isha", 60, 10, JUNE, 18, 17, 2,
         {"--", "03:56:07", "13:23:17", "18:03:49", "22:47:56", "--"}},
        {"latitude 70: only Dhuhr and Asr", 70, 20, JUNE, 18, 17, 2,
         {"--", "--", "12:43:17", "17:55:12", "--", "--"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DayTimes t = prayer_times(c.lat, c.lng, c.date, c.fajr, c.isha, c.tz);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(t[i].key, PRAYERS[i]);
            EXPECT_EQ(hms(t[i].at), c.expect[i]) << PRAYERS[i];
            if (t[i].at) {
                EXPECT_EQ(prayer::date_of(*t[i].at), c.date) << PRAYERS[i];
            }
        }
    }
}

TEST(PrayerTimesCalc, TheSunOnTheJuneDay) {
    const prayer::Sun sun = prayer::sun_on(CAIRO_LNG, JUNE, 3);
    EXPECT_EQ(sun.n, 8938);
    EXPECT_NEAR(sun.d, 8938.4132, 1e-4);
    EXPECT_NEAR(sun.decl, 23.4320, 1e-4);
    EXPECT_NEAR(sun.eqt, -0.0336, 1e-4);
    EXPECT_NEAR(sun.noon, 12.9512, 1e-4);
    EXPECT_EQ(prayer::sun_on(CAIRO_LNG, 1999y / December / 31, 2).n, -1);
    EXPECT_EQ(prayer::sun_on(CAIRO_LNG, 2000y / January / 1, 2).n, 0);
}

// Results keep their microseconds: the June Fajr is 04:08:30 and a
// fraction, not a whole second.
TEST(PrayerTimesCalc, KeepsTheFractionOfTheSecond) {
    auto fajr = *june_cairo()[0].at;
    EXPECT_GT(fajr, at(JUNE, 4, 8, 30));
    EXPECT_LT(fajr, at(JUNE, 4, 8, 31));
    EXPECT_EQ(*june_cairo()[0].at, fajr);  // the same inputs, the same result
}

TEST(PrayerTimesCalc, EveryCityAndMethodHasSixTimesOnEveryDayOfTheYear) {
    for (const auto& city : EGYPT_CITIES)
        for (const auto& m : METHODS)
            for (sys_days d = sys_days(2024y / January / 1); d < sys_days(2025y / January / 1);
                 d += days(1)) {
                DayTimes t =
                    prayer_times(city.lat, city.lng, Date(d), m.fajr_angle, m.isha_angle, 2);
                for (const auto& p : t) {
                    ASSERT_TRUE(p.at) << city.key << " " << m.key << " " << p.key;
                    ASSERT_EQ(prayer::date_of(*p.at), Date(d));
                }
                // Umm al-Qura's Isha is Maghrib and exactly 90 minutes.
                if (m.isha_angle >= 60) {
                    ASSERT_EQ(*t[5].at - *t[4].at, minutes(90));
                }
            }
}

TEST(PrayerTimesTables, CitiesAndMethodsInDisplayOrder) {
    EXPECT_EQ(EGYPT_CITIES.front().key, "القاهرة");
    EXPECT_EQ(EGYPT_CITIES[2].key, "الإسكندرية");
    EXPECT_DOUBLE_EQ(EGYPT_CITIES[13].lat, 24.0889);  // Aswan
    EXPECT_EQ(EGYPT_CITIES.back().key, "العريش");
    EXPECT_DOUBLE_EQ(EGYPT_CITIES.back().lng, 33.8031);
    ASSERT_EQ(METHODS.size(), 4u);
    EXPECT_EQ(METHODS[2].key, "أم القرى (مكة)");
    EXPECT_EQ(METHODS[2].isha_angle, 90);
    EXPECT_EQ(METHODS[3].key, "أمريكا الشمالية (ISNA)");
    EXPECT_EQ(find_city("القاهرة"), &EGYPT_CITIES[0]);
    EXPECT_EQ(find_city("Cairo"), nullptr);
    EXPECT_EQ(find_method(DEFAULT_METHOD), &METHODS[0]);
    EXPECT_EQ(find_method(""), nullptr);
}

TEST(PrayerTimesShow, CellTexts) {
    const std::pair<std::optional<LocalTime>, const char*> cases[] = {
        {at(JUNE, 4, 8, 30, 999999), "4:08 ص"},  // seconds dropped, not rounded
        {at(JUNE, 12, 58, 20), "12:58 م"},
        {at(JUNE, 16, 32, 34), "4:32 م"},
        {at(JUNE, 0, 3, 3), "12:03 ص"},
        {at(JUNE, 10, 5, 0), "10:05 ص"},
        {at(JUNE, 11, 59, 59), "11:59 ص"},
        {at(JUNE, 23, 59, 59, 999999), "11:59 م"},
        {std::nullopt, "--"},
    };
    for (const auto& [t, text] : cases) EXPECT_EQ(prayer::time_text(t), text);
    const DayTimes june = june_cairo();
    std::vector<std::string> shown;
    for (const auto& p : june) shown.push_back(prayer::time_text(p.at));
    EXPECT_EQ(shown, (std::vector<std::string>{"4:08 ص", "5:54 ص", "12:58 م", "4:32 م", "7:59 م",
                                               "9:33 م"}));
}

TEST(PrayerTimesShow, DateLineWithEnglishNames) {
    EXPECT_EQ(prayer::date_line(JUNE), "Friday 21-06-2024");
    EXPECT_EQ(prayer::date_line(1999y / December / 31), "Friday 31-12-1999");
    EXPECT_EQ(prayer::date_line(2000y / January / 2), "Sunday 02-01-2000");
    EXPECT_EQ(prayer::date_line(2026y / December / 15), "Tuesday 15-12-2026");
    EXPECT_EQ(prayer::date_line(2024y / February / 29), "Thursday 29-02-2024");
}

TEST(PrayerTimesCountdown, TargetAndTimeLeftAtMoments) {
    const DayTimes day = june_cairo();
    struct Case {
        const char* what;
        LocalTime now;
        std::string_view target;
        const char* text;
    };
    const Case cases[] = {
        {"before Fajr", at(JUNE, 3, 0, 0), FAJR, "باقي على الفجر:  01:08:30"},
        {"between Fajr and Sunrise: Dhuhr, never Sunrise", at(JUNE, 5, 0, 0), DHUHR,
         "باقي على الظهر:  07:58:20"},
        {"13:00:00", at(JUNE, 13, 0, 0), ASR, "باقي على العصر:  03:32:34"},
        {"at Asr itself: the next one", *day[3].at, MAGHRIB, "باقي على المغرب:  03:26:55"},
        {"after Isha: today's Fajr and one day", at(JUNE, 22, 0, 0), FAJR,
         "باقي على الفجر:  06:08:30"},
        {"a minute before midnight", at(JUNE, 23, 59, 0), FAJR, "باقي على الفجر:  04:09:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = prayer::next_prayer(day, c.now);
        if (!target) target = prayer::tomorrow_fajr(day);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->key, c.target);
        EXPECT_EQ(prayer::countdown_text(*target, c.now), c.text);
    }
    EXPECT_FALSE(prayer::next_prayer(day, at(JUNE, 22, 0, 0)));
    EXPECT_EQ(prayer::tomorrow_fajr(day)->at, *day[0].at + days(1));
}

TEST(PrayerTimesCountdown, HoursPastADayAndEqualTimes) {
    DayTimes day{};
    for (std::size_t i = 0; i < 6; ++i) day[i].key = PRAYERS[i];
    day[3].at = at(JUNE, 15, 0, 0);
    day[4].at = at(JUNE, 15, 0, 0);
    auto t = prayer::next_prayer(day, at(JUNE, 14, 0, 0));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->key, ASR);  // equal times: the earlier in the day's order
    prayer::Target far{FAJR, at(JUNE, 4, 0, 0) + days(1)};
    EXPECT_EQ(prayer::countdown_text(far, at(JUNE, 0, 0, 1)), "باقي على الفجر:  27:59:59");
    // Only Sunrise later than now: no target today.
    day[1].at = at(JUNE, 16, 0, 0);
    EXPECT_FALSE(prayer::next_prayer(day, at(JUNE, 15, 30, 0)));
    EXPECT_FALSE(prayer::tomorrow_fajr(day));  // no Fajr that day
}

TEST(PrayerTimesSettings, WhatThePageAndTheBackgroundCopyTakeFromTheFile) {
    const prayer::Selection def{std::string(DEFAULT_CITY), std::string(DEFAULT_METHOD)};
    const prayer::Selection giza_mwl{"الجيزة", "رابطة العالم الإسلامي"};
    struct Case {
        const char* what;
        Json cfg;
        std::optional<prayer::Selection> stored;  // the background copy's reading
    };
    const Case cases[] = {
        {"both keys", Json{{"city", "الجيزة"}, {"method", "رابطة العالم الإسلامي"}}, giza_mwl},
        {"members the other way round",
         Json{{"method", "رابطة العالم الإسلامي"}, {"city", "الجيزة"}}, giza_mwl},
        {"unknown city", Json{{"city", "Cairo"}, {"method", DEFAULT_METHOD}}, std::nullopt},
        {"unknown method", Json{{"city", "الجيزة"}, {"method", "x"}}, std::nullopt},
        {"missing method", Json{{"city", "الجيزة"}}, std::nullopt},
        {"a number for the city", Json{{"city", 3}, {"method", DEFAULT_METHOD}}, std::nullopt},
        {"an array", Json::array({"الجيزة", DEFAULT_METHOD}), std::nullopt},
        {"a text", Json("القاهرة"), std::nullopt},
        {"null", Json(), std::nullopt},
        {"empty object", Json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(prayer::stored_selection(c.cfg), c.stored);
        EXPECT_EQ(prayer::page_selection(c.cfg), c.stored.value_or(def));
    }
    Json j = prayer::cfg_json(giza_mwl);
    EXPECT_EQ(j.dump(), R"({"city":"الجيزة","method":"رابطة العالم الإسلامي"})");
}

// Dhuhr of the June day is 12:58:20 and a fraction.
TEST(PrayerTimesAlerts, ChecksAroundDhuhr) {
    const DayTimes day = june_cairo();
    using V = std::vector<std::string_view>;
    {
        prayer::Given given;
        EXPECT_EQ(prayer::check_alerts(day, at(JUNE, 12, 58, 10), given), V{});
        EXPECT_EQ(prayer::check_alerts(day, at(JUNE, 12, 58, 40), given), V{DHUHR});
        EXPECT_EQ(prayer::check_alerts(day, at(JUNE, 12, 59, 10), given), V{});
        EXPECT_EQ(given, (prayer::Given{{"2024-06-21", "الظهر"}}));
    }
    {
        prayer::Given given;  // a first check 65 seconds late
        EXPECT_EQ(prayer::check_alerts(day, at(JUNE, 12, 59, 25), given), V{});
        EXPECT_TRUE(given.empty());
    }
    const LocalTime dhuhr = *day[2].at;
    const std::pair<LocalTime, bool> edges[] = {
        {dhuhr - microseconds(1), false},
        {dhuhr, true},
        {dhuhr + seconds(60) - microseconds(1), true},
        {dhuhr + seconds(60), false},
    };
    for (const auto& [now, due] : edges) {
        prayer::Given given;
        EXPECT_EQ(prayer::check_alerts(day, now, given).size(), due ? 1u : 0u);
    }
    // Sunrise never alerts; yesterday's Dhuhr does not stand for today's.
    prayer::Given given{{"2024-06-20", "الظهر"}};
    EXPECT_EQ(prayer::check_alerts(day, *day[1].at + seconds(5), given), V{});
    EXPECT_EQ(prayer::check_alerts(day, dhuhr + seconds(5), given), V{DHUHR});
}

TEST(PrayerTimesAlerts, TheSetIsEmptiedDuringTheMinuteAt0005) {
    const DayTimes day = june_cairo();
    const std::pair<LocalTime, bool> cases[] = {
        {at(JUNE, 0, 4, 59, 999999), false}, {at(JUNE, 0, 5, 0), true},
        {at(JUNE, 0, 5, 59), true},          {at(JUNE, 0, 6, 0), false},
        {at(JUNE, 12, 5, 0), false},
    };
    for (const auto& [now, emptied] : cases) {
        prayer::Given given{{"2024-06-20", "العشاء"}};
        prayer::check_alerts(day, now, given);
        EXPECT_EQ(given.empty(), emptied) << prayer::time_text(now);
    }
}

// A whole day of checks every 30 seconds: each prayer but Sunrise alerts
// once, in order, at the first check in its minute.
TEST(PrayerTimesAlerts, ADayOfChecksAlertsFiveTimes) {
    const DayTimes day = june_cairo();
    prayer::Given given;
    std::vector<std::pair<std::string_view, LocalTime>> alerts;
    for (LocalTime now = at(JUNE, 0, 0, 7); now < at(JUNE, 0, 0, 7) + days(1); now += seconds(30))
        for (auto key : prayer::check_alerts(day, now, given)) alerts.emplace_back(key, now);
    ASSERT_EQ(alerts.size(), 5u);
    const std::string_view order[] = {FAJR, DHUHR, ASR, MAGHRIB, ISHA};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(alerts[i].first, order[i]);
        const auto& p = *std::find_if(day.begin(), day.end(),
                                      [&](const PrayerTime& t) { return t.key == order[i]; });
        EXPECT_GE(alerts[i].second, *p.at);
        EXPECT_LT(alerts[i].second - *p.at, seconds(30));
    }
}

TEST(PrayerTimesOffset, RoundsToHalfHoursWithTiesToEven) {
    const std::pair<int, double> cases[] = {
        {2 * 3600, 2.0}, {3 * 3600, 3.0},      {19800, 5.5}, {-12600, -3.5},
        {900, 0.0},      {2700, 1.0},          {-900, 0.0},  {-2700, -1.0},
        {20700, 6.0},    {3 * 3600 + 59, 3.0}, {1200, 0.5},  {14 * 3600, 14.0},
    };
    for (const auto& [secs, hours] : cases)
        EXPECT_EQ(prayer::offset_hours(seconds(secs)), hours) << secs;
}

// The machine's zone at a given moment, set through TZ.
class ZoneClock : public ::testing::Test {
  protected:
    std::optional<std::string> old_tz;
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) old_tz = tz;
    }
    void TearDown() override {
        set_prayer_clock({});
        if (old_tz)
            ::setenv("TZ", old_tz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    void use(const char* tz, sys_seconds instant) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        set_prayer_clock([instant] { return system_clock::time_point(instant); });
    }
};

TEST_F(ZoneClock, TzOffsetFollowsTheZoneAndItsSummerTime) {
    const sys_seconds summer = sys_days(JUNE) + hours(10);
    const sys_seconds winter = sys_days(DECEMBER) + hours(10);
    struct Case {
        const char* tz;
        sys_seconds when;
        double offset;
    };
    const Case cases[] = {
        {"EET-2", summer, 2.0},
        {"Africa/Cairo", summer, 3.0},
        {"Africa/Cairo", winter, 2.0},
        {"Asia/Kolkata", summer, 5.5},
        {"America/St_Johns", winter, -3.5},
        {"<-0330>3:30", summer, -3.5},
        {"Asia/Kathmandu", summer, 6.0},  // +5:45, a tie: to the even 12 half hours
        {"UTC", summer, 0.0},
    };
    for (const auto& c : cases) {
        use(c.tz, c.when);
        EXPECT_EQ(PrayerTimes::tz_offset(), c.offset) << c.tz;
    }
    use("Africa/Cairo", summer);
    EXPECT_EQ(read_clock().local, at(JUNE, 13, 0, 0));
}

TEST_F(ZoneClock, ComputeUsesTodayAndTheOffsetOfTheMachine) {
    use("Africa/Cairo", sys_days(JUNE) + hours(10));
    EXPECT_EQ(PrayerTimes::compute("القاهرة", DEFAULT_METHOD), june_cairo());
    // The same moment at UTC+5:30 and at UTC+2: the same date, every time
    // 3.5 hours later on the clock.
    use("Asia/Kolkata", sys_days(DECEMBER) + hours(6));
    DayTimes india = PrayerTimes::compute("القاهرة", DEFAULT_METHOD);
    use("EET-2", sys_days(DECEMBER) + hours(6));
    DayTimes egypt = PrayerTimes::compute("القاهرة", DEFAULT_METHOD);
    for (std::size_t i = 0; i < 6; ++i) {
        auto shift = (*india[i].at - *egypt[i].at + days(1)) % days(1);
        EXPECT_EQ(duration_cast<seconds>(shift + microseconds(500000)), minutes(210)) << PRAYERS[i];
    }
    EXPECT_THROW(PrayerTimes::compute("Cairo", DEFAULT_METHOD), std::invalid_argument);
    EXPECT_THROW(PrayerTimes::compute("القاهرة", "x"), std::invalid_argument);
}

}  // namespace
