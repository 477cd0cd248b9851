// The clipboard history page and its background copy.
//
// The page reads and writes its file (under a lock that can wait seconds
// for the background copy) on workers, one operation after another in the
// order the page asked for them, and shows in its status line what it is
// doing. The background copy has no window to keep responsive and records
// on its poll's own turn.
#include <deque>
#include <functional>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "blocks/helpers.h"
#include "blocks/helpers/background.h"
#include "blocks/helpers/background_tray.h"
#include "blocks/helpers/run_bg.h"
#include "blocks/helpers/shell.h"
#include "platform/clipboard_hint.h"
#include "text/utf8_path.h"
#include "tk/clipboard.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/clipboard_history_logic.h"

namespace tools_daily2 {

using namespace clipboard;

namespace {

// The name of the background copy's one-per-user lock.
constexpr std::string_view JOB = "clipboard";
constexpr std::string_view AUTOSTART = "  سجّل الحافظة في الخلفية مع فتح الويندوز";
constexpr std::string_view HINT = "دبل كليك على أي سطر يرجّعه للحافظة (تنسخه تاني).";
constexpr std::string_view NOT_SAVED = "✖ ماقدرتش أسجّل آخر نسخة في الملف. هحاول تاني.";
constexpr std::string_view NOT_CLEARED = "✖ ماقدرتش أمسح السجل. جرّب تاني.";
constexpr std::string_view READING = "⏳ بقرا السجل...";
constexpr std::string_view RECORDING = "⏳ بسجّل النسخة الجديدة...";
constexpr std::string_view CLEARING = "⏳ بمسح السجل...";
constexpr std::string_view DAMAGED =
    "⚠ ملف السجل بايظ، وظاهر بس اللي قدرت أقراه منه. أول ما أسجّل حاجة جديدة هحفظ الملف القديم "
    "على جنب وأبدأ سجل جديد.";
constexpr int POLL_MS = 1000;

std::string set_aside_message(const std::filesystem::path& aside) {
    return "⚠ ملف السجل كان بايظ، فحفظته على جنب باسم «" + utext::utf8_of(aside.filename()) +
           "» وبدأت سجل جديد باللي قدرت أقراه منه.";
}

// The clipboard's text, or "" when it holds no text, when its owner marks
// it as a password manager's secret or does not say in time whether it is
// one (then the text is not even read), or when the clipboard changed
// while it was being read.
std::string clipboard_now(const tk::Widget& w) {
    // A text this process put there (a restored record) carries no mark,
    // and asking our own window through the display would wait for an
    // answer that only this very event loop could give.
    bool ours =
        !tk::call({"selection", "own", "-displayof", w.path(), "-selection", "CLIPBOARD"}).empty();
    platform::ClipboardCheck check;
    if (!ours) {
        check = platform::clipboard_check();
        if (check.mark != platform::ClipboardMark::Plain) return {};
    }
    // An image, or nothing at all, offers no text.
    std::string text = tk::selection_text(w).value_or("");
    // Another copy came between the question and the read: the answer was
    // about another content. The next poll asks again.
    if (!ours && platform::clipboard_stamp() != check.stamp) return {};
    return text;
}

// Offers a new copy to the history. `last_seen` moves on only once the
// copy is settled (recorded or refused), so a failed write is tried again
// at the next poll. True when the file could be written.
bool take(const std::string& text, std::string& last_seen) {
    if (!is_new_copy(text, last_seen)) return true;
    try {
        add_clip(text);
    } catch (const std::exception&) {
        return false;  // locked or unwritable: the next poll tries again
    }
    last_seen = text;
    return true;
}

}  // namespace

struct ClipboardHistory::Page : std::enable_shared_from_this<ClipboardHistory::Page> {
    tk::Widget table;
    tk::Widget status;
    std::string last_seen;
    // What each row of the table stands for: its record's id and text.
    std::map<std::string, std::pair<long long, std::string>> rows;
    // File work waiting for its turn; `busy` while one runs.
    std::deque<std::function<void()>> queue;
    bool busy = false;

    void show(std::string_view message) { status.configure({{"-text", message}}); }

    // Runs `work` on a worker after the file work asked for before it;
    // `done` gets its outcome on the UI thread while the page lives.
    template <class Work, class Done>
    void in_turn(std::string_view doing, Work work, Done done) {
        std::weak_ptr<Page> weak = weak_from_this();
        queue.push_back([weak, doing, work = std::move(work), done = std::move(done)]() mutable {
            auto pg = weak.lock();
            if (!pg) return;
            pg->show(doing);
            helpers::run_bg(pg->status, std::move(work),
                            [weak, done = std::move(done)](auto outcome) mutable {
                                auto page = weak.lock();
                                if (!page) return;
                                // The next in line runs even when this
                                // one's showing failed.
                                try {
                                    done(*page, std::move(outcome));
                                } catch (...) {
                                    page->next();
                                    throw;
                                }
                                page->next();
                            });
        });
        if (!busy) next();
    }

    void next() {
        busy = !queue.empty();
        if (!busy) return;
        auto job = std::move(queue.front());
        queue.pop_front();
        job();
    }

    // Rebuilds the table from the file; the status line then shows
    // `message`, or the file's damage when there is no message.
    void fill(std::string message = {}) {
        struct Shown {
            std::vector<Row> rows;
            bool damaged = false;
        };
        in_turn(
            READING,
            // The rows are made on the worker too: their previews walk
            // texts of up to 5000 characters each.
            [] {
                HistoryFile f = read_history_file();
                return Shown{rows_for(f.records), f.damaged};
            },
            [message](Page& pg, helpers::Outcome<Shown> got) {
                Shown shown = got.ok() ? std::move(got.value()) : Shown{};
                pg.put_rows(shown.rows);
                pg.show(!message.empty() ? std::string_view(message)
                        : shown.damaged  ? DAMAGED
                                         : std::string_view());
            });
    }

