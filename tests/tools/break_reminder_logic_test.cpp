/*
 * Tests the break reminder's decisions on made-up times, with no window or real clock. The first
 * tests cover reading and saving the settings, then single checks made at a fixed moment. The two
 * simulate functions repeat the check every 20 seconds through a day: one calls due() and goes by
 * the clock alone, the other calls decide() and adds idle time and full-screen windows. LastPopped
 * is the state that carries from one check to the next, and both calls update it, so every case
 * needs a fresh one.
 */
#include "tools/tools_daily2/break_reminder_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tools_daily2::breaks;
using Json = nlohmann::ordered_json;

constexpr double NINE = 9 * 3600;  // the background copy starts at 09:00:00
// Positions in Settings, LastPopped and the array of acts, which all keep this order.
constexpr std::size_t EYE = 0, WATER = 1, MOVE = 2;

// Seconds since midnight: at(9, 20) is 32400 + 1200 = 33600.
double at(int h, int m, int s = 0) { return h * 3600 + m * 60 + s; }

TEST(BreakReminderLogic, SettingsMembersAreLookedUpOneByOne) {
    struct Case {
        const char* name;
        Json file;
        Settings want;
    };
    // Minutes and on/off for eye, water and move, in that order. A missing or mistyped member
    // falls back to its own default and leaves the others as read.
    const Settings defaults{{{20, true}, {60, true}, {90, true}}};
    const std::vector<Case> cases = {
        {"no file", Json::object(), defaults},
        {"not an object", Json::array({1, 2}), defaults},
        {"null", nullptr, defaults},
        {"some members",
         {{"water", 45}, {"move_on", false}},
         {{{20, true}, {45, true}, {90, false}}}},
        {"all members",
         {{"eye", 5},
          {"water", 6},
          {"move", 7},
          {"eye_on", false},
          {"water_on", false},
          {"move_on", true}},
         {{{5, false}, {6, false}, {7, true}}}},
        {"other types count as missing",
         {{"eye", "30"},
          {"water", true},
          {"move", nullptr},
          {"eye_on", 0},
          {"water_on", "no"},
          {"move_on", Json::array()}},
         defaults},
        // Held to the page's range: a hand-edited 0 or -5 would pop at
        // every check.
        {"zero and negatives rise to 5",
         {{"eye", 0}, {"water", -5}, {"move", -1e9}},
         {{{5, true}, {5, true}, {5, true}}}},
        {"past 240 falls to 240",
         {{"eye", 241}, {"water", 1e300}},
         {{{240, true}, {240, true}, {90, true}}}},
        {"fractions are cut like typed ones",
         {{"eye", 7.9}, {"water", 0.5}, {"move", 240.9}},
         {{{7, true}, {5, true}, {240, true}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(settings_from(c.file), c.want) << c.name;
}

TEST(BreakReminderLogic, SavedFileHoldsEightMembersInOrder) {
    // The text is compared, so the order of members counts too; ordered_json keeps them as they
    // were inserted, where plain nlohmann::json would sort them by name.
    auto j = settings_json({5, 60, 240}, {true, false, true}, {false, true});
    EXPECT_EQ(j.dump(),
              R"({"eye":5,"water":60,"move":240,"eye_on":true,"water_on":false,"move_on":true,)"
              R"("idle_on":false,"fullscreen_on":true})");
    EXPECT_EQ(watch_from(j), (Watch{false, true}));
}

TEST(BreakReminderLogic, WatchChoicesAreOnUnlessSavedOff) {
    struct Case {
        const char* name;
        Json file;
        Watch want;
    };
    const std::vector<Case> cases = {
        {"a file from before the choices", {{"eye", 20}, {"eye_on", true}}, {true, true}},
        {"no file", Json::object(), {true, true}},
        {"not an object", Json::array(), {true, true}},
        {"both off", {{"idle_on", false}, {"fullscreen_on", false}}, {false, false}},
        {"one off", {{"fullscreen_on", false}}, {true, false}},
        {"other types count as missing", {{"idle_on", 0}, {"fullscreen_on", "no"}}, {true, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(watch_from(c.file), c.want) << c.name;
}

// One check at 10:00:00 of a copy started at 09:00:00 whose eye reminder
// last popped at 09:40:00 and water and move never: water (60 minutes) is
// just due, eye (20) is just due, move (90) is not.
TEST(BreakReminderLogic, OneCheckWithIdleTimeAndFullScreen) {
    const double NOW = at(10, 0);
    const Settings defaults = settings_from(Json::object());
    const Settings eye_off = settings_from({{"eye_on", false}});
    using A = Act;
    // An empty Watch means both choices are on. Seen holds the idle seconds, or none when they
    // can't be read, and then whether a full-screen window is in front; an empty one has neither.
    struct Case {
        const char* name;
        Settings s;
        Watch w;
        Seen seen;
        std::array<Act, COUNT> want;
    };
    // Two limits meet here: whether a reminder is due, and whether the idle time is as long as its
    // break, 20 seconds for eye and 60 for water. Idle for 20 seconds, the eyes have rested, while
    // water is due but its break is not reached, so it is held. At 120 seconds even move, not yet
    // due, counts as rested. A full-screen window comes before all this unless its choice is off.
    const std::vector<Case> cases = {
        {"no idle source: as by the clock", defaults, {}, {}, {A::Show, A::Show, A::Wait}},
        {"idle source off: as by the clock",
         defaults,
         {false, true},
         {600, false},
         {A::Show, A::Show, A::Wait}},
        {"at the keyboard", defaults, {}, {0, false}, {A::Show, A::Show, A::Wait}},
        {"idle under a check period is still at the keyboard",
         defaults,
         {},
         {19.9, false},
         {A::Show, A::Show, A::Wait}},
        {"idle exactly the eye break rests the eyes, holds water due",
         defaults,
         {},
         {20, false},
         {A::Rested, A::HeldAway, A::Wait}},
        {"idle shorter than the water break holds it", defaults, {}, {59, false},
         {A::Rested, A::HeldAway, A::Wait}},
        {"idle exactly the water break counts as drinking", defaults, {}, {60, false},
         {A::Rested, A::Rested, A::Wait}},
        {"idle the move break counts for all, due or not", defaults, {}, {120, false},
         {A::Rested, A::Rested, A::Rested}},
        {"a reminder turned off is left alone", eye_off, {}, {600, false},
         {A::Wait, A::Rested, A::Rested}},
        {"full-screen holds what is due", defaults, {}, {0, true},
         {A::HeldScreen, A::HeldScreen, A::Wait}},
        {"idle in front of a full-screen window is watching, not resting",
         defaults,
         {},
         {600, true},
         {A::HeldScreen, A::HeldScreen, A::Wait}},
        {"full-screen off: idle counts again", defaults, {true, false}, {600, true},
         {A::Rested, A::Rested, A::Rested}},
        {"full-screen off, at the keyboard", defaults, {true, false}, {0, true},
         {A::Show, A::Show, A::Wait}},
    };
    for (const auto& c : cases) {
        // decide() writes into this, so a copy shared between cases would carry one result into
        // the next.
        LastPopped last{at(9, 40), NINE, NINE};
        EXPECT_EQ(decide(c.s, c.w, c.seen, last, NOW), c.want) << c.name;
        for (std::size_t i = 0; i < COUNT; ++i) {
            // Showing and resting both restart the timer from now. A held reminder keeps its old
            // time, which is what leaves it due at the next check; a waiting one has nothing to
            // change.
            const bool marked = c.want[i] == Act::Show || c.want[i] == Act::Rested;
            const double before = i == EYE ? at(9, 40) : NINE;
            EXPECT_EQ(last[i], marked ? NOW : before) << c.name << " reminder " << i;
        }
    }
}

TEST(BreakReminderLogic, FullScreenHoldsForOneIntervalAtMost) {
    const Settings s = settings_from(Json::object());
    struct Case {
        double now;
        Act want;
    };
    // Eye last popped at 09:00:00, due 09:20:00; held until 09:40:00.
    for (const auto& c : std::vector<Case>{{at(9, 20), Act::HeldScreen},
                                           {at(9, 39, 59), Act::HeldScreen},
                                           {at(9, 40), Act::Show},
                                           {at(11, 0), Act::Show}}) {
        // Each case is a single check with no earlier ones, so the end of the hold must follow
        // from the last pop and the present time alone, not from a count of held checks.
        LastPopped last = started_at(NINE);
        EXPECT_EQ(decide(s, {}, {std::nullopt, true}, last, c.now)[EYE], c.want) << c.now;
    }
}


TEST(BreakReminderLogic, TypedMinutes) {
    struct Case {
        std::string typed;
        int def;
        int want;
    };
    // Commas are dropped, so "1,20" is 120, and Arabic digits and outer spaces are accepted.
    // Fractions are cut before the range of 5 to 240 applies: "240.7" gives 240 and "4.99" gives
    // 5. Text that is no finite number takes the default, so "inf" gives 60 here while "1e9" is
    // held to 240.
    const std::vector<Case> cases = {
        {"20", 20, 20},   {"1,20", 20, 120}, {"7.9", 20, 7},  {"", 60, 60},    {"abc", 90, 90},
        {"٤٥", 20, 45},   {" 30 ", 20, 30},  {"-2.5", 20, 5}, {"0", 20, 5},    {"4.99", 20, 5},
        {"241", 20, 240}, {"1e9", 20, 240},  {"inf", 60, 60}, {"nan", 90, 90}, {"240.7", 20, 240},
    };
    for (const auto& c : cases)
        EXPECT_EQ(minutes_from_text(c.typed, c.def), c.want) << "[" << c.typed << "]";
}

// With the defaults, the toasts from 09:00:00 until 10:31:00.
std::vector<std::pair<double, std::size_t>> defaults_until_1031() {
    // Eye comes every 20 minutes, water after 60 and move after 90. At 10:00 two fall together and
    // eye goes first by its position; the next eye reminder, at 10:40, lies past the end.
    return {{at(9, 20), EYE},  {at(9, 40), EYE},   {at(10, 0), EYE},
            {at(10, 0), WATER}, {at(10, 20), EYE}, {at(10, 30), MOVE}};
}

// A day of checks every 20 seconds from 09:00:00 with a changing settings
// file: the moments each reminder pops.
struct Step {
    double from, to;  // the settings hold from `from` until before `to`
    Json file;
};

// One LastPopped runs through all steps, so a changed setting is measured against pops made under
// the earlier one. The settings are read again at every check, and due() marks what it returns, or
// the same reminder would pop at each following check. Whole steps of 20 seconds add up exactly in
// a double, which lets the times be compared for equality.
std::vector<std::pair<double, std::size_t>> simulate(const std::vector<Step>& steps) {
    std::vector<std::pair<double, std::size_t>> popped;
    LastPopped last = started_at(NINE);
    for (const auto& step : steps)
        for (double t = step.from; t < step.to; t += CHECK_MS / 1000.0)
            for (std::size_t i : due(settings_from(step.file), last, t)) popped.emplace_back(t, i);
    return popped;
}

TEST(BreakReminderLogic, ADayOfChecks) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<double, std::size_t>> want;
    };
    // An interval counts from the last pop, whatever the setting was then. Eye popped at 09:20, so
    // when 5 minutes takes effect at 09:27 it is already overdue, and it pops again at 09:32.
    // Checks that begin at 09:00:07 miss 09:20:00 and pop at 09:20:07; the next interval starts
    // there, giving 09:40:07.
    const std::vector<Case> cases = {
        {"defaults: first toasts at 09:20, 10:00, 10:30; nothing at start",
         {{NINE, at(10, 31), Json::object()}},
         defaults_until_1031()},
        {"5 saved for eye 7 minutes after its last toast pops at the next check",
         {{NINE, at(9, 27), {{"water_on", false}, {"move_on", false}}},
          {at(9, 27), at(9, 33), {{"eye", 5}, {"water_on", false}, {"move_on", false}}}},
         {{at(9, 20), EYE}, {at(9, 27), EYE}, {at(9, 32), EYE}}},
        {"water off then on again pops at the first check past its interval",
         {{NINE, at(9, 50), {{"eye_on", false}, {"move_on", false}}},
          {at(9, 50), at(10, 30), {{"eye_on", false}, {"move_on", false}, {"water_on", false}}},
          {at(10, 30), at(11, 0), {{"eye_on", false}, {"move_on", false}}}},
         {{at(10, 30), WATER}}},
        {"three due at once pop in order",
         {{NINE, at(9, 30, 1), {{"eye", 30}, {"water", 30}, {"move", 30}}}},
         {{at(9, 30), EYE}, {at(9, 30), WATER}, {at(9, 30), MOVE}}},
        {"a check between two intervals drifts the next one later",
         {{NINE + 7, at(9, 41), {{"water_on", false}, {"move_on", false}}}},
         {{at(9, 20, 7), EYE}, {at(9, 40, 7), EYE}}},
    };
    for (const auto& c : cases) EXPECT_EQ(simulate(c.steps), c.want) << c.name;
}

// The same day with the user's presence: away (no input) over some
// periods, a full-screen window in front over others.
struct Period {
    // Includes `from` but not `to`: a check exactly at `to` finds the user back or the window
    // closed.
    double from, to;
};
struct Presence {
    std::vector<Period> away;
    std::vector<Period> screen;
    bool idle_source = true;
};

// Without an idle source the idle time stays unset, which differs from 0, a user at the keyboard.
// During an away period it grows from the start of that period, so at 10:00 in one begun at 09:50
// it is 600.
Seen seen_at(const Presence& p, double t) {
    Seen seen;
    if (p.idle_source) {
        seen.idle_seconds = 0.0;
        for (const auto& a : p.away)
            if (a.from <= t && t < a.to) seen.idle_seconds = t - a.from;
    }
    for (const auto& sc : p.screen)
        if (sc.from <= t && t < sc.to) seen.fullscreen = true;
    return seen;
}

// Records only what is shown; rested and held reminders leave no entry, and can be seen only in
// how they move the later times.
std::vector<std::pair<double, std::size_t>> simulate(const Json& file, double until,
                                                     const Presence& p) {
    std::vector<std::pair<double, std::size_t>> shown;
    LastPopped last = started_at(NINE);
    for (double t = NINE; t < until; t += CHECK_MS / 1000.0) {
        auto acts = decide(settings_from(file), watch_from(file), seen_at(p, t), last, t);
        for (std::size_t i = 0; i < COUNT; ++i)
            if (acts[i] == Act::Show) shown.emplace_back(t, i);
    }
    return shown;
}

// Water falls due at 10:00:00 in an absence begun at 09:59:30. The checks at 10:00:00 and 10:00:20
// find 30 and 50 idle seconds, short of its 60, so it is held and shown at 10:00:40, the first
// check after the return at 10:00:25.
TEST(BreakReminderLogic, ADayWithAwayTimeAndFullScreen) {
    const Json eye_only = {{"water_on", false}, {"move_on", false}};
    const Json water_only = {{"eye_on", false}, {"move_on", false}};
    struct Case {
        const char* name;
        Json file;
        double until;
        Presence presence;
        std::vector<std::pair<double, std::size_t>> want;
    };
    // In the walk from 09:50 to 10:10, each check past a break's length restarts that timer, the
    // last one at 10:09:40. Eye therefore comes at 10:29:40 and water at 11:09:40; move would come
    // at 11:39:40, just past the end at 11:39.
    const std::vector<Case> cases = {
        {"no idle source and no full-screen: the clock alone",
         Json::object(),
         at(10, 31),
         {{}, {}, false},
         defaults_until_1031()},
        {"a twenty-minute walk counts as every break; the timers run from the return",
         Json::object(),
         at(11, 39),
         {{{at(9, 50), at(10, 10)}}, {}, true},
         {{at(9, 20), EYE},
          {at(9, 40), EYE},
          {at(10, 29, 40), EYE},
          {at(10, 49, 40), EYE},
          {at(11, 9, 40), EYE},
          {at(11, 9, 40), WATER},
          {at(11, 29, 40), EYE}}},
        {"the same walk with the idle choice off: as the clock says",
         {{"idle_on", false}},
         at(10, 31),
         {{{at(9, 50), at(10, 10)}}, {}, true},
         defaults_until_1031()},
        {"water due while away under a minute: held, shown on the return",
         water_only,
         at(10, 2),
         {{{at(9, 59, 30), at(10, 0, 25)}}, {}, true},
         {{at(10, 0, 40), WATER}}},
        {"full-screen from 09:15 to 09:30 holds the eye reminder until it closes",
         eye_only,
         at(9, 51),
         {{{at(9, 15), at(9, 30)}}, {{at(9, 15), at(9, 30)}}},
         {{at(9, 30), EYE}, {at(9, 50), EYE}}},
        {"full-screen all morning: held one interval, then shown",
         eye_only,
         at(10, 21),
         {{}, {{NINE, at(12, 0)}}, true},
         {{at(9, 40), EYE}, {at(10, 20), EYE}}},
        {"full-screen choice off: shown on time",
         {{"water_on", false}, {"move_on", false}, {"fullscreen_on", false}},
         at(9, 41),
         {{}, {{NINE, at(12, 0)}}, true},
         {{at(9, 20), EYE}, {at(9, 40), EYE}}},
    };
    // The film from 09:15 to 09:30 is also a time without input. Had it counted as rest, the eye
    // timer would have restarted at 09:29:40; instead the reminder due at 09:20 is held and
    // appears at 09:30, and the next follows at 09:50.
    for (const auto& c : cases) EXPECT_EQ(simulate(c.file, c.until, c.presence), c.want) << c.name;
}

}  // namespace
