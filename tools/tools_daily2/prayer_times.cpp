// The prayer page: today's six times for the chosen city and method, the
// date line and a countdown to the next prayer, once a second.
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "blocks/helpers.h"
#include "blocks/helpers/background.h"
#include "blocks/helpers/background_tray.h"
#include "blocks/helpers/data_store.h"
#include "tools/tools_daily2/prayer_times_page.h"

namespace tools_daily2 {
namespace {

constexpr std::string_view AUTOSTART_TEXT =
    platform::on_os("  نبهني عند كل أذان (شغّال في الخلفية مع الويندوز)",
                    "  نبهني عند كل أذان (شغّال في الخلفية مع تشغيل الجهاز)");

constexpr std::string_view REMIND_TEXT = "فكّرني قبل كل أذان بـ";
// The Hijri adjustment's choices, from MIN_HIJRI_ADJUST up.
constexpr std::array<std::string_view, 3> ADJUST_CHOICES = {"ناقص يوم", "زي ما هو", "زيادة يوم"};
static_assert(ADJUST_CHOICES.size() == prayer::MAX_HIJRI_ADJUST - prayer::MIN_HIJRI_ADJUST + 1);

constexpr std::string_view CELL_BG = "#f1f5f9";
constexpr std::string_view NEXT_BG = "#dcfce7";
constexpr int TICK_MS = 1000;

template <class Table>
std::vector<std::string> keys_of(const Table& table) {
    std::vector<std::string> keys;
    for (const auto& row : table) keys.emplace_back(row.key);
    return keys;
}

// The row of `table` whose key is `key`, if any.
template <class Table>
std::optional<std::size_t> row_of(const Table& table, std::string_view key) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].key == key) return i;
    return std::nullopt;
}

// A read-only drop-down of the table's keys with `key` chosen.
template <class Table>
tk::Widget combo(const tk::Widget& parent, const tk::Var& shown, int width, const Table& table,
                 std::string_view key) {
    return helpers::drop_down(parent, keys_of(table), width, row_of(table, key),
                              {{"-textvariable", shown.name()}});
}

// The key at the drop-down's index; `keep` when it names no row.
template <class Table>
std::string chosen_key(const tk::Widget& box, const Table& table, const std::string& keep) {
    auto i = helpers::chosen_index(box, table.size());
    return i ? std::string(table[*i].key) : keep;
}

// The spin box's minutes, bounded; the default for anything but a number.
int minutes_from(const std::string& text) {
    int v = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (err == std::errc::result_out_of_range)
        return text.starts_with('-') ? prayer::MIN_REMIND_MINUTES : prayer::MAX_REMIND_MINUTES;
    if (err != std::errc() || end != text.data() + text.size())
        return prayer::DEFAULT_REMIND_MINUTES;
    return std::clamp(v, prayer::MIN_REMIND_MINUTES, prayer::MAX_REMIND_MINUTES);
}

}  // namespace

PrayerTimes::Page::Page(const tk::Widget& p) : frame(p) {}

prayer::Selection PrayerTimes::Page::selection() const {
    return {city, method, hijri_adjust, remind, remind_minutes};
}

void PrayerTimes::Page::settings_changed() {
    if (auto i = helpers::chosen_index(adjust_box, ADJUST_CHOICES.size()))
        hijri_adjust = prayer::MIN_HIJRI_ADJUST + static_cast<int>(*i);
    remind = remind_on.get() == "1";
    remind_minutes = minutes_from(remind_minutes_shown.get());
    // The box shows what is saved.
    remind_minutes_shown.set(std::to_string(remind_minutes));
    save_and_show();
}

void PrayerTimes::Page::selection_changed() {
    city = chosen_key(city_box, EGYPT_CITIES, city);
    method = chosen_key(method_box, METHODS, method);
    save_and_show();
}

