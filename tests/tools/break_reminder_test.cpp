// The break reminder page under Xvfb, and its background copy as a real
// process.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "blocks/helpers/background_tray.h"
#include "blocks/helpers/data_store.h"
#include "platform/idle.h"
#include "platform/process.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/break_reminder_logic.h"
#include "tools/tools_daily2/break_reminder_page.h"

using tools_daily2::BreakReminder;
namespace breaks = tools_daily2::breaks;

namespace {

const std::string PROGRAM = QRN_BUILD_DIR "/BreakReminder";

void all_of(const tk::Widget& in, const std::string& type, std::vector<tk::Widget>& out) {
    for (const auto& c : in.children()) {
        if (c.type() == type) out.push_back(c);
        all_of(c, type, out);
    }
}

class BreakReminderPage : public ::testing::Test {
  protected:
    testing_support::ScratchEnv env;
    tk::Widget frame;
    std::unique_ptr<BreakReminder> tool;
    std::vector<tk::Widget> spins, checks, buttons;

    void SetUp() override { testing_support::start_tk(); }
    void TearDown() override {
        if (frame.valid() && frame.exists()) frame.destroy();
        tool.reset();
    }
    void build() {
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack();
        tool = std::make_unique<BreakReminder>();
        tool->build(frame);
        all_of(frame, "ttk::spinbox", spins);
        all_of(frame, "ttk::checkbutton", checks);
        all_of(frame, "ttk::button", buttons);
        ASSERT_EQ(spins.size(), 3u);
        // Three reminders, idle time, full-screen, then the autostart box.
        ASSERT_EQ(checks.size(), 6u);
    }
    std::string shown(size_t i) { return spins[i].call({"get"}).str(); }
    bool ticked(size_t i) { return checks[i].call({"instate", "selected"}).str() == "1"; }
    void type(size_t i, const std::string& text) {
        spins[i].call({"delete", 0, "end"});
        spins[i].call({"insert", 0, text});
    }
    tk::Widget save_button() {
        for (const auto& b : buttons)
            if (b.cget("-text") == "احفظ") return b;
        return {};
    }
    std::string status() {
        std::vector<tk::Widget> labels;
        all_of(frame, "ttk::label", labels);
        return labels.back().cget("-text");
    }
};

TEST_F(BreakReminderPage, ShowsDefaultsWithoutAFile) {
    build();
    EXPECT_EQ(shown(0), "20");
    EXPECT_EQ(shown(1), "60");
    EXPECT_EQ(shown(2), "90");
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(ticked(i)) << i;
    EXPECT_EQ(status(), "");
    // Nothing is written until the user saves.
    EXPECT_FALSE(std::filesystem::exists(env.data_dir() / "breaks.json"));
}

TEST_F(BreakReminderPage, ShowsSavedMembersAndDefaultsForTheRest) {
    helpers::save_json("breaks.json", {{"water", 45}, {"move_on", false}, {"eye", "oops"}});
    build();
    EXPECT_EQ(shown(0), "20");
    EXPECT_EQ(shown(1), "45");
    EXPECT_EQ(shown(2), "90");
    EXPECT_TRUE(ticked(0));
    EXPECT_TRUE(ticked(1));
    EXPECT_FALSE(ticked(2));
    // A file from before the idle and full-screen choices: both on.
    EXPECT_TRUE(ticked(3));
    EXPECT_TRUE(ticked(4));
}

TEST_F(BreakReminderPage, SavesTheIdleAndFullScreenChoices) {
    helpers::save_json("breaks.json", {{"idle_on", false}, {"fullscreen_on", true}});
    build();
    EXPECT_FALSE(ticked(3));
    EXPECT_TRUE(ticked(4));
    checks[3].call({"invoke"});
    checks[4].call({"invoke"});
    save_button().call({"invoke"});
    auto saved = helpers::load_json("breaks.json", nullptr);
    EXPECT_EQ(saved["idle_on"], true);
    EXPECT_EQ(saved["fullscreen_on"], false);
    EXPECT_EQ(status(), breaks::SAVED);
}

TEST_F(BreakReminderPage, SavesTypedValuesInOrder) {
    build();
    type(0, "1,20");
    type(1, "7.9");
    type(2, "letters");
    checks[1].call({"invoke"});
    auto save = save_button();
    ASSERT_TRUE(save.valid());
    save.call({"invoke"});
    EXPECT_EQ(testing_support::read_bytes(env.data_dir() / "breaks.json"),
              "{\r\n \"eye\": 120,\r\n \"water\": 7,\r\n \"move\": 90,\r\n \"eye_on\": true,\r\n"
              " \"water_on\": false,\r\n \"move_on\": true,\r\n \"idle_on\": true,\r\n"
              " \"fullscreen_on\": true\r\n}");
    EXPECT_EQ(status(), breaks::SAVED);

    // Outside the spin box's range, typed values are held to it.
    type(0, "1000");
    type(1, "2");
    save.call({"invoke"});
    auto saved = helpers::load_json("breaks.json", nullptr);
    EXPECT_EQ(saved["eye"], 240);
    EXPECT_EQ(saved["water"], 5);
    EXPECT_EQ(shown(0), "240");
}

TEST_F(BreakReminderPage, ADamagedFileShowsDefaultsAndIsSetAsideOnlyAtSave) {
    const std::string cut = "{\r\n \"eye\": 35,\r\n \"wat";
    const auto file = env.data_dir() / "breaks.json";
    std::filesystem::create_directories(env.data_dir());
    testing_support::write_bytes(file, cut);
    build();
    EXPECT_EQ(shown(0), "20");
    EXPECT_EQ(shown(1), "60");
    EXPECT_NE(status().find("بايظ"), std::string::npos) << status();
    EXPECT_EQ(testing_support::read_bytes(file), cut);

    auto save = save_button();
    ASSERT_TRUE(save.valid());
    save.call({"invoke"});
    EXPECT_EQ(status(), breaks::SAVED);
    EXPECT_EQ(helpers::load_json("breaks.json", nullptr)["eye"], 20);
    auto aside = testing_support::set_aside_files(env.data_dir(), "breaks");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(testing_support::read_bytes(aside[0]), cut);
}

// One check of the background copy on this process's Tk, with the user's
// idle time and the full-screen window from a fake source. The copy
// started at 09:00:00; at 10:00:00 eye and water are due.
class BreakReminderCheck : public ::testing::Test {
  protected:
    testing_support::ScratchEnv env;
    std::optional<std::chrono::milliseconds> idle;
    bool fullscreen = false;
    int asked_idle = 0, asked_screen = 0;
    breaks::LastPopped last = breaks::started_at(9 * 3600);
    std::vector<tk::Widget> before;

