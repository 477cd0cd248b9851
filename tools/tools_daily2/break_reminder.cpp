// The break reminder page (its background copy is in break_reminder_background.cpp).
#include <cmath>
#include <cstdio>
#include <exception>

#include "blocks/helpers.h"
#include "blocks/helpers/background.h"
#include "blocks/helpers/background_tray.h"
#include "blocks/helpers/data_store.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/break_reminder_logic.h"
#include "tools/tools_daily2/break_reminder_page.h"

namespace tools_daily2 {

using namespace breaks;

namespace {

constexpr std::string_view AUTOSTART = platform::on_os(
    "  شغّل التذكيرات في الخلفية مع فتح الويندوز", "  شغّل التذكيرات في الخلفية مع تشغيل الجهاز");
constexpr std::string_view NOT_SAVED =
    "✖ ماقدرتش أحفظ الإعدادات. اتأكد إن فيه مساحة وإن الفولدر مسموح الكتابة فيه.";
constexpr std::string_view DAMAGED =
    "⚠ ملف الإعدادات بايظ، فالظاهر هو الإعدادات الأصلية. مش هكتب حاجة لحد ما تدوس «احفظ»، "
    "وساعتها هحفظ الملف القديم على جنب.";

// The two choices about the user's presence, below the reminders.
constexpr std::string_view IDLE_LABEL =
    "  لو سبت الكمبيوتر مدة الراحة تتحسب راحة، ومفيش تذكير وانت بعيد";
constexpr std::string_view FULLSCREEN_LABEL =
    "  أجّل التذكير وانت بتتفرج على حاجة بشاشة كاملة (فيديو أو عرض)";

// Minutes as the spin box shows them: whole numbers without a fraction.
std::string minutes_text(double m) {
    // The 1e15 bound keeps the cast within range of long long, and infinity fails it. NaN fails
    // the first comparison, since it never equals itself. Both fall through to the "%g" branch.
    if (m == std::trunc(m) && std::fabs(m) < 1e15) return std::to_string(static_cast<long long>(m));
    char buf[32];
    // "%g" drops trailing zeros, so 22.5 gives "22.5" where std::to_string(double) would give
    // "22.500000".
    std::snprintf(buf, sizeof buf, "%g", m);
    return buf;
}

}  // namespace

// Owns the Tcl variables behind the widgets. Index i in both arrays belongs to REMINDERS[i]. The
// pointers are null before build fills them and again once the frame is destroyed, so save() may
// only run between those two moments.
struct BreakReminder::Page {
    std::array<std::unique_ptr<tk::Var>, COUNT> on;
    std::array<std::unique_ptr<tk::Var>, COUNT> minutes;
    std::unique_ptr<tk::Var> idle;
    std::unique_ptr<tk::Var> fullscreen;
    tk::Widget status;

    void save() {
        std::array<int, COUNT> m{};
        std::array<bool, COUNT> o{};
        for (std::size_t i = 0; i < COUNT; ++i) {
            m[i] = minutes_from_text(minutes[i]->get(), REMINDERS[i].default_minutes);
            // "1" is the -onvalue build gives the check buttons; any other text counts as off.
            o[i] = on[i]->get() == "1";
            // The box shows what was saved.
            minutes[i]->set(std::to_string(m[i]));
        }
        try {
            helpers::save_json(FILE_NAME,
                               settings_json(m, o, {idle->get() == "1", fullscreen->get() == "1"}));
        } catch (const std::exception&) {
            // The failure ends here as a message on the page, and the early return keeps the
            // success text from replacing it.
            status.configure({{"-text", NOT_SAVED}, {"-foreground", "#dc2626"}});
            return;
        }
        status.configure({{"-text", SAVED}, {"-foreground", SAVED_COLOR}});
    }
};

BreakReminder::BreakReminder() = default;
// Releasing page_ frees the Page unless a caller copied the pointer from page(). The callbacks
// made in build then fail to lock their weak pointer and do nothing.
BreakReminder::~BreakReminder() = default;

void BreakReminder::build(const tk::Widget& p) {
    page_ = std::make_shared<Page>();
    Page& pg = *page_;
    // The callbacks hold this rather than page_, so a registered command doesn't keep the Page
    // alive. It also ties them to this build's Page: after another build, they can't touch the new
    // one.
    std::weak_ptr<Page> weak = page_;
    const auto loaded = helpers::load_data(FILE_NAME, nlohmann::ordered_json::object());
    const Settings s = settings_from(loaded.value);
    const Watch watch = watch_from(loaded.value);
    helpers::header(p, name, description);
    for (std::size_t i = 0; i < COUNT; ++i) {
        pg.on[i] = std::make_unique<tk::Var>(s[i].on ? "1" : "0");
        // A stored fraction such as 22.5 is shown as it is, but save() writes whole minutes only.
        pg.minutes[i] = std::make_unique<tk::Var>(minutes_text(s[i].minutes));
        // Everything in the row is packed from the right, so it reads right to left: check button,
        // label, number, unit.
        auto r = helpers::row(p);
        tk::make(r, "ttk::checkbutton",
                 {{"-variable", pg.on[i]->name()}, {"-onvalue", "1"}, {"-offvalue", "0"}})
            .pack({{"-side", "right"}});
        tk::make(r, "ttk::label", {{"-text", REMINDERS[i].label}}).pack({{"-side", "right"}});
        // The limits bound the arrows, not what is typed, so save() still passes the text through
        // minutes_from_text.
        tk::make(r, "ttk::spinbox",
                 {{"-from", MIN_MINUTES},
                  {"-to", MAX_MINUTES},
                  {"-width", 5},
                  {"-textvariable", pg.minutes[i]->name()}})
            .pack({{"-side", "right"}, {"-padx", 6}});
        tk::make(r, "ttk::label", {{"-text", "دقيقة"}}).pack({{"-side", "right"}});
    }
    pg.idle = std::make_unique<tk::Var>(watch.idle ? "1" : "0");
    pg.fullscreen = std::make_unique<tk::Var>(watch.fullscreen ? "1" : "0");
    for (const auto& [var, label] :
         {std::pair{pg.idle.get(), IDLE_LABEL}, std::pair{pg.fullscreen.get(), FULLSCREEN_LABEL}})
        tk::make(
            p, "ttk::checkbutton",
            {{"-text", label}, {"-variable", var->name()}, {"-onvalue", "1"}, {"-offvalue", "0"}})
            .pack({{"-anchor", "e"}, {"-pady", 2}});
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
    // Until this assignment status is an empty Widget with no path, so the damaged-file notice has
    // to come after it.
    pg.status = helpers::status_line(p);
    if (loaded.state == text::FileState::Damaged)
        pg.status.configure({{"-text", DAMAGED}, {"-foreground", "#b45309"}});
    // The variables go with the page's widgets, not whenever the tool does.
    tk::on_destroy(p, [weak] {
        // If the tool went first, the lock fails and the variables have already gone with the
        // Page. Otherwise the Page lives on with null pointers.
        if (auto page = weak.lock()) {
            for (auto& v : page->on) v.reset();
            for (auto& v : page->minutes) v.reset();
            page->idle.reset();
            page->fullscreen.reset();
        }
    });
}

}  // namespace tools_daily2
