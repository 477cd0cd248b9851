// The clipboard history page and its background copy.
//
// The page reads and writes its file (under a lock that can wait seconds
// for the background copy) on workers, one operation after another in the
// order the page asked for them, and shows in its status line what it is
// doing. The background copy has no window to keep responsive and records
// on its poll's own turn.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "blocks/helpers.h"
#include "blocks/helpers/background.h"
#include "blocks/helpers/background_tray.h"
#include "blocks/helpers/run_bg.h"
#include "blocks/helpers/shell.h"
#include "look/theme.h"
#include "platform/clipboard_hint.h"
#include "text/bidi.h"
#include "text/utf8_path.h"
#include "tk/clipboard.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/clipboard_history_logic.h"

namespace tools_daily2 {

using namespace clipboard;

namespace {

// The name of the background copy's one-per-user lock.
constexpr std::string_view JOB = "clipboard";
constexpr std::string_view AUTOSTART = platform::on_os("  سجّل الحافظة في الخلفية مع فتح الويندوز",
                                                       "  سجّل الحافظة في الخلفية مع تشغيل الجهاز");
constexpr std::string_view HINT = "دبل كليك على أي سطر يرجّعه للحافظة (تنسخه تاني).";
constexpr std::string_view NOT_SAVED = "✖ ماقدرتش أسجّل آخر نسخة في الملف. هحاول تاني.";
constexpr std::string_view NOT_CLEARED = "✖ ماقدرتش أمسح السجل. جرّب تاني.";
constexpr std::string_view READING = "⏳ بقرا السجل...";
constexpr std::string_view RECORDING = "⏳ بسجّل النسخة الجديدة...";
constexpr std::string_view CLEARING = "⏳ بمسح السجل...";
constexpr std::string_view DAMAGED =
    "⚠ ملف السجل بايظ، وظاهر بس اللي قدرت أقراه منه. أول ما أسجّل حاجة جديدة هحفظ الملف القديم "
    "على جنب وأبدأ سجل جديد.";
constexpr std::string_view SEARCH = "دوّر في السجل:";
constexpr std::string_view NO_MATCH = "مفيش سطر فيه اللي بتدوّر عليه.";
constexpr std::string_view COPIED = "✔ اتنسخ للحافظة.";
constexpr std::string_view EDITING = "⏳ بعدّل السجل...";
constexpr std::string_view NOT_EDITED = "✖ ماقدرتش أعدّل السجل. جرّب تاني.";
constexpr std::string_view TOO_MANY_PINS = "✖ فيه سطور كتير متثبّتة. شيل التثبيت من سطر منهم الأول.";
constexpr std::string_view MENU_COPY = "انسخ للحافظة";
constexpr std::string_view MENU_PIN = "ثبّته فوق";
constexpr std::string_view MENU_UNPIN = "شيل التثبيت";
constexpr std::string_view MENU_DELETE = "امسح السطر ده";
constexpr int POLL_MS = 1000;

std::string set_aside_message(const std::filesystem::path& aside) {
    return "⚠ ملف السجل كان بايظ، فحفظته على جنب باسم «" +
           bidi::ltr(utext::utf8_of(aside.filename())) + "» وبدأت سجل جديد باللي قدرت أقراه منه.";
}

// True when this process put the clipboard's text there (a restored
// record): it carries no mark, and asking our own window through the
// display would wait for an answer that only this very event loop could
// give.
bool owned_here(const tk::Widget& w) {
    return !tk::call({"selection", "own", "-displayof", w.path(), "-selection", "CLIPBOARD"})
                .empty();
}

// The clipboard's text after its owner was asked about the secret mark
// (`check`; none for our own text), or "" when it holds no text, when its
// owner marks it as a password manager's secret or does not say in time
// whether it is one (then the text is not even read), or when the
// clipboard changed since the owner was asked.
std::string text_after(const tk::Widget& w, const std::optional<platform::ClipboardCheck>& check) {
    if (check && check->mark != platform::ClipboardMark::Plain) return {};
    // An image, or nothing at all, offers no text.
    std::string text = tk::selection_text(w).value_or("");
    // Another copy came between the question and the read: the answer was
    // about another content. The next poll asks again.
    if (check && platform::clipboard_stamp() != check->stamp) return {};
    return text;
}

// The same, the owner asked right here: for the background copy, which
// has no window to keep answering.
std::string clipboard_now(const tk::Widget& w) {
    if (owned_here(w)) return text_after(w, std::nullopt);
    return text_after(w, platform::clipboard_check());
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
    tk::Widget search;
    tk::Widget no_match;
    std::unique_ptr<tk::Var> query;
    // The rows of the last filling, in the table's order, and each one's
    // place among them by its identifier.
    std::vector<Row> all;
    std::map<std::string, std::size_t, std::less<>> rows;
    // The identifiers of the rows the search lets through, in order.
    std::vector<std::string> shown;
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
    // `message`, or the file's damage when there is no message; `then`
    // runs on the new rows.
    void fill(std::string message = {}, std::function<void(Page&)> then = {}) {
        struct Shown {
            std::vector<Row> rows;
            bool damaged = false;
        };
        in_turn(
            READING,
            // The rows are made on the worker too: their previews and
            // search keys walk texts of up to 5000 characters each.
            [] {
                HistoryFile f = read_history_file();
                return Shown{rows_for(f.records), f.damaged};
            },
            [message, then](Page& pg, helpers::Outcome<Shown> got) {
                Shown read = got.ok() ? std::move(got.value()) : Shown{};
                pg.put_rows(std::move(read.rows));
                if (then) then(pg);
                pg.show(!message.empty() ? std::string_view(message)
                        : read.damaged   ? DAMAGED
                                         : std::string_view());
            });
    }

    void put_rows(std::vector<Row> fresh) {
        // Rows the search hid are out of the table's child list but still
        // items of it.
        std::vector<std::string> old;
        for (const Row& r : all) old.push_back(r.iid);
        if (!old.empty()) table.call({"delete", tk::list_obj(old)});
        all = std::move(fresh);
        rows.clear();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Row& r = all[i];
            helpers::tv_insert(table, {{"time", r.time}, {"text", r.preview}}, r.iid);
            rows.emplace(r.iid, i);
        }
        filter();
    }

