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

// Degrees, north and east positive.
constexpr double CAIRO_LAT = 30.0444, CAIRO_LNG = 31.2357;

// "hh:mm:ss" of a time, fractions dropped; "--" for none.
std::string hms(const std::optional<LocalTime>& t) {
    // Latitudes far from the equator have days on which a prayer has no time, so an empty value is
    // an ordinary result here.
    if (!t) return "--";
    // Taking off the day's midnight leaves the time of day, and the cast to seconds cuts the
    // fraction: 04:08:30.9 prints as 04:08:30.
    long long s = duration_cast<seconds>(*t - floor<days>(*t)).count();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

// Builds the moment by adding to the date's midnight, with no time zone involved. The microseconds
// let a test stand just before a boundary.
LocalTime at(Date d, int h, int m, int s, int us = 0) {
    return LocalTime(local_days(d).time_since_epoch() + hours(h) + minutes(m) + seconds(s) +
                     microseconds(us));
}

// Close to the longest and the shortest day of the year, where the times lie near their extremes.
constexpr Date JUNE = 2024y / June / 21;
constexpr Date DECEMBER = 2024y / December / 21;

// The day most tests below share: a Fajr angle of 19.5, an Isha angle of 17.5 and UTC+3. Its times
// to the second are the first row of the next table, and the texts expected further down follow
// from them.
DayTimes june_cairo() { return prayer_times(CAIRO_LAT, CAIRO_LNG, JUNE, 19.5, 17.5, 3); }

TEST(PrayerTimesCalc, KnownDaysToTheSecond) {
    struct Case {
        const char* what;
        double lat, lng;
        Date date;
        // Below 60, isha is an angle of the sun; from 60 on it is minutes after Maghrib. With 60,
        // Maghrib at 16:59:49 puts Isha at 17:59:49, while 59.9 is still worked out as an angle
        // and gives 21:41:32.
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
        // The position in the array is part of the contract: other tests take Fajr as 0, Sunrise
        // as 1 and so on up to Isha as 5.
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(t[i].key, PRAYERS[i]);
            EXPECT_EQ(hms(t[i].at), c.expect[i]) << PRAYERS[i];
            if (t[i].at) {
                // A time pushed over midnight by the offset wraps within the asked date. Going
                // from UTC+3 to UTC+5:30 moves Isha from 21:33:03 to 24:03:03, which is kept as
                // 00:03:03 of the same day.
                EXPECT_EQ(prayer::date_of(*t[i].at), c.date) << PRAYERS[i];
            }
        }
    }
}

// Checks the steps between the inputs and the times, so a wrong prayer time can be traced to the
// declination, the equation of time or noon.
TEST(PrayerTimesCalc, TheSunOnTheJuneDay) {
    const prayer::Sun sun = prayer::sun_on(CAIRO_LNG, JUNE, 3);
    // Whole days since 1 January 2000: 8766 for the 24 years up to 2024, and 172 more to 21 June.
    EXPECT_EQ(sun.n, 8938);
    // The day count moved to local noon: 8938 + 0.5 - 31.2357 / 360 = 8938.4132.
    EXPECT_NEAR(sun.d, 8938.4132, 1e-4);
    EXPECT_NEAR(sun.decl, 23.4320, 1e-4);
    EXPECT_NEAR(sun.eqt, -0.0336, 1e-4);
    // In hours on the local clock: 12 + 3 - 31.2357 / 15 + 0.0336 = 12.9512. The equation of time
    // is subtracted, so its negative value makes noon later.
    EXPECT_NEAR(sun.noon, 12.9512, 1e-4);
    // The day before the starting date is -1 and not 0; a count that rounded toward zero would
    // make two different days equal.
    EXPECT_EQ(prayer::sun_on(CAIRO_LNG, 1999y / December / 31, 2).n, -1);
    EXPECT_EQ(prayer::sun_on(CAIRO_LNG, 2000y / January / 1, 2).n, 0);
}

