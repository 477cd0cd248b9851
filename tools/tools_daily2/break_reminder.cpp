// The break reminder page and its background copy.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>

#include "blocks/background.h"
#include "blocks/background_tray.h"
#include "blocks/data_store.h"
#include "blocks/helpers.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/break_reminder_logic.h"

namespace tools_daily2 {

using namespace breaks;

namespace {

// The name of the background copy's one-per-user lock.
constexpr std::string_view JOB = "breaks";
constexpr std::string_view AUTOSTART = "  شغّل التذكيرات في الخلفية مع فتح الويندوز";
constexpr std::string_view NOT_SAVED =
    "✖ ماقدرتش أحفظ الإعدادات. اتأكد إن فيه مساحة وإن الفولدر مسموح الكتابة فيه.";
constexpr std::string_view DAMAGED =
    "⚠ ملف الإعدادات بايظ، فالظاهر هو الإعدادات الأصلية. مش هكتب حاجة لحد ما تدوس «احفظ»، "
    "وساعتها هحفظ الملف القديم على جنب.";

Settings read_settings(text::FileState* state = nullptr) {
    auto loaded = helpers::load_data(FILE_NAME, nlohmann::ordered_json::object());
    if (state) *state = loaded.state;
    return settings_from(loaded.value);
}

// Minutes as the spin box shows them: whole numbers without a fraction.
std::string minutes_text(double m) {
    if (m == std::trunc(m) && std::fabs(m) < 1e15) return std::to_string(static_cast<long long>(m));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", m);
    return buf;
}

double seconds_now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// While paused the timers still run, so the reminders that fall due then
// are skipped rather than all shown at once when the pause ends.
void check(const tk::Widget& root, LastPopped& last, bool paused) {
    for (std::size_t i : due(read_settings(), last, seconds_now())) {
        if (paused) continue;
        const Reminder& r = REMINDERS[i];
        helpers::toast(root, r.title, r.message, TOAST_SECONDS, TOAST_COLOR);
    }
}

}  // namespace

struct BreakReminder::Page {
    std::array<std::unique_ptr<tk::Var>, COUNT> on;
    std::array<std::unique_ptr<tk::Var>, COUNT> minutes;
    tk::Widget status;

    void save() {
        std::array<int, COUNT> m{};
        std::array<bool, COUNT> o{};
        for (std::size_t i = 0; i < COUNT; ++i) {
            m[i] = minutes_from_text(minutes[i]->get(), REMINDERS[i].default_minutes);
            o[i] = on[i]->get() == "1";
            // The box shows what was saved.
            minutes[i]->set(std::to_string(m[i]));
        }
        try {
            helpers::save_json(FILE_NAME, settings_json(m, o));
        } catch (const std::exception&) {
            status.configure({{"-text", NOT_SAVED}, {"-foreground", "#dc2626"}});
            return;
        }
        status.configure({{"-text", SAVED}, {"-foreground", SAVED_COLOR}});
    }
};

BreakReminder::BreakReminder() = default;
BreakReminder::~BreakReminder() = default;

void BreakReminder::build(const tk::Widget& p) {
    page_ = std::make_shared<Page>();
    Page& pg = *page_;
    std::weak_ptr<Page> weak = page_;
    text::FileState state{};
    const Settings s = read_settings(&state);
    helpers::header(p, name, description);
    for (std::size_t i = 0; i < COUNT; ++i) {
        pg.on[i] = std::make_unique<tk::Var>(s[i].on ? "1" : "0");
        pg.minutes[i] = std::make_unique<tk::Var>(minutes_text(s[i].minutes));
        auto r = helpers::row(p);
        tk::make(r, "ttk::checkbutton",
                 {{"-variable", pg.on[i]->name()}, {"-onvalue", "1"}, {"-offvalue", "0"}})
            .pack({{"-side", "right"}});
        tk::make(r, "ttk::label", {{"-text", REMINDERS[i].label}}).pack({{"-side", "right"}});
        tk::make(r, "ttk::spinbox",
                 {{"-from", MIN_MINUTES},
                  {"-to", MAX_MINUTES},
                  {"-width", 5},
                  {"-textvariable", pg.minutes[i]->name()}})
            .pack({{"-side", "right"}, {"-padx", 6}});
        tk::make(r, "ttk::label", {{"-text", "دقيقة"}}).pack({{"-side", "right"}});
    }
    tk::make(p, "ttk::button",
             {{"-text", "احفظ"},
              {"-style", "Accent.TButton"},
              {"-command", tk::command(p,
                                       [weak] {
                                           if (auto page = weak.lock()) page->save();
                                       })}})
        .pack({{"-anchor", "e"}, {"-pady", 8}});
    helpers::autostart_box(p, product_id, AUTOSTART);
    helpers::background_state(p, JOB);
    pg.status = helpers::status_line(p);
    if (state == text::FileState::Damaged)
        pg.status.configure({{"-text", DAMAGED}, {"-foreground", "#b45309"}});
    // The variables go with the page's widgets, not whenever the tool does.
    tk::on_destroy(p, [weak] {
        if (auto page = weak.lock()) {
            for (auto& v : page->on) v.reset();
            for (auto& v : page->minutes) v.reset();
        }
    });
}

void BreakReminder::background() {
    if (!helpers::single_instance(JOB)) return;
    auto root = helpers::background_root();
    helpers::BackgroundTray tray(root, product_id, name);
    LastPopped last = started_at(seconds_now());
    tk::Repeat checks(
        root, CHECK_MS, [root, &last, &tray] { check(root, last, tray.paused()); }, 0);
    tk::mainloop();
}

}  // namespace tools_daily2
