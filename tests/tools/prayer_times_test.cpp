// The prayer page and one check of the background copy on a real Tk, with
// the clock set to chosen moments in the Cairo zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "blocks/helpers/data_store.h"
#include "look/display_text.h"
#include "look/theme.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"
#include "tk/display.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/prayer_times_page.h"

using namespace std::chrono;
using namespace tools_daily2;
using testing_support::pump;
using testing_support::pump_until;
using testing_support::ScratchEnv;
using Json = nlohmann::ordered_json;

namespace {

constexpr Date JUNE = 2024y / June / 21;
const std::string UMM_AL_QURA = "أم القرى (مكة)";

// Local Cairo summer time (UTC+3) on a date, as a UTC instant.
sys_seconds cairo(Date d, int h, int m, int s) {
    return sys_days(d) + hours(h - 3) + minutes(m) + seconds(s);
}

class PrayerPage : public ::testing::Test {
  protected:
    ScratchEnv env;
    std::mutex mutex;
    system_clock::time_point base;  // the clock's reading at `started`
    steady_clock::time_point started = steady_clock::now();
    bool running = false;  // frozen at `base`, else at the real pace from there
    tk::Widget frame;
    std::unique_ptr<PrayerTimes> tool;

    void SetUp() override {
        ::setenv("TZ", "Africa/Cairo", 1);
        ::tzset();
        set_clock(cairo(JUNE, 13, 0, 0));
        set_prayer_clock([this] {
            std::lock_guard lock(mutex);
            return running ? base + (steady_clock::now() - started) : base;
        });
        testing_support::start_tk();
    }
    void TearDown() override {
        tool.reset();
        set_prayer_clock({});
    }
    void set_clock(sys_seconds at, bool run = false) {
        std::lock_guard lock(mutex);
        base = system_clock::time_point(at);
        started = steady_clock::now();
        running = run;
    }

    PrayerTimes::Page& build() {
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack({{"-fill", "both"}, {"-expand", 1}});
        tool = std::make_unique<PrayerTimes>();
        tool->build(frame);
        return *tool->page();
    }
    PrayerTimes::Page& page() { return *tool->page(); }

    std::vector<std::string> cell_texts() {
        std::vector<std::string> t;
        for (const auto& c : page().cells) t.push_back(c.time.cget("-text"));
        return t;
    }
    // The keys of the cells whose frame and labels all show `bg`.
    std::vector<std::string_view> cells_in(std::string_view bg) {
        std::vector<std::string_view> keys;
        for (std::size_t i = 0; i < 6; ++i) {
            const auto& c = page().cells[i];
            bool all = c.frame.cget("-background") == bg;
            for (const auto& w : c.frame.children()) all = all && w.cget("-background") == bg;
            if (all) keys.push_back(PRAYERS[i]);
        }
        return keys;
    }
    Json saved() { return Json::parse(testing_support::read_bytes(env.data_dir() / CFG_FILE)); }
    void choose(const tk::Widget& box, long long index) {
        box.call({"current", index});
        tk::call({"event", "generate", box.path(), "<<ComboboxSelected>>"});
        pump(50);
    }
};

using Keys = std::vector<std::string_view>;

// The settings file as the page writes it, the other members at their
// defaults unless given.
Json cfg(const std::string& city, const std::string& method, Json extra = Json::object()) {
    Json j{{"city", city},
           {"method", method},
           {"hijri_adjust", 0},
           {"remind", false},
           {"remind_minutes", 10}};
    for (auto& [k, v] : extra.items()) j[k] = v;
    return j;
}

TEST_F(PrayerPage, FirstStartShowsCairoWritesTheFileAndCountsDownToAsr) {
    auto& pg = build();
    EXPECT_EQ(pg.city, "القاهرة");
    EXPECT_EQ(pg.method, "الهيئة المصرية العامة للمساحة");
    EXPECT_EQ(pg.city_box.call({"current"}).integer(), 0);
    EXPECT_EQ(pg.method_box.call({"current"}).integer(), 0);
    EXPECT_EQ(saved(), cfg("القاهرة", "الهيئة المصرية العامة للمساحة"));

    EXPECT_EQ(cell_texts(), (std::vector<std::string>{"4:08 ص", "5:54 ص", "12:58 م", "4:32 م",
                                                      "7:59 م", "9:33 م"}));
    EXPECT_EQ(pg.date_label.cget("-text"), "Friday 21-06-2024");
    EXPECT_EQ(pg.countdown.cget("-text"), "باقي على العصر:  03:32:34");
    EXPECT_EQ(cells_in("#dcfce7"), Keys{ASR});
    EXPECT_EQ(cells_in("#f1f5f9"), (Keys{FAJR, SUNRISE, DHUHR, MAGHRIB, ISHA}));

    // Titles in order, Fajr at the left and Isha at the right.
    pump(100);
    int last_x = -1;
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(pg.cells[i].title.cget("-text"), PRAYERS[i]);
        int x = std::stoi(tk::call({"winfo", "rootx", pg.cells[i].frame.path()}));
        EXPECT_GT(x, last_x) << PRAYERS[i];
        last_x = x;
    }
}