// Results keep their microseconds: the June Fajr is 04:08:30 and a
// fraction, not a whole second.
TEST(PrayerTimesCalc, KeepsTheFractionOfTheSecond) {
    auto fajr = *june_cairo()[0].at;
    // Strictly greater: a result cut to whole seconds would equal 04:08:30 and fail here.
    EXPECT_GT(fajr, at(JUNE, 4, 8, 30));
    EXPECT_LT(fajr, at(JUNE, 4, 8, 31));
    EXPECT_EQ(*june_cairo()[0].at, fajr);  // the same inputs, the same result
}

// Runs each city with each method over the 366 days of a leap year. At these latitudes the sun
// reaches all the angles, so no time may be missing.
TEST(PrayerTimesCalc, EveryCityAndMethodHasSixTimesOnEveryDayOfTheYear) {
    for (const auto& city : EGYPT_CITIES)
        for (const auto& m : METHODS)
            for (sys_days d = sys_days(2024y / January / 1); d < sys_days(2025y / January / 1);
                 d += days(1)) {
                // The offset stays at 2 through the whole year; summer time does not matter to
                // what is checked here.
                DayTimes t =
                    prayer_times(city.lat, city.lng, Date(d), m.fajr_angle, m.isha_angle, 2);
                for (const auto& p : t) {
                    // ASSERT, because the next line reads the optional, and because one bad
                    // formula would otherwise print thousands of failures.
                    ASSERT_TRUE(p.at) << city.key << " " << m.key << " " << p.key;
                    ASSERT_EQ(prayer::date_of(*p.at), Date(d));
                }
                // Umm al-Qura's Isha is Maghrib and exactly 90 minutes.
                if (m.isha_angle >= 60) {
                    // Exact to the microsecond: the minutes are added to Maghrib, not worked out
                    // from the sun.
                    ASSERT_EQ(*t[5].at - *t[4].at, minutes(90));
                }
            }
}

// The tables are shown in this order, so moving a row changes the page. A lookup takes the exact
// Arabic key and returns a pointer into the table, or null when the key is unknown or empty.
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
    // The default must also be the first method in the list.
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
    // A twelve-hour clock without a leading zero: hour 0 is shown as 12 in the morning and hour 16
    // as 4 after noon. Rounding in place of cutting would turn 23:59:59.999999 into the next day's
    // midnight.
    for (const auto& [t, text] : cases) EXPECT_EQ(prayer::time_text(t), text);
    const DayTimes june = june_cairo();
    std::vector<std::string> shown;
    for (const auto& p : june) shown.push_back(prayer::time_text(p.at));
    EXPECT_EQ(shown, (std::vector<std::string>{"4:08 ص", "5:54 ص", "12:58 م", "4:32 م", "7:59 م",
                                               "9:33 م"}));
}

// Day and month have two digits, and the weekday comes from the date itself, including a leap day
// and a date before 2000.
TEST(PrayerTimesShow, DateLineWithEnglishNames) {
    EXPECT_EQ(prayer::date_line(JUNE), "Friday 21-06-2024");
    EXPECT_EQ(prayer::date_line(1999y / December / 31), "Friday 31-12-1999");
    EXPECT_EQ(prayer::date_line(2000y / January / 2), "Sunday 02-01-2000");
    EXPECT_EQ(prayer::date_line(2026y / December / 15), "Tuesday 15-12-2026");
    EXPECT_EQ(prayer::date_line(2024y / February / 29), "Thursday 29-02-2024");
}

// The target must be strictly later than now, so at Asr itself it is already Maghrib: 19:59:29 -
// 16:32:34 = 03:26:55. Sunrise is passed over: at 05:00 it would be the nearest time, yet the
// countdown runs to Dhuhr, 07:58:20 away.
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
        // After Isha nothing is left today, and the target becomes today's Fajr plus one day, not
        // a fresh calculation for tomorrow. At 22:00 that is 28:08:30 - 22:00:00 = 06:08:30.
        if (!target) target = prayer::tomorrow_fajr(day);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->key, c.target);
        EXPECT_EQ(prayer::countdown_text(*target, c.now), c.text);
    }
    EXPECT_FALSE(prayer::next_prayer(day, at(JUNE, 22, 0, 0)));
    EXPECT_EQ(prayer::tomorrow_fajr(day)->at, *day[0].at + days(1));
}

