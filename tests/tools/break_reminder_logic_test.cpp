#include "tools/tools_daily2/break_reminder_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tools_daily2::breaks;
using Json = nlohmann::ordered_json;

constexpr double NINE = 9 * 3600;  // the background copy starts at 09:00:00
constexpr std::size_t EYE = 0, WATER = 1, MOVE = 2;

double at(int h, int m, int s = 0) { return h * 3600 + m * 60 + s; }

TEST(BreakReminderLogic, SettingsMembersAreLookedUpOneByOne) {
    struct Case {
        const char* name;
        Json file;
        Settings want;
    };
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

TEST(BreakReminderLogic, SavedFileHoldsSixMembersInOrder) {
    auto j = settings_json({5, 60, 240}, {true, false, true});
    EXPECT_EQ(j.dump(),
              R"({"eye":5,"water":60,"move":240,"eye_on":true,"water_on":false,"move_on":true})");
}

TEST(BreakReminderLogic, TypedMinutes) {
    struct Case {
        std::string typed;
        int def;
        int want;
    };
    const std::vector<Case> cases = {
        {"20", 20, 20},   {"1,20", 20, 120}, {"7.9", 20, 7},  {"", 60, 60},    {"abc", 90, 90},
        {"٤٥", 20, 45},   {" 30 ", 20, 30},  {"-2.5", 20, 5}, {"0", 20, 5},    {"4.99", 20, 5},
        {"241", 20, 240}, {"1e9", 20, 240},  {"inf", 60, 60}, {"nan", 90, 90}, {"240.7", 20, 240},
    };
    for (const auto& c : cases)
        EXPECT_EQ(minutes_from_text(c.typed, c.def), c.want) << "[" << c.typed << "]";
}

// A day of checks every 20 seconds from 09:00:00 with a changing settings
// file: the moments each reminder pops.
struct Step {
    double from, to;  // the settings hold from `from` until before `to`
    Json file;
};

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
    const std::vector<Case> cases = {
        {"defaults: first toasts at 09:20, 10:00, 10:30; nothing at start",
         {{NINE, at(10, 31), Json::object()}},
         {{at(9, 20), EYE},
          {at(9, 40), EYE},
          {at(10, 0), EYE},
          {at(10, 0), WATER},
          {at(10, 20), EYE},
          {at(10, 30), MOVE}}},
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

}  // namespace
