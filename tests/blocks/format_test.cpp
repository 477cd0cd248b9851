/*
 * Pins down the exact text that helpers::human and helpers::money give for a double. Most tests
 * walk a table of Case rows and compare each result with its expected string, while special values
 * are checked one by one. The two formats differ: human keeps one decimal even for whole numbers,
 * money drops trailing zeros and groups digits by threes. No state is shared, so the tests can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "blocks/helpers.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// The expected text is compared by content, since the other side of the comparison is a
// std::string.
struct Case {
    double in;
    const char* out;
};

TEST(Human, PicksTheUnitBeforeRounding) {
    // 1048575 / 1024 is about 1023.999, still under 1024, so the unit stays KB although one
    // decimal rounds it up to 1024.0.
    const Case cases[] = {
        {0, "0.0 B"},
        {500, "500.0 B"},
        {1023, "1023.0 B"},
        {1023.96, "1024.0 B"},  // below 1024, so still bytes
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {10485760, "10.0 MB"},
        {std::pow(1024.0, 3), "1.0 GB"},
        {std::pow(1024.0, 4), "1.0 TB"},
        {std::pow(1024.0, 5), "1.0 PB"},
        {std::pow(1024.0, 6), "1024.0 PB"},  // no unit beyond PB
        {1.5 * std::pow(1024.0, 6), "1536.0 PB"},
    };
    for (const auto& c : cases) EXPECT_EQ(helpers::human(c.in), c.out) << c.in;
}

TEST(Human, RoundsTheExactValueHalfToEven) {
    const Case cases[] = {
        {0.25, "0.2"},     // exact tie: even digit
        {0.75, "0.8"},     // exact tie: even digit
        {0.35, "0.3"},     // stored as 0.34999...
        {0.05, "0.1"},     // stored as 0.05000000000000000277
        {99.95, "100.0"},  // stored as 99.9500000000000028
        {1024 * 2.25, "2.2"}, {1024 * 2.75, "2.8"},
    };
    // Only the number is compared, so rows may land in different units: 1024 * 2.25 is exactly
    // 2.25 KB, a true tie that gives 2.2.
    for (const auto& c : cases) {
        std::string got = helpers::human(c.in);
        EXPECT_EQ(got.substr(0, got.find(' ')), c.out) << c.in;
    }
}

TEST(Human, OddValuesGiveTextAndNeverHang) {
    EXPECT_EQ(helpers::human(-0.0), "0.0 B");
    EXPECT_EQ(helpers::human(-5000), "-5000.0 B");
    EXPECT_EQ(helpers::human(0.04), "0.0 B");
    EXPECT_EQ(helpers::human(INF), "inf PB");
    // Negative amounts stay in bytes whatever their size, so only positive infinity climbs to the
    // last unit.
    EXPECT_EQ(helpers::human(-INF), "-inf B");
    EXPECT_EQ(helpers::human(NaN), "nan B");
    const std::string huge = helpers::human(std::numeric_limits<double>::max());
    EXPECT_EQ(huge.substr(huge.size() - 5), ".0 PB");
    // The quotient is about 1.6e293, which is 294 digits plus the five characters of ".0 PB".
    EXPECT_GT(huge.size(), 290u);  // every digit of 1.8e308 / 1024^5
}

TEST(Money, WholeAmountsHaveNoDecimals) {
    // The sign takes no part in the grouping: six digits after a minus give "-999,999", with no
    // comma before the first group.
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {85000, "85,000"},
        {1234567, "1,234,567"},
        {-1000, "-1,000"},
        {-999999, "-999,999"},
        {1e15, "1,000,000,000,000,000"},
    };
    for (const auto& c : cases) EXPECT_EQ(helpers::money(c.in), c.out) << c.in;
}

TEST(Money, FractionsKeepAtMostTwoDecimals) {
    // The sign is settled after rounding: -0.5 keeps its minus, -0.004 becomes plain 0.
    const Case cases[] = {
        {2125.5, "2,125.5"},
        {1234.5, "1,234.5"},
        {1234.567, "1,234.57"},
        {2.675, "2.67"},  // stored as 2.67499...
        {0.125, "0.12"},  // exact tie: even digit
        {0.375, "0.38"},  // exact tie: even digit
        {1234.999, "1,235"},
        {999.999, "1,000"},  // rounding carries into a new group
        {0.004, "0"},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {-1234.5, "-1,234.5"},
        {-0.5, "-0.5"},
        {-0.004, "0"},  // nothing left to be negative
        {1e15 + 0.5, "1,000,000,000,000,000.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(helpers::money(c.in), c.out) << c.in;
}

TEST(Money, NonFiniteAmountsReadAsWords) {
    EXPECT_EQ(helpers::money(-0.0), "0");
    EXPECT_EQ(helpers::money(INF), "inf");
    EXPECT_EQ(helpers::money(-INF), "-inf");
    EXPECT_EQ(helpers::money(NaN), "nan");
    const std::string max = helpers::money(std::numeric_limits<double>::max());
    // The largest double has 309 digits, a multiple of three, so the first group is a full one.
    EXPECT_EQ(max.substr(0, 8), "179,769,");
    EXPECT_EQ(max.find('.'), std::string::npos);
}

}  // namespace