TEST(PrayerTimesCountdown, HoursPastADayAndEqualTimes) {
    // All times start out empty and just the keys are filled, so each step below adds exactly the
    // times it needs.
    DayTimes day{};
    for (std::size_t i = 0; i < 6; ++i) day[i].key = PRAYERS[i];
    day[3].at = at(JUNE, 15, 0, 0);
    day[4].at = at(JUNE, 15, 0, 0);
    auto t = prayer::next_prayer(day, at(JUNE, 14, 0, 0));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->key, ASR);  // equal times: the earlier in the day's order
    prayer::Target far{FAJR, at(JUNE, 4, 0, 0) + days(1)};
    // The hours are not wrapped at 24: from 00:00:01 to 04:00 of the next day is 27:59:59.
    EXPECT_EQ(prayer::countdown_text(far, at(JUNE, 0, 0, 1)), "باقي على الفجر:  27:59:59");
    // Only Sunrise later than now: no target today.
    day[1].at = at(JUNE, 16, 0, 0);
    EXPECT_FALSE(prayer::next_prayer(day, at(JUNE, 15, 30, 0)));
    // Without a Fajr today there is nothing to add a day to, so the caller has to cope with no
    // target at all.
    EXPECT_FALSE(prayer::tomorrow_fajr(day));  // no Fajr that day
}

// The two readers share their rules and differ on failure: stored_selection returns nothing, so
// the background copy can tell that it has no usable choice, while page_selection falls back to
// the defaults because the page must show something.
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
        // The fallback is for the pair: a known city beside an unknown method is dropped too, so
        // the page does not mix a stored half with a default half.
        EXPECT_EQ(prayer::page_selection(c.cfg), c.stored.value_or(def));
    }
    Json j = prayer::cfg_json(giza_mwl);
    // The text is compared whole, so the order of the members counts; ordered_json keeps them as
    // they were added. Fields not given in giza_mwl appear with their defaults.
    EXPECT_EQ(j.dump(), R"({"city":"الجيزة","method":"رابطة العالم الإسلامي","hijri_adjust":0,)"
                        R"("remind":false,"remind_minutes":10})");
    // What the page writes, the copy reads back.
    const prayer::Selection all{"الجيزة", "رابطة العالم الإسلامي", -1, true, 25};
    // None of these values is a default, so a field lost on writing or reading would show.
    EXPECT_EQ(prayer::stored_selection(prayer::cfg_json(all)), all);
}

// The Hijri adjustment and the reminder are read apart from the city and
// method: each bounded, each its default when it is not usable.
TEST(PrayerTimesSettings, TheAdjustmentAndTheReminderAreBounded) {
    struct Case {
        const char* what;
        Json extra;
        int adjust;
        bool remind;
        int minutes;
    };
    // A whole number out of range is moved to the nearest bound, -1 to 1 for the adjustment and 5
    // to 30 for the minutes; a value of the wrong type, a fraction included, gives the default.
    // The largest unsigned value would turn into -1 if it were converted to a signed number first,
    // yet 1 is expected, so the bound has to be applied before the conversion.
    const Case cases[] = {
        {"missing (a file of an older version)", Json::object(), 0, false, 10},
        {"in range", Json{{"hijri_adjust", 1}, {"remind", true}, {"remind_minutes", 5}}, 1, true, 5},
        {"minus one", Json{{"hijri_adjust", -1}, {"remind_minutes", 30}}, -1, false, 30},
        {"too far", Json{{"hijri_adjust", 3}, {"remind_minutes", 90}}, 1, false, 30},
        {"too far back", Json{{"hijri_adjust", -7}, {"remind_minutes", -4}}, -1, false, 5},
        {"too few minutes", Json{{"remind_minutes", 2}}, 0, false, 5},
        {"beyond 64 bits signed",
         Json{{"hijri_adjust", 18446744073709551615ULL}, {"remind_minutes", 9223372036854775808ULL}},
         1, false, 30},
        {"texts and fractions",
         Json{{"hijri_adjust", "1"}, {"remind", "true"}, {"remind_minutes", 12.5}}, 0, false, 10},
        {"a number for the flag", Json{{"remind", 1}}, 0, false, 10},
        {"null", Json{{"hijri_adjust", nullptr}, {"remind", nullptr}}, 0, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // City and method are valid in all cases, so a bad extra value must not cost the user the
        // rest of the selection.
        Json cfg{{"city", "الجيزة"}, {"method", "رابطة العالم الإسلامي"}};
        // update adds the extra members to the object and would replace members of the same name.
        cfg.update(c.extra);
        const auto s = prayer::stored_selection(cfg);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->hijri_adjust, c.adjust);
        EXPECT_EQ(s->remind, c.remind);
        EXPECT_EQ(s->remind_minutes, c.minutes);
        EXPECT_EQ(prayer::page_selection(cfg), *s);
    }
}

