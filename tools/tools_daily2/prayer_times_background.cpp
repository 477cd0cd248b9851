// The prayer tool's background copy: a check every 30 seconds that sounds
// the adhan alert when a prayer's time has just come.
#include <stdexcept>
#include <string>

#include "blocks/background.h"
#include "blocks/background_tray.h"
#include "blocks/data_store.h"
#include "platform/sound.h"
#include "tools/tools_daily2/prayer_times_page.h"

namespace tools_daily2 {

int background_check(const tk::Widget& root, prayer::Given& given, bool paused) {
    const auto cfg = helpers::load_json(
        CFG_FILE, prayer::cfg_json({std::string(DEFAULT_CITY), std::string(DEFAULT_METHOD)}));
    const auto sel = prayer::stored_selection(cfg);
    // Settings the page did not write: try again later, as they may be
    // mended meanwhile.
    if (!sel) return RETRY_MS;
    const ClockReading now = read_clock();
    const DayTimes day = times_at(sel->city, sel->method, now);
    for (std::string_view key : prayer::check_alerts(day, now.local, given)) {
        if (paused) continue;
        platform::beep(platform::Beep::Simple);
        helpers::toast(root, "🕌 حان الآن موعد أذان " + std::string(key),
                       "بمدينة " + sel->city, 90, "#166534");
    }
    return CHECK_MS;
}

void PrayerTimes::background() {
    if (!helpers::single_instance(BACKGROUND_JOB)) return;
    auto root = helpers::background_root();
    helpers::BackgroundTray tray(root, product_id, name);
    prayer::Given given;
    tk::Repeat loop;
    loop = tk::Repeat(
        root, CHECK_MS,
        [&loop, &given, &tray, root] {
            int next = RETRY_MS;
            try {
                next = background_check(root, given, tray.paused());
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