void PrayerTimes::Page::save_and_show() {
    try {
        helpers::save_json(CFG_FILE, prayer::cfg_json(selection()));
    } catch (const std::system_error&) {
        // The page shows what is chosen either way; only a background copy
        // keeps the older choice until a later save gets through.
    }
    show();
}

void PrayerTimes::Page::show() {
    const ClockReading now = read_clock();
    // `city` and `method` are always table keys: the file's names are
    // checked when the page is built and the drop-downs offer only keys.
    times = times_at(city, method, now);
    shown_date = prayer::date_of(now.local);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i].time.configure({{"-text", prayer::time_text(times[i].at)}});
    date_label.configure({{"-text", prayer::date_line(shown_date)}});
    hijri_label.configure({{"-text", prayer::hijri_line(shown_date, hijri_adjust)}});
}

void PrayerTimes::Page::highlight(std::string_view key) {
    if (key == highlighted) return;
    highlighted = std::string(key);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string_view bg = PRAYERS[i] == key ? NEXT_BG : CELL_BG;
        cells[i].frame.configure({{"-background", bg}});
        for (const auto& w : cells[i].frame.children()) w.configure({{"-background", bg}});
    }
}

void PrayerTimes::Page::tick() {
    if (!countdown.exists()) return;
    const ClockReading now = read_clock();
    // A page left open past midnight takes up the new day.
    if (prayer::date_of(now.local) != shown_date) show();
    auto target = prayer::next_prayer(times, now.local);
    if (!target) target = prayer::tomorrow_fajr(times_at(city, method, now));
    if (target) {
        countdown.configure({{"-text", prayer::countdown_text(*target, now.local)}});
        highlight(target->key);
    }
}

PrayerTimes::PrayerTimes() = default;
PrayerTimes::~PrayerTimes() = default;