    // Shows the rows the search field's text finds, in their order. Runs at
    // every keystroke: the keys were made when the table was filled, so
    // this is one pass of substring searches and one call to Tk.
    void filter() {
        const std::string key = search_key(query->get());
        shown.clear();
        for (const Row& r : all)
            if (matches(r, key)) shown.push_back(r.iid);
        table.call({"children", "", tk::list_obj(shown)});
        no_match.configure({{"-text", shown.empty() && !all.empty() ? NO_MATCH : ""}});
    }

    const Row* row_of(std::string_view iid) const {
        auto it = rows.find(iid);
        return it == rows.end() ? nullptr : &all[it->second];
    }

    // The selected row among those shown, or "".
    std::string selected() const {
        for (const std::string& iid : table.call({"selection"}).list())
            if (std::find(shown.begin(), shown.end(), iid) != shown.end()) return iid;
        return {};
    }

    void select(const std::string& iid) {
        table.call({"selection", "set", tk::list_obj(std::vector<std::string>{iid})});
        table.call({"focus", iid});
        table.call({"see", iid});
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

    void restore_at(int y) { restore(table.call({"identify", "row", 0, y}).str()); }

    // Puts the row's full text back on the clipboard, when its record is
    // still in the file.
    void restore(const std::string& iid) {
        const Row* row = row_of(iid);
        if (!row) return;
        const long long id = row->id;
        const std::string text = row->text;
        in_turn(
            READING, [] { return read_history(); },
            [id, text](Page& pg, helpers::Outcome<History> h) {
                pg.show({});
                // Gone from the file since the table was filled: nothing.
                if (!h.ok() || !find_clip(h.value(), id, text)) return;
                helpers::copy_text(pg.table, text);
                pg.last_seen = text;
                pg.show(COPIED);
            });
    }

    // Selects the row of the record `id` and `text` when it is shown, else
    // the row at `at` among those shown (or the last): the keys go on from
    // where the user was.
    void reselect(long long id, const std::string& text, std::size_t at) {
        if (shown.empty()) return;
        for (const std::string& iid : shown) {
            const Row* r = row_of(iid);
            if (r && r->id == id && r->text == text) return select(iid);
        }
        select(shown[std::min(at, shown.size() - 1)]);
    }

    // Removes the row's record, or pins or unpins it, in the file; the
    // table is filled again with the row (pinned or unpinned) or, once
    // removed, its neighbour selected.
    template <class EditFn>
    void edit(const std::string& iid, EditFn op) {
        const Row* row = row_of(iid);
        if (!row) return;
        const long long id = row->id;
        const std::string text = row->text;
        const bool pinned = row->pinned;
        const auto at =
            static_cast<std::size_t>(std::find(shown.begin(), shown.end(), iid) - shown.begin());
        in_turn(
            EDITING,
            [id, text, pinned, op] {
                Written w;
                Edit e = op(id, text, pinned, &w);
                return std::make_pair(e, w);
            },
            [id, text, at](Page& pg, helpers::Outcome<std::pair<Edit, Written>> o) {
                std::string message;
                if (!o.ok())
                    message = NOT_EDITED;
                else if (o.value().first == Edit::TooManyPins)
                    message = TOO_MANY_PINS;
                else if (!o.value().second.set_aside.empty())
                    message = set_aside_message(o.value().second.set_aside);
                pg.fill(message, [id, text, at](Page& p) { p.reselect(id, text, at); });
            });
    }

    void remove(const std::string& iid) {
        edit(iid, [](long long id, const std::string& text, bool, Written* w) {
            return remove_clip(id, text, w);
        });
    }

    void toggle_pin(const std::string& iid) {
        edit(iid, [](long long id, const std::string& text, bool pinned, Written* w) {
            return pin_clip(id, text, !pinned, w);
        });
    }

    // The right-click menu of the row under the pointer, which it selects.
    void menu_at(int y, int root_x, int root_y) {
        const std::string iid = table.call({"identify", "row", 0, y}).str();
        const Row* row = row_of(iid);
        if (!row) return;
        select(iid);
        tk::call({"focus", table.path()});
        if (menu.valid() && menu.exists()) menu.destroy();
        menu = tk::make(table, "menu", {{"-tearoff", 0}, {"-font", theme::font(10)}});
        std::weak_ptr<Page> weak = weak_from_this();
        auto add = [&](std::string_view label, void (Page::*op)(const std::string&)) {
            menu.item(tk::Site::MenuEntry, "command", {"add", "command"},
                      {{"-label", label}, {"-command", tk::command(menu, [weak, op, iid] {
                                               if (auto pg = weak.lock()) ((*pg).*op)(iid);
                                           })}});
        };
        add(MENU_COPY, &Page::restore);
        add(row->pinned ? MENU_UNPIN : MENU_PIN, &Page::toggle_pin);
        menu.item(tk::Site::MenuEntry, "separator", {"add", "separator"}, {});
        add(MENU_DELETE, &Page::remove);
        theme::popup_menu(menu, root_x, root_y);
    }
    tk::Widget menu;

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
    // The owner is asked about the secret mark on a worker (an owner that
    // does not answer keeps it waiting); the text is read afterwards, here.
    void poll() {
        if (asking) return;
        if (owned_here(table)) return offer(text_after(table, std::nullopt));
        asking = true;
        std::weak_ptr<Page> weak = weak_from_this();
        helpers::run_bg(
            table, [] { return platform::clipboard_check(); },
            [weak](helpers::Outcome<platform::ClipboardCheck> o) {
                auto pg = weak.lock();
                if (!pg) return;
                pg->asking = false;
                if (o.ok()) pg->offer(text_after(pg->table, o.value()));
            });
    }
    void offer(const std::string& text) {
        // A copy already waiting for its turn is not asked for twice.
        if (is_new_copy(text, last_seen) && text != pending) {
            pending = text;
            record(text);
        }
    }
    std::string pending;  // the newest copy handed to record()
    bool asking = false;  // a question to the clipboard's owner is open
};

namespace {

// The mouse and the keys of the table and the search field.
void bind_keys(const std::shared_ptr<ClipboardHistory::Page>& page) {
    using P = ClipboardHistory::Page;
    using Args = const std::vector<std::string>&;
    std::weak_ptr<P> weak = page;
    const tk::Widget& table = page->table;
    auto on = [weak](void (*op)(P&, Args)) {
        return [weak, op](Args a) {
            if (auto pg = weak.lock()) op(*pg, a);
        };
    };
    tk::bind(table.path(), "<Double-Button-1>", {"%y"}, table,
             on([](P& pg, Args a) { pg.restore_at(std::stoi(a.at(0))); }));
    tk::bind(table.path(), "<Button-3>", {"%y", "%X", "%Y"}, table, on([](P& pg, Args a) {
                 pg.menu_at(std::stoi(a.at(0)), std::stoi(a.at(1)), std::stoi(a.at(2)));
             }));
    for (const char* enter : {"<Key-Return>", "<Key-KP_Enter>"})
        tk::bind(table.path(), enter, {}, table,
                 on([](P& pg, Args) { pg.restore(pg.selected()); }));
    tk::bind(table.path(), "<Key-Delete>", {}, table,
             on([](P& pg, Args) { pg.remove(pg.selected()); }));

    // Typing filters; Enter in the field restores the selected row, or the
    // first one found; Down moves into the table.
    const std::string on_change = tk::command(page->search, [weak] {
        if (auto pg = weak.lock()) pg->filter();
    });
    tk::call({"trace", "add", "variable", page->query->name(), "write", on_change});
    auto first = [](P& pg) {
        std::string iid = pg.selected();
        return iid.empty() && !pg.shown.empty() ? pg.shown.front() : iid;
    };
    for (const char* enter : {"<Key-Return>", "<Key-KP_Enter>"})
        tk::bind(page->search.path(), enter, {}, page->search, [weak, first](Args) {
            if (auto pg = weak.lock()) pg->restore(first(*pg));
        });
    tk::bind(page->search.path(), "<Key-Down>", {}, page->search, [weak, first](Args) {
        auto pg = weak.lock();
        if (!pg || pg->shown.empty()) return;
        pg->select(first(*pg));
        tk::call({"focus", pg->table.path()});
    });
}

}  // namespace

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

    // The search field at the right, as the reader starts; what it finds
    // not is said at its left.
    auto find_row = helpers::row(p);
    page_->query = std::make_unique<tk::Var>();
    tk::make(find_row, "ttk::label", {{"-text", SEARCH}}).pack({{"-side", "right"}});
    page_->search = helpers::line_field(find_row, *page_->query);
    page_->search.pack({{"-side", "right"}, {"-fill", "x"}, {"-expand", 1}, {"-padx", 6}});
    page_->no_match = tk::make(find_row, "ttk::label", {{"-text", ""}, {"-style", "Desc.TLabel"}});
    page_->no_match.pack({{"-side", "right"}, {"-padx", 6}});

    page_->table =
        helpers::table(p, {{"time", "الوقت"}, {"text", "النص"}}, 16, {{"time", 90}, {"text", 600}});
    page_->status = helpers::status_line(p);
    bind_keys(page_);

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