    void SetUp() override {
        testing_support::start_tk();
        platform::set_idle_source({[this] {
                                       ++asked_idle;
                                       return idle;
                                   },
                                   [this] {
                                       ++asked_screen;
                                       return fullscreen;
                                   }});
        before = toasts();
    }
    void TearDown() override { platform::set_idle_source({}); }
    static std::vector<tk::Widget> toasts() {
        std::vector<tk::Widget> out;
        for (const auto& w : tk::Widget::root().children())
            if (w.type() == "toplevel") out.push_back(w);
        return out;
    }
    // The titles of the toasts the checks so far have popped.
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        auto now = toasts();
        for (std::size_t i = before.size(); i < now.size(); ++i)
            out.push_back(now[i].children().at(0).cget("-text"));
        return out;
    }
    std::array<breaks::Act, breaks::COUNT> check_at(int h, int m) {
        return tools_daily2::background_check(tk::Widget::root(), last, h * 3600 + m * 60);
    }
};

using Titles = std::vector<std::string>;
const std::string EYE_TITLE(breaks::REMINDERS[0].title), WATER_TITLE(breaks::REMINDERS[1].title);

TEST_F(BreakReminderCheck, NoToastWhileAwayThenBothOnReturn) {
    using namespace std::chrono_literals;
    idle = 30s;  // long enough for the eyes, short for water
    auto acts = check_at(10, 0);
    EXPECT_EQ(acts[0], breaks::Act::Rested);
    EXPECT_EQ(acts[1], breaks::Act::HeldAway);
    EXPECT_EQ(titles(), Titles{});
    idle = 0s;
    check_at(10, 1);
    EXPECT_EQ(titles(), Titles{WATER_TITLE});
    // The eye timer ran from the rest at 10:00: nothing more until 10:20.
    check_at(10, 19);
    EXPECT_EQ(titles(), Titles{WATER_TITLE});
    check_at(10, 20);
    EXPECT_EQ(titles(), (Titles{WATER_TITLE, EYE_TITLE}));
}

