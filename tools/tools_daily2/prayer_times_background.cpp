// The prayer tool's background copy: a check every 30 seconds that sounds
// the adhan alert when a prayer's time has just come, and, when asked,
// reminds a few minutes before it.
#include <stdexcept>
#include <string>

#include "blocks/helpers/background.h"
#include "blocks/helpers/background_tray.h"
#include "blocks/helpers/data_store.h"
#include "platform/sound.h"
#include "tools/tools_daily2/prayer_times_page.h"

namespace tools_daily2 {

namespace {

constexpr std::string_view REMIND_COLOR = "#1e3a8a";
constexpr int REMIND_TOAST_SECONDS = 60;

}  // namespace

int background_check(const tk::Widget& root, prayer::Watch& watch, bool paused) {
    const auto cfg = helpers::load_json(
        CFG_FILE, prayer::cfg_json({std::string(DEFAULT_CITY), std::string(DEFAULT_METHOD)}));
    const auto sel = prayer::stored_selection(cfg);
    // Settings the page did not write: try again later, as they may be
    // mended meanwhile.
    if (!sel) return RETRY_MS;
    const ClockReading now = read_clock();
    const DayTimes day = times_at(sel->city, sel->method, now);
    for (std::string_view key : prayer::check_alerts(day, now.local, watch.alerted)) {
        if (paused) continue;
        platform::beep(platform::Beep::Simple);
        helpers::toast(root, "🕌 حان الآن موعد أذان " + std::string(key),
                       "بمدينة " + sel->city, 90, "#166534");
    }
    if (sel->remind) {
        // Tomorrow's times too: a reminder may fall before midnight for a
        // prayer after it.
        const ClockReading tomorrow{now.local + std::chrono::days(1), now.tz_offset};
        const DayTimes both[] = {day, times_at(sel->city, sel->method, tomorrow)};
        for (const auto& r : prayer::check_reminders(
                 both, now.local, std::chrono::minutes(sel->remind_minutes), watch.reminded)) {
            if (paused) continue;
            helpers::toast(root, "⏳ " + prayer::reminder_text(r.key, sel->remind_minutes),
                           "الأذان " + prayer::time_text(r.at) + " بمدينة " + sel->city,
                           REMIND_TOAST_SECONDS, REMIND_COLOR);
        }
    }
    return CHECK_MS;
}

void PrayerTimes::background() {
    if (!helpers::single_instance(BACKGROUND_JOB)) return;
    auto root = helpers::background_root();
    helpers::BackgroundTray tray(root, product_id, name);
    prayer::Watch watch;
    tk::Repeat loop;
    loop = tk::Repeat(
        root, CHECK_MS,
        [&loop, &watch, &tray, root] {
            int next = RETRY_MS;
            try {
                next = background_check(root, watch, tray.paused());
            } catch (const std::exception&) {
                // The copy lives for the whole session: a check that failed
                // in any other way is tried again like unusable settings.
            }
            loop.set_period(next);
        },
        0);
    tk::mainloop();
}

}  // namespace tools_daily2