TEST_F(PrayerPage, TheCountdownGoesOnSecondBySecond) {
    set_clock(cairo(JUNE, 13, 0, 0), true);
    auto& pg = build();
    std::vector<std::string> seen{pg.countdown.cget("-text")};
    auto end = steady_clock::now() + milliseconds(3500);
    while (steady_clock::now() < end) {
        pump(20);
        if (pg.countdown.cget("-text") != seen.back()) seen.push_back(pg.countdown.cget("-text"));
    }
    // One reading a second, each lower than the one before: by one second,
    // or by two when a busy machine delays a tick past the next second.
    ASSERT_GE(seen.size(), 3u);
    ASSERT_LE(seen.size(), 5u);
    auto left = [](const std::string& text) {
        const std::string prefix = "باقي على العصر:  ";
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
        const std::string hms = text.substr(prefix.size());
        return std::stoi(hms.substr(0, 2)) * 3600 + std::stoi(hms.substr(3, 2)) * 60 +
               std::stoi(hms.substr(6, 2));
    };
    EXPECT_GE(left(seen[0]), 3 * 3600 + 32 * 60 + 33);
    EXPECT_LE(left(seen[0]), 3 * 3600 + 32 * 60 + 34);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        const int step = left(seen[i - 1]) - left(seen[i]);
        EXPECT_TRUE(step == 1 || step == 2) << seen[i - 1] << " then " << seen[i];
    }
    // Past Asr the target moves on and so does the highlight.
    set_clock(cairo(JUNE, 16, 32, 40), true);
    EXPECT_TRUE(pump_until([&] { return cells_in("#dcfce7") == Keys{MAGHRIB}; }, 1600));
    EXPECT_EQ(pg.countdown.cget("-text").rfind("باقي على المغرب:  03:26:4", 0), 0u)
        << pg.countdown.cget("-text");
}

