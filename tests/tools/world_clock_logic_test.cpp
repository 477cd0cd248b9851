/*
 * Checks the world clock's time, day and difference texts with no window involved. Most cases
 * build a fixed UTC instant, so the machine's own clock and zone cannot change the result, and
 * pass it either to rows for the whole table or to time_text and day_text with an offset in hours.
 * The last test pins the order of the places and their differences, which hold at any moment.
 */
#include "tools/tools_daily2/world_clock_logic.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tools_daily2::world_clock;
using namespace std::chrono;

namespace {

// 2026-01-01 was a Thursday.
system_clock::time_point utc(int y, unsigned m, unsigned d, int h, int min) {
    return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min);
}

// The pointer aims into the caller's vector, so it is good only while that vector lives unchanged;
// an unlisted place gives nullptr.
const Row* find_row(const std::vector<Row>& rs, const std::string& place) {
    for (const auto& r : rs)
        if (r.place == place) return &r;
    return nullptr;
}

TEST(WorldClockLogic, ThursdayHalfPastElevenUtc) {
    const auto rs = rows(utc(2026, 1, 1, 23, 30));
    struct Case {
        std::string place, time, day;
    };
    const Case cases[] = {
        {"مصر / السعودية (القاهرة)", "01:30 ص", "Fri 02/01"},
        {"اليابان", "08:30 ص", "Fri 02/01"},
        {"نيويورك (USA شرق)", "06:30 م", "Thu 01/01"},
        {"الهند", "05:00 ص", "Fri 02/01"},
        {"لندن (UK)", "11:30 م", "Thu 01/01"},
        {"كاليفورنيا (USA غرب)", "03:30 م", "Thu 01/01"},
        {"أستراليا (سيدني)", "10:30 ص", "Fri 02/01"},
        {"البرازيل", "08:30 م", "Thu 01/01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const Row* r = find_row(rs, c.place);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->time, c.time);
        EXPECT_EQ(r->day, c.day);
    }
}

TEST(WorldClockLogic, NoonAndMidnightOnTheTwelveHourClock) {
    struct Case {
        int h, min;
        std::string time;
    };
    // Hours 0 and 12 both show as 12 and only the suffix tells them apart; 13:00 wraps to 01:00.
    const Case cases[] = {
        {12, 5, "12:05 م"}, {0, 5, "12:05 ص"},   {11, 59, "11:59 ص"},
        {13, 0, "01:00 م"}, {23, 59, "11:59 م"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // London's offset is 0, so the place's time is the UTC time.
        EXPECT_EQ(time_text(utc(2026, 3, 15, c.h, c.min), 0), c.time);
    }
}

TEST(WorldClockLogic, DayCrossesMonthAndYearEnds) {
    // 22:00 plus five and a half hours is 03:30 on 1 January 2027.
    EXPECT_EQ(day_text(utc(2026, 12, 31, 22, 0), 5.5), "Fri 01/01");
    EXPECT_EQ(day_text(utc(2026, 3, 1, 2, 0), -5), "Sat 28/02");
    EXPECT_EQ(time_text(utc(2026, 3, 1, 2, 0), -5), "09:00 م");
}

TEST(WorldClockLogic, EveryZoneInOrderWithItsDifference) {
    // Differences count from Cairo's +2, so India's +5.5 gives +3.5 and London's 0 gives -2. The
    // isolate characters U+2068 and U+2069 keep the sign beside its digits in right-to-left text.
    const std::pair<const char*, const char*> expected[] = {
        {"مصر / السعودية (القاهرة)", "نفس توقيتك"},
        {"الإمارات (دبي)", "\u2068+2\u2069 ساعة"},
        {"الكويت / العراق", "\u2068+1\u2069 ساعة"},
        {"تركيا", "\u2068+1\u2069 ساعة"},
        {"المغرب", "\u2068-1\u2069 ساعة"},
        {"لندن (UK)", "\u2068-2\u2069 ساعة"},
        {"ألمانيا / فرنسا", "\u2068-1\u2069 ساعة"},
        {"نيويورك (USA شرق)", "\u2068-7\u2069 ساعة"},
        {"كاليفورنيا (USA غرب)", "\u2068-10\u2069 ساعة"},
        {"الصين", "\u2068+6\u2069 ساعة"},
        {"اليابان", "\u2068+7\u2069 ساعة"},
        {"الهند", "\u2068+3.5\u2069 ساعة"},
        {"روسيا (موسكو)", "\u2068+1\u2069 ساعة"},
        {"أستراليا (سيدني)", "\u2068+9\u2069 ساعة"},
        {"البرازيل", "\u2068-5\u2069 ساعة"},
    };
    const auto rs = rows(system_clock::now());
    // Stops here on a size mismatch, since the loop indexes both lists together.
    ASSERT_EQ(rs.size(), std::size(expected));
    for (size_t i = 0; i < rs.size(); ++i) {
        EXPECT_EQ(rs[i].place, expected[i].first);
        EXPECT_EQ(rs[i].diff, expected[i].second) << rs[i].place;
    }
}

}  // namespace