// Umm al-Qura dates of days whose Hijri date is known: the start of
// Ramadan, Shawwal and the year, the Eid of Dhu al-Hijjah, and the day
// before a month's start (which tells a 29-day month from a 30-day one).
TEST(PrayerTimesHijri, KnownDaysOfUmmAlQura) {
    struct Case {
        Date civil;
        prayer::HijriDate hijri;
    };
    // Pairs of neighbouring days fix the length of a month: 10 March 2024 is the 29th and 11 March
    // the 1st, so that month had 29 days, while the next one reaches the 30th on 9 April.
    const Case cases[] = {
        {2024y / March / 10, {1445, 8, 29}},   {2024y / March / 11, {1445, 9, 1}},
        {2024y / April / 9, {1445, 9, 30}},    {2024y / April / 10, {1445, 10, 1}},
        {2024y / June / 16, {1445, 12, 10}},   {2024y / June / 21, {1445, 12, 15}},
        {2024y / July / 6, {1445, 12, 30}},    {2024y / July / 7, {1446, 1, 1}},
        {2025y / February / 28, {1446, 8, 29}}, {2025y / March / 1, {1446, 9, 1}},
        {2025y / March / 29, {1446, 9, 29}},   {2025y / March / 30, {1446, 10, 1}},
        {2025y / June / 6, {1446, 12, 10}},    {2025y / June / 25, {1446, 12, 29}},
        {2025y / June / 26, {1447, 1, 1}},     {2026y / February / 17, {1447, 8, 29}},
        {2026y / February / 18, {1447, 9, 1}}, {2026y / March / 20, {1447, 10, 1}},
        {2026y / May / 27, {1447, 12, 10}},    {2026y / June / 15, {1447, 12, 29}},
        {2026y / June / 16, {1448, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(prayer::date_line(c.civil));
        const auto h = prayer::hijri_of(c.civil);
        // The conversion can have no answer, so the optional is tested before it is read.
        ASSERT_TRUE(h);
        EXPECT_EQ(*h, c.hijri) << h->day << "/" << h->month << "/" << h->year;
    }
    // 30 February can be written as a Date but is no day of the calendar; it must give nothing and
    // not slide into March.
    EXPECT_FALSE(prayer::hijri_of(2025y / February / 30));
}

// The adjustment picks the Hijri date of a neighbouring civil day and leaves the weekday alone.
// Simple arithmetic on the day number would not do: 1 Ramadan less one day is 29 Shaaban here,
// because that month had 29 days, and a step can also change the year.
TEST(PrayerTimesHijri, TheAdjustmentMovesTheDateNotTheWeekday) {
    struct Case {
        Date civil;
        int adjust;
        const char* line;
    };
    const Case cases[] = {
        {2025y / March / 1, 0, "السبت 1 رمضان 1446 هـ"},
        {2025y / March / 1, -1, "السبت 29 شعبان 1446 هـ"},
        {2025y / March / 1, 1, "السبت 2 رمضان 1446 هـ"},
        // Across the year's end, both ways.
        {2025y / June / 26, -1, "الخميس 29 ذو الحجة 1446 هـ"},
        {2025y / June / 25, 1, "الأربعاء 1 محرم 1447 هـ"},
        {2026y / June / 16, 0, "الثلاثاء 1 محرم 1448 هـ"},
        {2024y / June / 21, 0, "الجمعة 15 ذو الحجة 1445 هـ"},
    };
    for (const auto& c : cases) EXPECT_EQ(prayer::hijri_line(c.civil, c.adjust), c.line);
}

// A week from Sunday names each day once, with the month names in order
// over the year 1446 (every month's first day is a 29 or 30 days' step).
TEST(PrayerTimesHijri, WeekdaysAndMonthsInOrder) {
    const Date sunday = 2025y / June / 22;
    for (unsigned i = 0; i < 7; ++i) {
        const Date d{sys_days(sunday) + days(i)};
        const std::string line = prayer::hijri_line(d, 0);
        // A find from the end limited to position 0 asks whether the line starts with the name.
        // The space after it makes the whole word count.
        EXPECT_EQ(line.rfind(std::string(prayer::WEEKDAYS_AR[i]) + " ", 0), 0u) << line;
    }
    Date d = 2024y / July / 7;  // 1 Muharram 1446
    for (unsigned month = 1; month <= 12; ++month) {
        const auto h = prayer::hijri_of(d);
        ASSERT_TRUE(h);
        EXPECT_EQ(*h, (prayer::HijriDate{1446, month, 1}));
        // The space before the 1 keeps 11, 21 and 31 from matching. Months count from 1 and the
        // table of names from 0.
        EXPECT_NE(prayer::hijri_line(d, 0).find(" 1 " + std::string(prayer::HIJRI_MONTHS[month - 1]) +
                                                " 1446 هـ"),
                  std::string::npos);
        const auto last = prayer::hijri_of(Date{sys_days(d) + days(29)});
        ASSERT_TRUE(last);
        // The day 29 days after the 1st is either the next month's 1st, when this month has 29
        // days, or its own 30th. The step to the next 1st is chosen from that, so no month length
        // is written in the test.
        d = Date{sys_days(d) + days(last->day == 1 ? 29 : 30)};
    }
    // The twelve steps must add up to 354 days; one wrong month length would already have failed
    // at the next month's check above.
    EXPECT_EQ(d, 2025y / June / 26);  // and then 1 Muharram 1447
}

// Dhuhr of the June day is 12:58:20 and a fraction.
TEST(PrayerTimesAlerts, ChecksAroundDhuhr) {
    const DayTimes day = june_cairo();
    using V = std::vector<std::string_view>;
    {
        // The set of alerts already given belongs to the caller and passes from check to check; it
        // is what stops a second alert in the same minute.
        prayer::Given given;
        EXPECT_EQ(prayer::check_alerts(day, at(JUNE, 12, 58, 10), given), V{});
        EXPECT_EQ(prayer::check_alerts(day, at(JUNE, 12, 58, 40), given), V{DHUHR});
        // About 50 seconds after Dhuhr and so still within its minute: the silence comes from the
        // entry in the set, not from the time.
        EXPECT_EQ(prayer::check_alerts(day, at(JUNE, 12, 59, 10), given), V{});
        // An entry is the date and the prayer's key together, which lets the same prayer alert
        // again the next day.
        EXPECT_EQ(given, (prayer::Given{{"2024-06-21", "الظهر"}}));
    }
    {
        prayer::Given given;  // a first check 65 seconds late
        // A prayer missed by more than a minute, as after a late start, is let go without a word
        // and is not recorded as given.
        EXPECT_EQ(prayer::check_alerts(day, at(JUNE, 12, 59, 25), given), V{});
        EXPECT_TRUE(given.empty());
    }
    const LocalTime dhuhr = *day[2].at;
    // The window holds its first moment and not its last: from the prayer's time up to, but not
    // including, 60 seconds later.
    const std::pair<LocalTime, bool> edges[] = {
        {dhuhr - microseconds(1), false},
        {dhuhr, true},
        {dhuhr + seconds(60) - microseconds(1), true},
        {dhuhr + seconds(60), false},
    };
    for (const auto& [now, due] : edges) {
        // A fresh set for each moment, or the alert at the first edge would hide the one after it.
        prayer::Given given;
        EXPECT_EQ(prayer::check_alerts(day, now, given).size(), due ? 1u : 0u);
    }
    // Sunrise never alerts; yesterday's Dhuhr does not stand for today's.
    prayer::Given given{{"2024-06-20", "الظهر"}};
    EXPECT_EQ(prayer::check_alerts(day, *day[1].at + seconds(5), given), V{});
    EXPECT_EQ(prayer::check_alerts(day, dhuhr + seconds(5), given), V{DHUHR});
}

// Clearing the set keeps it from growing day after day. The whole minute from 00:05:00 counts, so
// checks 30 seconds apart cannot step over it, and the hour is compared as well: 12:05 leaves the
// set alone.
TEST(PrayerTimesAlerts, TheSetIsEmptiedDuringTheMinuteAt0005) {
    const DayTimes day = june_cairo();
    const std::pair<LocalTime, bool> cases[] = {
        {at(JUNE, 0, 4, 59, 999999), false}, {at(JUNE, 0, 5, 0), true},
        {at(JUNE, 0, 5, 59), true},          {at(JUNE, 0, 6, 0), false},
        {at(JUNE, 12, 5, 0), false},
    };
    for (const auto& [now, emptied] : cases) {
        // The entry is from the day before, and no prayer is due at the moments tested, so what is
        // left in the set depends on the clearing alone.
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
    // The start at 7 seconds past keeps the checks off whole minutes. With a step of 30 seconds
    // and a window of 60, a prayer's window holds two checks, so both the finding and the not
    // repeating are tested.
    for (LocalTime now = at(JUNE, 0, 0, 7); now < at(JUNE, 0, 0, 7) + days(1); now += seconds(30))
        for (auto key : prayer::check_alerts(day, now, given)) alerts.emplace_back(key, now);
    // ASSERT, because the loop below reads five entries by index.
    ASSERT_EQ(alerts.size(), 5u);
    const std::string_view order[] = {FAJR, DHUHR, ASR, MAGHRIB, ISHA};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(alerts[i].first, order[i]);
        const auto& p = *std::find_if(day.begin(), day.end(),
                                      [&](const PrayerTime& t) { return t.key == order[i]; });
        EXPECT_GE(alerts[i].second, *p.at);
        // The first check in the window comes less than one step after the prayer; a later one
        // would mean that a due check had been passed over.
        EXPECT_LT(alerts[i].second - *p.at, seconds(30));
    }
}

// The June day and the day after, as the background copy passes them.
std::array<DayTimes, 2> june_and_next() {
    // The second day is calculated for its own date, since a reminder for an early prayer tomorrow
    // can fall due this evening.
    return {june_cairo(),
            prayer_times(CAIRO_LAT, CAIRO_LNG, Date{sys_days(JUNE) + days(1)}, 19.5, 17.5, 3)};
}

// Checks in sequence, each with the minutes the settings held then. Asr of
// the June day is 16:32:34 and a fraction.
TEST(PrayerTimesReminders, ChecksWithTheSettingsOfTheirMoment) {
    const auto both = june_and_next();
    // The steps below are written relative to this, fraction included, so they land exactly where
    // they say around the reminder's time.
    const LocalTime asr = *both[0][3].at;
    using V = std::vector<std::string_view>;
    struct Step {
        LocalTime now;
        int minutes;
        V due;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // A reminder falls due at the prayer's time less the minutes and stays due for one minute,
    // like an alert. The minutes are read afresh at each check: a change from 10 to 5 before the
    // reminder moves it, while a change after it gives no second one, because the set records the
    // prayer and not the minutes used.
    const Case cases[] = {
        {"ten minutes before, once",
         {{asr - minutes(10) - seconds(5), 10, V{}},
          {asr - minutes(10) + seconds(25), 10, V{ASR}},
          {asr - minutes(10) + seconds(55), 10, V{}},
          {asr - seconds(5), 10, V{}}}},
        {"a first check 59 seconds late still reminds",
         {{asr - minutes(10) + seconds(59), 10, V{ASR}}}},
        {"a reminder time already past at start gives none",
         {{asr - minutes(9), 10, V{}}, {asr - minutes(4), 10, V{}}, {asr - seconds(1), 10, V{}}}},
        {"the minutes changed before the reminder: the new time counts",
         {{asr - minutes(10) + seconds(10), 5, V{}},
          {asr - minutes(5) + seconds(10), 5, V{ASR}}}},
        {"the minutes changed after the reminder: no second one",
         {{asr - minutes(10) + seconds(10), 10, V{ASR}},
          {asr - minutes(5) + seconds(10), 5, V{}}}},
        {"Sunrise is never reminded",
         {{*both[0][1].at - minutes(10) + seconds(10), 10, V{}}}},
        {"thirty minutes before Fajr",
         {{*both[0][0].at - minutes(30) + seconds(1), 30, V{FAJR}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One set for all steps of a case, so a step sees what the earlier ones reminded.
        prayer::Given given;
        for (const auto& step : c.steps) {
            V keys;
            // The keys alone are compared here; the prayer's time that a reminder carries is
            // checked in the test across midnight.
            for (const auto& r : prayer::check_reminders(both, step.now, minutes(step.minutes), given))
                keys.push_back(r.key);
            EXPECT_EQ(keys, step.due) << prayer::time_text(step.now);
        }
    }
}

// A prayer just after midnight is reminded the evening before, under its
// own date; the next day's checks do not remind it again.
TEST(PrayerTimesReminders, AcrossMidnight) {
    const Date d1 = JUNE, d2{sys_days(JUNE) + days(1)}, d3{sys_days(JUNE) + days(2)};
    auto day = [](Date d, int isha_h, int isha_m, int fajr_h, int fajr_m) {
        DayTimes t = june_cairo();
        // Moves each time to date d by taking off one midnight and adding the other; an empty time
        // stays empty. Isha and Fajr are then set by hand, to bring Fajr close to midnight.
        for (auto& p : t) p.at = p.at ? std::optional(*p.at - local_days(JUNE) + local_days(d)) : p.at;
        t[5].at = at(d, isha_h, isha_m, 0);
        t[0].at = at(d, fajr_h, fajr_m, 0);
        return t;
    };
    const std::array<DayTimes, 2> evening = {day(d1, 23, 30, 4, 0), day(d2, 23, 30, 0, 5)};
    // After midnight the pair moves on by one day, so the Fajr that was in the second place is now
    // in the first. The set has to recognise it all the same.
    const std::array<DayTimes, 2> morning = {evening[1], day(d3, 23, 30, 4, 0)};
    prayer::Given given;
    // Fajr is at 00:05, so ten minutes before it is 23:55 on the evening of d1, and this check
    // comes 10 seconds into that minute.
    auto due = prayer::check_reminders(evening, at(d1, 23, 55, 10), minutes(10), given);
    ASSERT_EQ(due.size(), 1u);
    // The reminder carries the time of the prayer, not the time of the reminding.
    EXPECT_EQ(due[0], (prayer::Reminder{FAJR, at(d2, 0, 5, 0)}));
    EXPECT_TRUE(given.contains({"2024-06-22", "الفجر"}));
    // With 5 minutes the reminder's time is exactly 00:00 of d2, so this check would be due by the
    // clock; the entry made the evening before holds it back.
    EXPECT_TRUE(prayer::check_reminders(morning, at(d2, 0, 0, 0), minutes(5), given).empty());
    EXPECT_TRUE(prayer::check_reminders(morning, at(d2, 0, 0, 5), minutes(5), given).empty());
}

TEST(PrayerTimesReminders, OldEntriesAreDroppedAndADayOfChecksRemindsFiveTimes) {
    const auto both = june_and_next();
    prayer::Given given{{"2024-06-19", "العصر"}, {"2024-06-20", "العصر"}};
    prayer::check_reminders(both, at(JUNE, 0, 0, 7), minutes(15), given);
    // On 21 June the entry of the 19th goes and that of the 20th stays: one day back is kept and
    // anything older is dropped.
    EXPECT_EQ(given, (prayer::Given{{"2024-06-20", "العصر"}}));

    std::vector<std::pair<std::string_view, LocalTime>> seen;
    // Both days are passed in, yet five reminders are right: tomorrow's Fajr would be reminded at
    // about 03:53, after the loop has ended at 00:00:07.
    for (LocalTime now = at(JUNE, 0, 0, 7); now < at(JUNE, 0, 0, 7) + days(1); now += seconds(30))
        for (const auto& r : prayer::check_reminders(both, now, minutes(15), given))
            seen.emplace_back(r.key, now);
    ASSERT_EQ(seen.size(), 5u);
    const std::string_view order[] = {FAJR, DHUHR, ASR, MAGHRIB, ISHA};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[i].first, order[i]);
        const auto& p = *std::find_if(both[0].begin(), both[0].end(),
                                      [&](const PrayerTime& t) { return t.key == order[i]; });
        EXPECT_GE(seen[i].second, *p.at - minutes(15));
        // The delay is measured from the reminder's own time, the prayer less 15 minutes, and
        // stays under one step of the loop.
        EXPECT_LT(seen[i].second - (*p.at - minutes(15)), seconds(30));
    }
}

// Arabic counts 3 to 10 with the plural and from 11 on with the singular, so the word for minutes
// changes between 10 and 11.
TEST(PrayerTimesReminders, TextCountsInArabic) {
    const std::pair<int, const char*> cases[] = {
        {5, "فاضل 5 دقايق على العصر"},
        {10, "فاضل 10 دقايق على العصر"},
        {11, "فاضل 11 دقيقة على العصر"},
        {30, "فاضل 30 دقيقة على العصر"},
    };
    for (const auto& [m, text] : cases) EXPECT_EQ(prayer::reminder_text(ASR, m), text);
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
    // Empty when TZ was not set at all, which is not the same as TZ set to an empty text; TearDown
    // restores either state. The text is copied because setenv may invalidate the pointer that
    // getenv returned.
    std::optional<std::string> old_tz;
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) old_tz = tz;
    }
    // Runs after a failed assertion as well, so neither the fixed clock nor the zone leaks into
    // the next test. An empty function puts the real clock back.
    void TearDown() override {
        set_prayer_clock({});
        if (old_tz)
            ::setenv("TZ", old_tz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // The C library takes up a changed TZ at tzset, so the variable alone is not enough. A second
    // call within a test simply replaces the zone and the moment.
    void use(const char* tz, sys_seconds instant) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        // The moment is captured by value, because the clock is read after this function has
        // returned.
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
    // In the POSIX form the sign is reversed: "EET-2" is two hours ahead of UTC and has no summer
    // time, and "<-0330>3:30" is three and a half behind. The names with a slash need the system's
    // zone database; Cairo gives 3 in June and 2 in December.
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
    // 10:00 UTC with three hours of summer time is 13:00 on the local clock.
    EXPECT_EQ(read_clock().local, at(JUNE, 13, 0, 0));
}

TEST_F(ZoneClock, ComputeUsesTodayAndTheOffsetOfTheMachine) {
    use("Africa/Cairo", sys_days(JUNE) + hours(10));
    // Equal to the microsecond, which ties together the city's coordinates, the default method's
    // angles and the offset read from the machine.
    EXPECT_EQ(PrayerTimes::compute("القاهرة", DEFAULT_METHOD), june_cairo());
    // The same moment at UTC+5:30 and at UTC+2: the same date, every time
    // 3.5 hours later on the clock.
    use("Asia/Kolkata", sys_days(DECEMBER) + hours(6));
    DayTimes india = PrayerTimes::compute("القاهرة", DEFAULT_METHOD);
    use("EET-2", sys_days(DECEMBER) + hours(6));
    DayTimes egypt = PrayerTimes::compute("القاهرة", DEFAULT_METHOD);
    for (std::size_t i = 0; i < 6; ++i) {
        // Times wrap within their date, so a later clock time can look earlier; adding a day
        // before the remainder brings such a difference back: -20.5 + 24 = 3.5 hours.
        auto shift = (*india[i].at - *egypt[i].at + days(1)) % days(1);
        // The cast cuts fractions, so half a second is added first; otherwise a difference one
        // microsecond short of 210 minutes would come out a whole second short.
        EXPECT_EQ(duration_cast<seconds>(shift + microseconds(500000)), minutes(210)) << PRAYERS[i];
    }
    // Unlike the reading of settings, compute has no fallback: an unknown city or method is a
    // mistake of the caller and throws.
    EXPECT_THROW(PrayerTimes::compute("Cairo", DEFAULT_METHOD), std::invalid_argument);
    EXPECT_THROW(PrayerTimes::compute("القاهرة", "x"), std::invalid_argument);
}

}  // namespace