TEST_F(PrayerPage, TargetsAtMomentsOfTheDay) {
    struct Case {
        const char* what;
        sys_seconds now;
        std::string_view target;
        const char* text;
    };
    const Case cases[] = {
        {"before Fajr", cairo(JUNE, 3, 0, 0), FAJR, "باقي على الفجر:  01:08:30"},
        {"between Fajr and Sunrise", cairo(JUNE, 5, 0, 0), DHUHR, "باقي على الظهر:  07:58:20"},
        {"after Isha", cairo(JUNE, 22, 0, 0), FAJR, "باقي على الفجر:  06:08:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_clock(c.now);
        auto& pg = build();
        EXPECT_EQ(pg.countdown.cget("-text"), c.text);
        EXPECT_EQ(cells_in("#dcfce7"), Keys{c.target});
        frame.destroy();
    }
}

TEST_F(PrayerPage, APageLeftOpenPastMidnightTakesUpTheNewDay) {
    set_clock(cairo(2024y / June / 20, 23, 59, 58));
    auto& pg = build();
    EXPECT_EQ(pg.date_label.cget("-text"), "Thursday 20-06-2024");
    EXPECT_EQ(pg.hijri_label.cget("-text"), "الخميس 14 ذو الحجة 1445 هـ");
    EXPECT_EQ(pg.countdown.cget("-text").rfind("باقي على الفجر:  04:08:", 0), 0u);
    set_clock(cairo(JUNE, 0, 0, 2));
    ASSERT_TRUE(
        pump_until([&] { return pg.date_label.cget("-text") == "Friday 21-06-2024"; }, 1600));
    EXPECT_EQ(pg.countdown.cget("-text"), "باقي على الفجر:  04:08:28");
    EXPECT_EQ(pg.hijri_label.cget("-text"), "الجمعة 15 ذو الحجة 1445 هـ");
    EXPECT_EQ(cell_texts()[5], "9:33 م");
    EXPECT_EQ(prayer::date_of(*pg.times[0].at), JUNE);
    EXPECT_EQ(cells_in("#dcfce7"), Keys{FAJR});
}

TEST_F(PrayerPage, ChoosingUmmAlQuraRewritesTheFileAndIshaFollowsMaghrib) {
    auto& pg = build();
    choose(pg.method_box, 2);
    EXPECT_EQ(pg.method, UMM_AL_QURA);
    EXPECT_EQ(saved(), cfg("القاهرة", UMM_AL_QURA));
    EXPECT_EQ(*pg.times[5].at - *pg.times[4].at, minutes(90));
    EXPECT_EQ(cell_texts()[4], "7:59 م");
    EXPECT_EQ(cell_texts()[5], "9:29 م");

    choose(pg.city_box, 13);  // Aswan
    EXPECT_EQ(saved(), cfg("أسوان", UMM_AL_QURA));
    EXPECT_NE(cell_texts()[0], "4:08 ص");

    // A page built later starts from the saved choice.
    frame.destroy();
    auto& again = build();
    EXPECT_EQ(again.city_box.call({"current"}).integer(), 13);
    EXPECT_EQ(again.method_box.call({"current"}).integer(), 2);
}

TEST_F(PrayerPage, SettingsItCannotUseShowTheDefaultsAndAreRewritten) {
    const char* files[] = {
        R"({"city": "Atlantis", "method": "رابطة العالم الإسلامي"})",
        R"({"city": "الجيزة", "method": "no such method"})",
        R"(["الجيزة"])",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        std::filesystem::create_directories(env.data_dir());
        testing_support::write_bytes(env.data_dir() / CFG_FILE, text);
        auto& pg = build();
        EXPECT_EQ(pg.city_box.call({"current"}).integer(), 0);
        EXPECT_EQ(pg.method_box.call({"current"}).integer(), 0);
        EXPECT_EQ(cell_texts()[0], "4:08 ص");
        EXPECT_EQ(saved(), cfg("القاهرة", "الهيئة المصرية العامة للمساحة"));
        frame.destroy();
    }
}

// A file that cannot be read may still hold the user's city: the page
// shows the defaults and writes nothing until the user chooses.
TEST_F(PrayerPage, ADamagedSettingsFileIsShownAsDefaultsAndKeptUntilAChoice) {
    const std::string aswan =
        "{\r\n \"city\": \"أسوان\",\r\n \"method\": \"رابطة العالم الإسلامي\"\r\n}";
    std::string ff = aswan;
    ff[aswan.find("أسوان") + 1] = '\xff';
    std::string big = aswan + std::string(300 * 1024, ' ');
    const std::string files[] = {aswan.substr(0, aswan.size() / 2), ff, big};
    for (const auto& text : files) {
        std::filesystem::remove_all(env.data_dir());
        std::filesystem::create_directories(env.data_dir());
        const auto file = env.data_dir() / CFG_FILE;
        testing_support::write_bytes(file, text);
        auto& pg = build();
        EXPECT_EQ(pg.city_box.call({"current"}).integer(), 0);
        EXPECT_EQ(cell_texts()[0], "4:08 ص");
        EXPECT_EQ(testing_support::read_bytes(file), text);

        choose(pg.city_box, 1);  // Giza
        EXPECT_EQ(saved()["city"], "الجيزة");
        auto aside = testing_support::set_aside_files(env.data_dir(), "prayer_cfg");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(testing_support::read_bytes(aside[0]), text);
        frame.destroy();
    }
}

TEST_F(PrayerPage, ClosingThePageStopsTheCountdown) {
    build();
    pump(1100);
    frame.destroy();
    tool.reset();
    pump(2200);
    EXPECT_EQ(tk::last_callback_error(), "");
}

TEST_F(PrayerPage, TheHijriDateStandsBesideTheDateAndFollowsItsAdjustment) {
    auto& pg = build();
    EXPECT_EQ(pg.hijri_label.cget("-text"), "الجمعة 15 ذو الحجة 1445 هـ");
    EXPECT_EQ(pg.adjust_box.call({"current"}).integer(), 1);  // no adjustment
    // Right to left: the Hijri date first, on the date's line.
    pump(100);
    auto rootx = [](const tk::Widget& w) {
        return std::stoi(tk::call({"winfo", "rootx", w.path()}));
    };
    auto rooty = [](const tk::Widget& w) {
        return std::stoi(tk::call({"winfo", "rooty", w.path()}));
    };
    EXPECT_GT(rootx(pg.hijri_label), rootx(pg.date_label));
    EXPECT_EQ(rooty(pg.hijri_label), rooty(pg.date_label));

    choose(pg.adjust_box, 2);  // a day later
    EXPECT_EQ(pg.hijri_label.cget("-text"), "الجمعة 16 ذو الحجة 1445 هـ");
    EXPECT_EQ(pg.date_label.cget("-text"), "Friday 21-06-2024");
    EXPECT_EQ(saved(), cfg("القاهرة", "الهيئة المصرية العامة للمساحة", {{"hijri_adjust", 1}}));
    choose(pg.adjust_box, 0);  // a day earlier
    EXPECT_EQ(pg.hijri_label.cget("-text"), "الجمعة 14 ذو الحجة 1445 هـ");
    EXPECT_EQ(saved()["hijri_adjust"], -1);

    // A later page starts from the file, bounded.
    frame.destroy();
    helpers::save_json(CFG_FILE, cfg("الجيزة", UMM_AL_QURA, {{"hijri_adjust", 9}}));
    auto& again = build();
    EXPECT_EQ(again.adjust_box.call({"current"}).integer(), 2);
    EXPECT_EQ(again.hijri_label.cget("-text"), "الجمعة 16 ذو الحجة 1445 هـ");
    EXPECT_EQ(saved()["hijri_adjust"], 1);
}

TEST_F(PrayerPage, TheReminderIsOffAtFirstAndItsChoicesAreSaved) {
    auto& pg = build();
    EXPECT_EQ(pg.remind_on.get(), "0");
    EXPECT_EQ(pg.remind_spin.call({"get"}).str(), "10");
    pg.remind_box.call({"invoke"});
    pump(50);
    EXPECT_EQ(saved(), cfg("القاهرة", "الهيئة المصرية العامة للمساحة", {{"remind", true}}));
    tk::call({"event", "generate", pg.remind_spin.path(), "<<Increment>>"});
    pump(50);
    EXPECT_EQ(saved()["remind_minutes"], 15);
    for (int i = 0; i < 6; ++i)
        tk::call({"event", "generate", pg.remind_spin.path(), "<<Increment>>"});
    pump(50);
    EXPECT_EQ(saved()["remind_minutes"], 30);  // the spin box stops at the bound
    EXPECT_EQ(pg.remind_spin.call({"get"}).str(), "30");

    frame.destroy();
    helpers::save_json(CFG_FILE,
                       cfg("الجيزة", UMM_AL_QURA, {{"remind", true}, {"remind_minutes", 2}}));
    auto& again = build();
    EXPECT_EQ(again.remind_on.get(), "1");
    EXPECT_EQ(again.remind_spin.call({"get"}).str(), "5");
}

// With the program's own look: Arabic reaches the screen shaped and in
// display order, the drop-downs included, and the light colours dark.
class PrayerLook : public PrayerPage {
  protected:
    void SetUp() override {
        theme::install();
        display_text::install();
        PrayerPage::SetUp();
    }
};

TEST_F(PrayerLook, ArabicIsShownInDisplayFormAndTheHighlightIsDark) {
    auto& pg = build();
    ASSERT_TRUE(tk::needs_visual_text());
    const std::string cairo_shown = pg.city_box.call({"get"}).str();
    EXPECT_EQ(cairo_shown, tk::display("القاهرة"));
    EXPECT_NE(cairo_shown, "القاهرة");
    EXPECT_EQ(pg.method_box.call({"get"}).str(), tk::display("الهيئة المصرية العامة للمساحة"));
    EXPECT_EQ(pg.countdown.cget("-text"), tk::display("باقي على العصر:  03:32:34"));
    EXPECT_EQ(pg.cells[3].time.cget("-text"), tk::display("4:32 م"));
    // What is saved and computed is the key, not its display form.
    choose(pg.city_box, 1);
    EXPECT_EQ(pg.city, "الجيزة");
    EXPECT_EQ(saved()["city"], "الجيزة");
    // The highlight's light green and the cells' light grey, made dark.
    auto probe = tk::make(frame, "frame", {{"-background", "#dcfce7"}});
    const std::string next_bg = probe.cget("-background");
    probe.configure({{"-background", "#f1f5f9"}});
    const std::string cell_bg = probe.cget("-background");
    EXPECT_NE(next_bg, "#dcfce7");
    EXPECT_EQ(cells_in(next_bg), Keys{ASR});
    EXPECT_EQ(cells_in(cell_bg).size(), 5u);
}

// One check of the background copy, on this process's Tk.
class PrayerCheck : public PrayerPage {
  protected:
    std::size_t before = 0;
    void SetUp() override {
        PrayerPage::SetUp();
        before = toplevels();
    }
    static std::size_t toplevels() {
        std::size_t n = 0;
        for (const auto& w : tk::Widget::root().children())
            if (w.type() == "toplevel") ++n;
        return n;
    }
    std::size_t toasts() { return toplevels() - before; }
    // One check at a moment of the June day.
    int check_at(prayer::Watch& watch, int h, int m, int s) {
        set_clock(cairo(JUNE, h, m, s));
        return background_check(tk::Widget::root(), watch);
    }
};

TEST_F(PrayerCheck, AlertsOnceAtDhuhrWithTheCityInTheToast) {
    prayer::Watch watch;
    const auto root = tk::Widget::root();
    EXPECT_EQ(check_at(watch, 12, 58, 10), CHECK_MS);
    EXPECT_EQ(toasts(), 0u);
    EXPECT_EQ(check_at(watch, 12, 58, 40), CHECK_MS);
    ASSERT_EQ(toasts(), 1u);
    auto toast = root.children().back();
    EXPECT_EQ(toast.cget("-background"), "#166534");
    EXPECT_EQ(toast.children().at(0).cget("-text"),
              "🕌 حان الآن موعد أذان الظهر");
    EXPECT_EQ(toast.children().at(1).cget("-text"), "بمدينة القاهرة");
    check_at(watch, 12, 59, 10);
    EXPECT_EQ(toasts(), 1u);
}

// A prayer that comes while the tray's pause holds the alerts counts as
// given: nothing sounds then, nor once the pause ends.
TEST_F(PrayerCheck, APausedCopyLetsThePrayerPassWithoutAnAlert) {
    prayer::Watch watch;
    const auto root = tk::Widget::root();
    set_clock(cairo(JUNE, 12, 58, 40));
    EXPECT_EQ(background_check(root, watch, true), CHECK_MS);
    EXPECT_EQ(toasts(), 0u);
    set_clock(cairo(JUNE, 12, 59, 10));
    background_check(root, watch, false);
    EXPECT_EQ(toasts(), 0u);
}

TEST_F(PrayerCheck, AnUnknownCityGivesNoAlertAndARetryAfterAMinute) {
    std::filesystem::create_directories(env.data_dir());
    testing_support::write_bytes(env.data_dir() / CFG_FILE,
                                 R"({"city": "Atlantis", "method": "رابطة العالم الإسلامي"})");
    prayer::Watch watch{{{"2024-06-21", "الفجر"}}, {}};
    set_clock(cairo(JUNE, 0, 5, 10));  // the minute that would empty the set
    EXPECT_EQ(background_check(tk::Widget::root(), watch), RETRY_MS);
    set_clock(cairo(JUNE, 12, 58, 40));
    EXPECT_EQ(background_check(tk::Widget::root(), watch), RETRY_MS);
    EXPECT_EQ(toasts(), 0u);
    EXPECT_EQ(watch.alerted.size(), 1u);
    // Once the file is mended, the next check alerts.
    helpers::save_json(CFG_FILE, Json{{"city", "الجيزة"}, {"method", "رابطة العالم الإسلامي"}});
    set_clock(cairo(JUNE, 12, 58, 50));
    EXPECT_EQ(background_check(tk::Widget::root(), watch), CHECK_MS);
    ASSERT_EQ(toasts(), 1u);
    EXPECT_EQ(tk::Widget::root().children().back().children().at(1).cget("-text"), "بمدينة الجيزة");
}

// Asr of the June day is at 16:32:34: ten minutes before it, a reminder
// when the settings ask for one, and only then.
TEST_F(PrayerCheck, RemindsBeforeAsrWhenAskedAndOnlyOnce) {
    const auto root = tk::Widget::root();
    prayer::Watch watch;
    EXPECT_EQ(check_at(watch, 16, 22, 50), CHECK_MS);
    EXPECT_EQ(toasts(), 0u);  // off by default

    helpers::save_json(CFG_FILE, cfg("القاهرة", "الهيئة المصرية العامة للمساحة",
                                     {{"remind", true}, {"remind_minutes", 10}}));
    EXPECT_EQ(check_at(watch, 16, 22, 20), CHECK_MS);
    EXPECT_EQ(toasts(), 0u);
    EXPECT_EQ(check_at(watch, 16, 22, 50), CHECK_MS);
    ASSERT_EQ(toasts(), 1u);
    auto toast = root.children().back();
    EXPECT_EQ(toast.children().at(0).cget("-text"), "⏳ فاضل 10 دقايق على العصر");
    EXPECT_EQ(toast.children().at(1).cget("-text"), "الأذان 4:32 م بمدينة القاهرة");
    EXPECT_NE(toast.cget("-background"), "#166534");  // not the adhan's own colour
    check_at(watch, 16, 23, 20);
    EXPECT_EQ(toasts(), 1u);
    // The adhan itself still comes, as its own toast.
    check_at(watch, 16, 32, 50);
    ASSERT_EQ(toasts(), 2u);
    EXPECT_EQ(root.children().back().children().at(0).cget("-text"),
              "🕌 حان الآن موعد أذان العصر");
}

}  // namespace