    void put_rows(std::vector<Row>& shown) {
        table.call({"delete", tk::Cmd{table.path(), "children", ""}.run()});
        rows.clear();
        for (Row& r : shown) {
            helpers::tv_insert(table, {{"time", r.time}, {"text", r.preview}}, r.iid);
            rows.emplace(r.iid, std::make_pair(r.id, std::move(r.text)));
        }
    }

    void record(const std::string& text) {
        // The moment is taken here: the local time is read on the UI thread.
        const Moment at = now();
        in_turn(
            RECORDING,
            [text, at] {
                Written w;
                add_clip(text, at, &w);
                return w;
            },
            [text](Page& pg, helpers::Outcome<Written> o) {
                // `last_seen` moves on only once the copy is settled
                // (recorded or refused), so a failed write is tried again
                // at the next poll.
                if (o.ok()) pg.last_seen = text;
                if (pg.pending == text) pg.pending.clear();
                pg.fill(!o.ok()                        ? std::string(NOT_SAVED)
                        : !o.value().set_aside.empty() ? set_aside_message(o.value().set_aside)
                                                       : std::string());
            });
    }

    void restore(int y) {
        std::string iid = table.call({"identify", "row", 0, y}).str();
        auto row = rows.find(iid);
        if (iid.empty() || row == rows.end()) return;
        const long long id = row->second.first;
        const std::string text = row->second.second;
        in_turn(
            READING, [] { return read_history(); },
            [id, text](Page& pg, helpers::Outcome<History> h) {
                pg.show({});
                // Gone from the file since the table was filled: nothing.
                if (!h.ok() || !find_clip(h.value(), id, text)) return;
                helpers::copy_text(pg.table, text);
                pg.last_seen = text;
            });
    }

    void clear() {
        if (!helpers::ask("تأكيد", "تمسح كل السجل؟", {.owner = table, .yes_destroys_data = true}))
            return;
        in_turn(
            CLEARING,
            [] {
                Written w;
                clear_history(&w);
                return w;
            },
            [](Page& pg, helpers::Outcome<Written> o) {
                pg.fill(!o.ok()                        ? std::string(NOT_CLEARED)
                        : !o.value().set_aside.empty() ? set_aside_message(o.value().set_aside)
                                                       : std::string());
            });
    }

    // The poll stops with the table, so a closed page stops polling.
    tk::Repeat poller;
    void poll() {
        std::string text = clipboard_now(table);
        // A copy already waiting for its turn is not asked for twice.
        if (is_new_copy(text, last_seen) && text != pending) {
            pending = text;
            record(text);
        }
    }
    std::string pending;  // the newest copy handed to record()
};

ClipboardHistory::ClipboardHistory() = default;
ClipboardHistory::~ClipboardHistory() = default;

void ClipboardHistory::build(const tk::Widget& p) {
    page_ = std::make_shared<Page>();
    std::weak_ptr<Page> weak = page_;
    auto on = [weak](auto op) {
        return [weak, op] {
            if (auto pg = weak.lock()) op(*pg);
        };
    };

    helpers::header(p, name, description);
    helpers::autostart_box(p, product_id, AUTOSTART);
    helpers::background_state(p, JOB);

    auto bar = helpers::row(p);
    tk::make(bar, "ttk::button",
             {{"-text", "تحديث"}, {"-command", tk::command(bar, on([](Page& pg) { pg.fill(); }))}})
        .pack({{"-side", "right"}});
    tk::make(bar, "ttk::label", {{"-text", HINT}, {"-style", "Desc.TLabel"}})
        .pack({{"-side", "right"}, {"-padx", 10}});
    tk::make(bar, "ttk::button",
             {{"-text", "امسح السجل كله"},
              {"-command", tk::command(bar, on([](Page& pg) { pg.clear(); }))}})
        .pack({{"-side", "left"}});

    page_->table =
        helpers::table(p, {{"time", "الوقت"}, {"text", "النص"}}, 16, {{"time", 90}, {"text", 600}});
    tk::bind(page_->table.path(), "<Double-Button-1>", {"%y"}, page_->table,
             [weak](const std::vector<std::string>& a) {
                 if (auto pg = weak.lock()) pg->restore(std::stoi(a.at(0)));
             });
    page_->status = helpers::status_line(p);

    // The page's capture starts with nothing seen, so what is on the
    // clipboard now is offered at the first poll.
    page_->last_seen.clear();
    page_->poller = tk::Repeat(page_->table, POLL_MS, [weak] {
        if (auto pg = weak.lock()) pg->poll();
    });
    page_->fill();
    // Work still queued has nobody to show it to.
    tk::on_destroy(p, on([](Page& pg) { pg.queue.clear(); }));
}

void ClipboardHistory::background() {
    if (!helpers::single_instance(JOB)) return;
    auto root = helpers::background_root();
    helpers::BackgroundTray tray(root, product_id, name);
    std::string last_seen;
    tk::Repeat polls(
        root, POLL_MS,
        [root, &last_seen, &tray] {
            // What is copied during a pause is not recorded, then or after.
            if (tray.paused())
                last_seen = clipboard_now(root);
            else
                take(clipboard_now(root), last_seen);
        },
        0);
    tk::mainloop();
}

}  // namespace tools_daily2
