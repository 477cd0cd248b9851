// Whether a tool's background copy runs, as its page shows it, and the
// page's way to end it.
#include <memory>
#include <string>

#include "blocks/helpers.h"
#include "blocks/helpers/app_files.h"
#include "blocks/helpers/background_tray.h"
#include "blocks/helpers/run_bg.h"
#include "platform/instance_lock.h"
#include "tk/tk.h"

namespace helpers {

namespace {

// Checks an instance lock through run_bg and paints the answer as a coloured line beside a stop
// button. A repeating check calls StateRow::look, which asks background_running and passes the
// outcome to show. The button calls StateRow::stop, which asks stop_background the same way and
// then schedules one more look. Both questions build the lock's name here, so job "x" is found
// only under "QRN_x" in the app data folder.
std::string lock_name(std::string_view job) { return "QRN_" + std::string(job); }

// A copy asked to end goes within a second; the page looks again this soon.
constexpr int AFTER_STOP_MS = 600;

struct StateRow {
    std::string job;
    tk::Widget label;
    tk::Widget button;
    tk::Repeat checks;
    // Set from the start of a look until its outcome arrives, so a slow check makes later ticks
    // return at once instead of piling up workers.
    bool looking = false;

    void show(bool running) {
        label.configure({{"-text", running ? STATE_RUNNING : STATE_STOPPED},
                         {"-foreground", running ? "#16a34a" : "#94a3b8"}});
        button.configure({{"-state", running ? "normal" : "disabled"}});
    }
    // The lock is a file on Linux: looked at on a worker.
    static void look(const std::shared_ptr<StateRow>& row) {
        if (row->looking) return;
        row->looking = true;
        std::weak_ptr<StateRow> weak = row;
        run_bg(
            row->label, [job = row->job] { return background_running(job); },
            [weak](Outcome<bool> o) {
                auto r = weak.lock();
                if (!r) return;
                r->looking = false;
                // A failed look keeps the state last shown; the flag is already cleared, so the
                // next tick tries again.
                if (o.ok()) r->show(o.value());
            });
    }
    static void stop(const std::shared_ptr<StateRow>& row) {
        // Disabled before the worker starts, so a second click does not ask again. The outcome is
        // ignored: the later look shows whether the copy still runs.
        row->button.configure({{"-state", "disabled"}});
        std::weak_ptr<StateRow> weak = row;
        run_bg(
            row->label, [job = row->job] { return stop_background(job); },
            [weak](Outcome<bool>) {
                auto r = weak.lock();
                if (!r) return;
                tk::after(r->label, AFTER_STOP_MS, [weak] {
                    if (auto r2 = weak.lock()) look(r2);
                });
            });
    }
};

}  // namespace

bool background_running(std::string_view job) {
    return platform::instance_lock_held(lock_name(job), app_dir());
}

bool stop_background(std::string_view job) {
    return platform::end_instance(lock_name(job), app_dir());
}

tk::Widget background_state(const tk::Widget& parent, std::string_view job) {
    auto row = std::make_shared<StateRow>();
    row->job = std::string(job);
    tk::Widget r = helpers::row(parent);
    row->label = tk::make(r, "ttk::label", {{"-text", STATE_STOPPED}});
    row->label.pack({{"-side", "right"}});
    row->button = tk::make(r, "ttk::button", {{"-text", STOP_TEXT}, {"-state", "disabled"}});
    row->button.pack({{"-side", "right"}, {"-padx", 10}});
    // Weak, because `checks` belongs to the row: a strong pointer in its callback would form a
    // cycle. The strong one that lasts is in the destroy handler below.
    std::weak_ptr<StateRow> weak = row;
    row->button.configure({{"-command", tk::command(row->button, [weak] {
                                if (auto s = weak.lock()) StateRow::stop(s);
                            })}});
    row->checks = tk::Repeat(
        r, STATE_CHECK_MS,
        [weak] {
            if (auto s = weak.lock()) StateRow::look(s);
        },
        0);
    // The row's state lives as long as its widgets.
    tk::on_destroy(r, [row] { row->checks.stop(); });
    return r;
}

}  // namespace helpers