void PrayerTimes::build(const tk::Widget& p) {
    page_ = std::make_shared<Page>(p);
    Page& pg = *page_;
    helpers::header(p, name, description);

    auto loaded = helpers::load_data(CFG_FILE, nlohmann::ordered_json::object());
    auto sel = prayer::page_selection(loaded.value);
    pg.city = sel.city;
    pg.method = sel.method;
    pg.hijri_adjust = sel.hijri_adjust;
    pg.remind = sel.remind;
    pg.remind_minutes = sel.remind_minutes;

    auto r = helpers::row(p);
    tk::make(r, "ttk::label", {{"-text", "المدينة:"}}).pack({{"-side", "right"}});
    pg.city_box = combo(r, pg.city_shown, 14, EGYPT_CITIES, pg.city);
    tk::make(r, "ttk::label", {{"-text", "طريقة الحساب:"}}).pack({{"-side", "right"}});
    pg.method_box = combo(r, pg.method_shown, 28, METHODS, pg.method);

    // The date row, from the right: the Hijri date, the civil date, and the
    // Hijri date's adjustment.
    auto dates = tk::make(p, "ttk::frame");
    dates.pack({{"-fill", "x"}, {"-pady", 4}});
    pg.hijri_label = tk::make(dates, "ttk::label",
                              {{"-font", "{Segoe UI Semibold} 11"}, {"-foreground", "#6b7280"}});
    pg.hijri_label.pack({{"-side", "right"}});
    pg.date_label =
        tk::make(dates, "ttk::label", {{"-font", "{Segoe UI} 11"}, {"-foreground", "#6b7280"}});
    pg.date_label.pack({{"-side", "right"}, {"-padx", 12}});
    tk::make(dates, "ttk::label", {{"-text", "تعديل الهجري:"}, {"-foreground", "#6b7280"}})
        .pack({{"-side", "right"}, {"-padx", 12}});
    pg.adjust_box =
        helpers::drop_down(dates, std::span<const std::string_view>(ADJUST_CHOICES), 10,
                           static_cast<std::size_t>(pg.hijri_adjust - prayer::MIN_HIJRI_ADJUST));
    pg.countdown = tk::make(p, "ttk::label",
                            {{"-font", "{Segoe UI Semibold} 18"}, {"-foreground", "#16a34a"}});
    pg.countdown.pack({{"-anchor", "e"}, {"-pady", 6}});

    auto grid = tk::make(p, "ttk::frame");
    grid.pack({{"-fill", "x"}, {"-pady", 8}});
    for (std::size_t i = 0; i < pg.cells.size(); ++i) {
        auto& cell = pg.cells[i];
        cell.frame =
            tk::make(grid, "frame", {{"-background", CELL_BG}, {"-padx", 20}, {"-pady", 14}});
        cell.frame.grid({{"-row", 0},
                         {"-column", static_cast<long long>(i)},
                         {"-padx", 4},
                         {"-sticky", "nsew"}});
        tk::call({"grid", "columnconfigure", grid.path(), static_cast<long long>(i), "-weight", 1});
        cell.title = tk::make(
            cell.frame, "label",
            {{"-text", PRAYERS[i]}, {"-font", "{Segoe UI Semibold} 13"}, {"-background", CELL_BG}});
        cell.title.pack();
        cell.time = tk::make(cell.frame, "label",
                             {{"-text", "--:--"},
                              {"-font", "{Segoe UI} 15"},
                              {"-background", CELL_BG},
                              {"-foreground", "#1e3a8a"}});
        cell.time.pack();
    }
    pg.highlighted = "";

    std::weak_ptr<Page> weak = page_;
    auto settings = [weak] {
        if (auto pp = weak.lock()) pp->settings_changed();
    };
    // The reminder is given by the background copy, so it sits by its box.
    auto reminder = helpers::row(p);
    pg.remind_on.set(pg.remind ? "1" : "0");
    pg.remind_minutes_shown.set(std::to_string(pg.remind_minutes));
    pg.remind_box = tk::make(reminder, "ttk::checkbutton",
                             {{"-variable", pg.remind_on.name()},
                              {"-onvalue", "1"},
                              {"-offvalue", "0"},
                              {"-command", tk::command(reminder, settings)}});
    pg.remind_box.pack({{"-side", "right"}});
    tk::make(reminder, "ttk::label", {{"-text", REMIND_TEXT}}).pack({{"-side", "right"}});
    pg.remind_spin = tk::make(reminder, "ttk::spinbox",
                              {{"-from", prayer::MIN_REMIND_MINUTES},
                               {"-to", prayer::MAX_REMIND_MINUTES},
                               {"-increment", 5},
                               {"-width", 4},
                               {"-state", "readonly"},
                               {"-textvariable", pg.remind_minutes_shown.name()},
                               {"-command", tk::command(reminder, settings)}});
    pg.remind_spin.pack({{"-side", "right"}, {"-padx", 6}});
    tk::make(reminder, "ttk::label", {{"-text", "دقيقة"}}).pack({{"-side", "right"}});

    pg.autostart = helpers::autostart_box(p, product_id, AUTOSTART_TEXT);
    helpers::background_state(p, BACKGROUND_JOB);

    auto changed = [weak](const std::vector<std::string>&) {
        if (auto pp = weak.lock()) pp->selection_changed();
    };
    tk::bind(pg.city_box.path(), "<<ComboboxSelected>>", {}, pg.city_box, changed);
    tk::bind(pg.method_box.path(), "<<ComboboxSelected>>", {}, pg.method_box, changed);
    tk::bind(pg.adjust_box.path(), "<<ComboboxSelected>>", {}, pg.adjust_box,
             [settings](const std::vector<std::string>&) { settings(); });

    // A damaged settings file may still hold the user's city: the page
    // shows the defaults but writes nothing over it until the user picks
    // (and then the data store sets it aside first).
    if (loaded.state == text::FileState::Damaged)
        pg.show();
    else
        pg.save_and_show();
    pg.tick();
    // The countdown's timer goes with its label.
    pg.ticker = tk::Repeat(pg.countdown, TICK_MS, [weak] {
        if (auto pp = weak.lock()) pp->tick();
    });
}

}  // namespace tools_daily2
