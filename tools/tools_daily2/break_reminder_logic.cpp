#include "tools/tools_daily2/break_reminder_logic.h"

#include <algorithm>
#include <cmath>

#include "blocks/helpers.h"

namespace tools_daily2::breaks {

namespace {
std::string on_key(const Reminder& r) { return std::string(r.key) + "_on"; }
}  // namespace

Settings settings_from(const nlohmann::ordered_json& file) {
    Settings s;
    for (std::size_t i = 0; i < COUNT; ++i) {
        const Reminder& r = REMINDERS[i];
        s[i].minutes = r.default_minutes;
        s[i].on = true;
        if (!file.is_object()) continue;
        auto m = file.find(std::string(r.key));
        // Booleans are numbers to JSON libraries of some languages; a
        // hand-edited true is no number of minutes here.
        // A hand-edited 0 or -5 would pop at every check: the file's
        // minutes are held to the spin box's range like typed ones.
        if (m != file.end() && m->is_number() && std::isfinite(m->get<double>()))
            s[i].minutes =
                std::clamp(std::trunc(m->get<double>()), double(MIN_MINUTES), double(MAX_MINUTES));
        auto on = file.find(on_key(r));
        if (on != file.end() && on->is_boolean()) s[i].on = on->get<bool>();
    }
    return s;
}

Watch watch_from(const nlohmann::ordered_json& file) {
    Watch w;
    if (!file.is_object()) return w;
    auto flag = [&file](std::string_view key, bool& out) {
        auto it = file.find(std::string(key));
        if (it != file.end() && it->is_boolean()) out = it->get<bool>();
    };
    flag(IDLE_KEY, w.idle);
    flag(FULLSCREEN_KEY, w.fullscreen);
    return w;
}

nlohmann::ordered_json settings_json(const std::array<int, COUNT>& minutes,
                                     const std::array<bool, COUNT>& on, const Watch& watch) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < COUNT; ++i) j[std::string(REMINDERS[i].key)] = minutes[i];
    for (std::size_t i = 0; i < COUNT; ++i) j[on_key(REMINDERS[i])] = on[i];
    j[std::string(IDLE_KEY)] = watch.idle;
    j[std::string(FULLSCREEN_KEY)] = watch.fullscreen;
    return j;
}

int minutes_from_text(std::string_view typed, int default_minutes) {
    double v = helpers::parse_number(typed).value_or(default_minutes);
    if (!std::isfinite(v)) v = default_minutes;
    v = std::trunc(v);
    return static_cast<int>(std::clamp(v, double(MIN_MINUTES), double(MAX_MINUTES)));
}

LastPopped started_at(double now) {
    LastPopped last;
    last.fill(now);
    return last;
}

std::vector<std::size_t> due(const Settings& s, LastPopped& last, double now) {
    std::vector<std::size_t> out;
    const auto acts = decide(s, Watch{false, false}, Seen{}, last, now);
    for (std::size_t i = 0; i < COUNT; ++i)
        if (acts[i] == Act::Show) out.push_back(i);
    return out;
}

std::array<Act, COUNT> decide(const Settings& s, const Watch& w, const Seen& seen,
                              LastPopped& last, double now) {
    std::array<Act, COUNT> acts{};
    const bool screen = w.fullscreen && seen.fullscreen;
    // Idle time is only believed when the user wants it and no full-screen
    // window explains it.
    std::optional<double> idle;
    if (w.idle && !screen) idle = seen.idle_seconds;
    for (std::size_t i = 0; i < COUNT; ++i) {
        acts[i] = Act::Wait;
        if (!s[i].on) continue;
        if (idle && *idle >= REMINDERS[i].break_seconds) {
            // Still away at every check of a long break: the timer runs
            // from the last check before they came back.
            last[i] = now;
            acts[i] = Act::Rested;
            continue;
        }
        const double interval = s[i].minutes * 60, since = now - last[i];
        if (since < interval) continue;
        if (screen && since < 2 * interval) {
            acts[i] = Act::HeldScreen;
        } else if (idle && *idle >= AWAY_SECONDS) {
            acts[i] = Act::HeldAway;
        } else {
            last[i] = now;
            acts[i] = Act::Show;
        }
    }
    return acts;
}

}  // namespace tools_daily2::breaks
