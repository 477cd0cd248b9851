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

nlohmann::ordered_json settings_json(const std::array<int, COUNT>& minutes,
                                     const std::array<bool, COUNT>& on) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < COUNT; ++i) j[std::string(REMINDERS[i].key)] = minutes[i];
    for (std::size_t i = 0; i < COUNT; ++i) j[on_key(REMINDERS[i])] = on[i];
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
    for (std::size_t i = 0; i < COUNT; ++i) {
        if (!s[i].on || now - last[i] < s[i].minutes * 60) continue;
        last[i] = now;
        out.push_back(i);
    }
    return out;
}

}  // namespace tools_daily2::breaks
