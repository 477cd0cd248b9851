// The world clock page under the test display: rows, selection, timer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <regex>

#include "host/standalone.h"
#include "tests/support/fake_clock.h"
#include "tests/support/private_display.h"
#include "tests/support/program.h"
#include "tests/support/shown_texts.h"
#include "tests/support/tk_env.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/world_clock_logic.h"
#include "tools/tools_daily2/world_clock_page.h"

using testing_support::pump;
using testing_support::pump_until;
using tools_daily2::WorldClock;
using namespace std::chrono;

namespace {

const std::string CAIRO = "مصر / السعودية (القاهرة)";
const std::string LONDON = "لندن (UK)";
const std::string INDIA = "الهند";
const std::string CHINA = "الصين";
const std::string BRAZIL = "البرازيل";

// Thursday 1 January 2026, 23:30 UTC.
const system_clock::time_point THURSDAY_2330 =
    sys_days(year(2026) / 1 / 1) + hours(23) + minutes(30);

class WorldClockPage : public ::testing::Test {
  protected:
    tk::Widget frame;
    std::unique_ptr<WorldClock> tool;
    system_clock::time_point now = THURSDAY_2330;
    int reads = 0;

    void SetUp() override { testing_support::start_tk(); }
    void TearDown() override { tool.reset(); }