TEST_F(BreakReminderCheck, FullScreenHoldsUntilItCloses) {
    fullscreen = true;
    check_at(9, 20);
    check_at(9, 30);
    EXPECT_EQ(titles(), Titles{});
    fullscreen = false;
    check_at(9, 35);
    EXPECT_EQ(titles(), Titles{EYE_TITLE});
}

TEST_F(BreakReminderCheck, FullScreenHoldsOneIntervalAtMost) {
    fullscreen = true;
    check_at(9, 39);
    EXPECT_EQ(titles(), Titles{});
    check_at(9, 40);
    EXPECT_EQ(titles(), Titles{EYE_TITLE});
}

TEST_F(BreakReminderCheck, WithoutAnIdleSourceTheClockAloneCounts) {
    idle.reset();
    check_at(10, 0);
    EXPECT_EQ(titles(), (Titles{EYE_TITLE, WATER_TITLE}));
}

TEST_F(BreakReminderCheck, ChoicesTurnedOffAreNotAskedAbout) {
    using namespace std::chrono_literals;
    helpers::save_json("breaks.json", {{"idle_on", false}, {"fullscreen_on", false}});
    idle = 3600s;
    fullscreen = true;
    check_at(10, 0);
    EXPECT_EQ(titles(), (Titles{EYE_TITLE, WATER_TITLE}));
    EXPECT_EQ(asked_idle, 0);
    EXPECT_EQ(asked_screen, 0);
    // Both on (as a file without them reads): asked once per check.
    helpers::save_json("breaks.json", nlohmann::ordered_json::object());
    check_at(10, 1);
    EXPECT_EQ(asked_idle, 1);
    EXPECT_EQ(asked_screen, 1);
}

TEST(BreakReminderProcess, OneBackgroundCopyRuns) {
    testing_support::ScratchEnv env;
    auto first = platform::Child::start({PROGRAM, "--background", "BreakReminder"},
                                        platform::ErrorSink::pipe, platform::Orphan::killed);
    // The first copy stays up; a second one finds the job taken and ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto second = platform::run({PROGRAM, "--background", "BreakReminder"}, 20.0);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(::kill(first.pid(), 0), 0);
    first.kill_group();
    first.wait();
}

// The page's line follows the real background copy, and its button ends
// that copy the polite way: it leaves with status 0.
TEST_F(BreakReminderPage, TheRunningLineFollowsTheRealCopyAndItsButtonEndsIt) {
    build();
    std::vector<tk::Widget> labels;
    all_of(frame, "ttk::label", labels);
    tk::Widget line, stop;
    for (const auto& l : labels)
        if (l.cget("-text") == helpers::STATE_STOPPED) line = l;
    for (const auto& b : buttons)
        if (b.cget("-text") == helpers::STOP_TEXT) stop = b;
    ASSERT_TRUE(line.valid() && stop.valid());
    EXPECT_EQ(stop.cget("-state"), "disabled");

    auto copy = platform::Child::start({PROGRAM, "--background", "BreakReminder"},
                                       platform::ErrorSink::pipe, platform::Orphan::killed);
    ASSERT_TRUE(
        testing_support::pump_until([&] { return line.cget("-text") == helpers::STATE_RUNNING; },
                                    3 * helpers::STATE_CHECK_MS + 10000));
    EXPECT_EQ(stop.cget("-state"), "normal");
    stop.call({"invoke"});
    EXPECT_TRUE(testing_support::pump_until(
        [&] { return line.cget("-text") == helpers::STATE_STOPPED; }, 15000));
    if (HasFailure()) copy.kill_group();
    EXPECT_EQ(copy.wait(), 0);
}

}  // namespace
