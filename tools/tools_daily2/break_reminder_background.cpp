// The break reminder's background copy: a check every 20 seconds.
#include <chrono>

#include "blocks/helpers/background.h"
#include "blocks/helpers/background_tray.h"
#include "blocks/helpers/data_store.h"
#include "platform/idle.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/break_reminder_page.h"

namespace tools_daily2 {

using namespace breaks;

namespace {

double seconds_now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::array<Act, COUNT> background_check(const tk::Widget& root, LastPopped& last, double now,
                                        bool paused) {
    const auto file = helpers::load_data(FILE_NAME, nlohmann::ordered_json::object()).value;
    const Watch watch = watch_from(file);
    Seen seen;
    // Each question is a request to the system: asked only when wanted.
    if (watch.idle)
        if (auto idle = platform::user_idle_time())
            seen.idle_seconds = std::chrono::duration<double>(*idle).count();
    if (watch.fullscreen) seen.fullscreen = platform::foreground_is_fullscreen();
    const auto acts = decide(settings_from(file), watch, seen, last, now);
    for (std::size_t i = 0; i < COUNT; ++i) {
        // While paused the timers still run, so the reminders that fall
        // due then are skipped rather than all shown when the pause ends.
        if (acts[i] != Act::Show || paused) continue;
        const Reminder& r = REMINDERS[i];
        helpers::toast(root, r.title, r.message, TOAST_SECONDS, TOAST_COLOR);
    }
    return acts;
}

void BreakReminder::background() {
    if (!helpers::single_instance(JOB)) return;
    auto root = helpers::background_root();
    helpers::BackgroundTray tray(root, product_id, name);
    LastPopped last = started_at(seconds_now());
    tk::Repeat checks(
        root, CHECK_MS,
        [root, &last, &tray] { background_check(root, last, seconds_now(), tray.paused()); }, 0);
    tk::mainloop();
}

}  // namespace tools_daily2