    // Builds the page with its clock on `now`, counting how often it is read.
    void build() {
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack();
        tool = std::make_unique<WorldClock>();
        // build shows the system clock's moment first; from then on the
        // page reads ours.
        tool->build(frame);
        tool->page()->now = [this] {
            ++reads;
            return now;
        };
        tool->page()->refresh();
    }
    const tk::Widget& table() { return tool->page()->table; }
    std::vector<std::string> ids() { return table().call({"children", ""}).list(); }
    std::vector<std::string> cells(const std::string& id) {
        return table().call({"item", id, "-values"}).list();
    }
    // A cell by column key.
    std::string cell(const std::string& id, const std::string& key) {
        auto keys = table().call({"cget", "-columns"}).list();
        auto vals = cells(id);
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return i < vals.size() ? vals[i] : "";
        return "";
    }
    std::vector<std::string> selection() { return table().call({"selection"}).list(); }
};

TEST_F(WorldClockPage, RowsAtHalfPastElevenOnThursday) {
    build();
    auto rows = ids();
    ASSERT_EQ(rows.size(), 15u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], tools_daily2::world_clock::ZONES[i].place);
    struct Case {
        std::string place, time, day, diff;
    };
    const Case cases[] = {
        {CAIRO, "01:30 ص", "Fri 02/01", "نفس توقيتك"},
        {"اليابان", "08:30 ص", "Fri 02/01", "\u2068+7\u2069 ساعة"},
        {"نيويورك (USA شرق)", "06:30 م", "Thu 01/01", "\u2068-7\u2069 ساعة"},
        {INDIA, "05:00 ص", "Fri 02/01", "\u2068+3.5\u2069 ساعة"},
        {"كاليفورنيا (USA غرب)", "03:30 م", "Thu 01/01", "\u2068-10\u2069 ساعة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(cell(c.place, "place"), c.place);
        EXPECT_EQ(cell(c.place, "time"), c.time);
        EXPECT_EQ(cell(c.place, "day"), c.day);
        EXPECT_EQ(cell(c.place, "diff"), c.diff);
    }
}

// The machine's zone changes nothing: the rows come from UTC and +2.
TEST_F(WorldClockPage, SameRowsInEveryMachineZone) {
    build();
    for (const char* tz : {"America/New_York", "Asia/Tokyo", "Pacific/Chatham", "UTC"}) {
        SCOPED_TRACE(tz);
        setenv("TZ", tz, 1);
        tzset();
        tool->page()->refresh();
        EXPECT_EQ(cell(CAIRO, "time"), "01:30 ص");
        EXPECT_EQ(cell(CAIRO, "day"), "Fri 02/01");
        EXPECT_EQ(cell(INDIA, "time"), "05:00 ص");
        EXPECT_EQ(cell(INDIA, "diff"), "\u2068+3.5\u2069 ساعة");
        EXPECT_EQ(cell(LONDON, "time"), "11:30 م");
    }
    unsetenv("TZ");
    tzset();
}

TEST_F(WorldClockPage, SelectionSurvivesTheRebuild) {
    build();
    table().call({"selection", "set", tk::list_obj({LONDON})});
    now += minutes(1);
    tool->page()->refresh();
    EXPECT_EQ(cell(LONDON, "time"), "11:31 م");  // the rows were rebuilt
    EXPECT_EQ(selection(), std::vector<std::string>{LONDON});

    // Of three selected rows only the first comes back.
    table().call({"selection", "set", tk::list_obj({LONDON, CHINA, BRAZIL})});
    ASSERT_EQ(selection().size(), 3u);
    tool->page()->refresh();
    EXPECT_EQ(selection(), std::vector<std::string>{LONDON});

    // Nothing selected stays nothing selected.
    table().call({"selection", "set", tk::list_obj({})});
    tool->page()->refresh();
    EXPECT_TRUE(selection().empty());
}

TEST_F(WorldClockPage, TicksEverySecondAndStopsWithItsPage) {
    build();
    const int at_start = reads;
    ASSERT_TRUE(pump_until([&] { return reads >= at_start + 2; }, 3500));
    now += minutes(5);
    ASSERT_TRUE(pump_until([&] { return cell(LONDON, "time") == "11:35 م"; }, 2000));

    frame.destroy();
    const int at_close = reads;
    pump(2500);
    EXPECT_EQ(reads, at_close);
    // The instance going leaves no timer behind either.
    tool.reset();
    pump(1200);
    EXPECT_EQ(reads, at_close);
}

// In the real 1000x760 window all fifteen rows show without scrolling.
TEST(WorldClockWindow, AllRowsVisible) {
    testing_support::start_tk();
    standalone::ToolWindow w(standalone::tool_class<WorldClock>());
    ASSERT_TRUE(pump_until([] { return tk::call({"winfo", "ismapped", "."}) == "1"; }));
    tk::update();
    std::function<tk::Widget(const tk::Widget&)> find_tree = [&](const tk::Widget& in) {
        for (const auto& c : in.children()) {
            if (c.type() == "ttk::treeview") return c;
            if (auto t = find_tree(c); t.valid()) return t;
        }
        return tk::Widget();
    };
    auto tv = find_tree(w.content());
    ASSERT_TRUE(tv.valid());
    auto rows = tv.call({"children", ""}).list();
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_FALSE(tv.call({"bbox", rows.back()}).str().empty());
    EXPECT_EQ(tv.call({"yview"}).list(), (std::vector<std::string>{"0.0", "1.0"}));
}

// The real program with its wall clock set back 90 seconds, then an hour
// forward: London's row shows the clock's time within a couple of seconds
// of each step.
TEST(WorldClockProcess, ShowsTheRightTimeThroughClockSteps) {
    static testing_support::PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    testing_support::ScratchEnv env;
    testing_support::start_tk();
    testing_support::FakeClock clock(env.dir() / "clock", "+0");
    testing_support::Program program("WorldClock", {}, clock.env("UTC"));
    ASSERT_TRUE(program.started());

    // London's time as shown: "hh:mm" of the 12-hour clock.
    auto london = []() -> std::optional<std::string> {
        static const std::regex hm(R"(\d\d:\d\d)");
        for (const auto& t :
             testing_support::shown_texts("WorldClock").value_or(std::vector<std::string>{})) {
            std::smatch m;
            if (t.find("UK") != std::string::npos && std::regex_search(t, m, hm)) return m.str();
        }
        return std::nullopt;
    };
    // The 12-hour "hh:mm" of the real UTC clock moved by `offset`.
    auto expected = [](seconds offset) {
        const auto t = floor<minutes>(system_clock::now() + offset);
        const auto h = (floor<hours>(t) - floor<days>(t)).count();
        const auto m = (t - floor<hours>(t)).count();
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(h % 12 == 0 ? 12 : h % 12),
                      static_cast<int>(m));
        return std::string(buf);
    };
    // Shown within `limit`: the expected time, looked up again at each
    // look, since a minute may turn meanwhile.
    auto shows = [&](seconds offset, milliseconds limit) {
        for (auto end = steady_clock::now() + limit; steady_clock::now() < end;) {
            if (london() == expected(offset)) return true;
            pump(200);
        }
        return london() == expected(offset);
    };
    ASSERT_TRUE(shows(0s, 30s)) << "shown: " << london().value_or("nothing");
    for (seconds offset : {seconds(-90), seconds(3600)}) {
        clock.set((offset.count() > 0 ? "+" : "") + std::to_string(offset.count()));
        // A 90-second step always changes the minute shown.
        EXPECT_TRUE(shows(offset, 3s))
            << offset.count() << " s: shown " << london().value_or("nothing") << ", expected "
            << expected(offset);
    }
}

}  // namespace
