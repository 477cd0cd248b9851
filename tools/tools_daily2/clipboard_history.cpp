// The clipboard history page and its background copy.
#include <map>
#include <system_error>
#include <utility>

#include "blocks/background.h"
#include "blocks/helpers.h"
#include "platform/clipboard_hint.h"
#include "tk/dialogs.h"
#include "tk/utf.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/clipboard_history_logic.h"

namespace tools_daily2 {

using namespace clipboard;

namespace {

constexpr std::string_view AUTOSTART = "  سجّل الحافظة في الخلفية مع فتح الويندوز";
constexpr std::string_view HINT = "دبل كليك على أي سطر يرجّعه للحافظة (تنسخه تاني).";
constexpr std::string_view NOT_SAVED = "✖ ماقدرتش أسجّل آخر نسخة في الملف. هحاول تاني.";
constexpr std::string_view NOT_CLEARED = "✖ ماقدرتش أمسح السجل. جرّب تاني.";
constexpr int POLL_MS = 1000;

// The clipboard's text, or "" when it holds no text or its owner marks it
// as a password manager's secret (then the text is not even read).
std::string clipboard_now(const tk::Widget& w) {
    // A text this process put there (a restored record) carries no mark,
    // and asking our own window through the display would wait for an
    // answer that only this very event loop could give.
    bool ours =
        !tk::call({"selection", "own", "-displayof", w.path(), "-selection", "CLIPBOARD"}).empty();
    if (!ours && platform::clipboard_marked_secret()) return {};
    // UTF-8 first: Tk's plain text type on X11 is Latin-1, which would
    // garble every Arabic copy. Windows knows only the plain type, which
    // is Unicode there.
    for (const char* type : {"UTF8_STRING", "STRING"}) {
        try {
            return tk::plain_utf8(
                tk::call({"clipboard", "get", "-displayof", w.path(), "-type", type}));
        } catch (const tk::Error&) {
            // Not offered in this form; an image or nothing at all offers none.
        }
    }
    return {};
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

struct ClipboardHistory::Page {
    tk::Widget table;
    tk::Widget status;
    std::string last_seen;
    // What each row of the table stands for: its record's id and text.
    std::map<std::string, std::pair<long long, std::string>> rows;

    void fill() {
        table.call({"delete", tk::Cmd{table.path(), "children", ""}.run()});
        rows.clear();
        for (Row& r : rows_for(read_history())) {
            helpers::tv_insert(table, {{"time", r.time}, {"text", r.preview}}, r.iid);
            rows.emplace(r.iid, std::make_pair(r.id, std::move(r.text)));
        }
    }

    void restore(int y) {
        std::string iid = table.call({"identify", "row", 0, y}).str();
        auto row = rows.find(iid);
        if (iid.empty() || row == rows.end()) return;
        History h = read_history();
        const Clip* c = find_clip(h, row->second.first, row->second.second);
        if (!c) return;  // cleared since the table was filled
        helpers::copy_text(table, c->text);
        last_seen = c->text;
    }

    void clear() {
        auto answer = tk::message_box({{"-parent", table.path()},
                                       {"-type", "yesno"},
                                       {"-icon", "question"},
                                       {"-title", "تأكيد"},
                                       {"-message", "تمسح كل السجل؟"}});
        if (answer != "yes") return;
        try {
            clear_history();
            status.configure({{"-text", ""}});
        } catch (const std::exception&) {
            status.configure({{"-text", NOT_CLEARED}});
        }
        fill();
    }

    // The poll stops with the table, so a closed page stops polling.
    tk::Repeat poller;
    void poll() {
        std::string text = clipboard_now(table);
        if (is_new_copy(text, last_seen)) {
            bool ok = take(text, last_seen);
            status.configure({{"-text", ok ? std::string_view() : NOT_SAVED}});
            fill();
        }
    }
};

ClipboardHistory::ClipboardHistory() : page_(std::make_shared<Page>()) {}
ClipboardHistory::~ClipboardHistory() = default;

void ClipboardHistory::build(const tk::Widget& p) {
    auto pg = page_;
    helpers::header(p, name, description);
    helpers::autostart_box(p, product_id, AUTOSTART);

    auto bar = helpers::row(p);
    tk::make(bar, "ttk::button",
             {{"-text", "تحديث"}, {"-command", tk::command(bar, [pg] { pg->fill(); })}})
        .pack({{"-side", "right"}});
    tk::make(bar, "ttk::label", {{"-text", HINT}, {"-style", "Desc.TLabel"}})
        .pack({{"-side", "right"}, {"-padx", 10}});
    tk::make(bar, "ttk::button",
             {{"-text", "امسح السجل كله"}, {"-command", tk::command(bar, [pg] { pg->clear(); })}})
        .pack({{"-side", "left"}});

    pg->table =
        helpers::table(p, {{"time", "الوقت"}, {"text", "النص"}}, 16, {{"time", 90}, {"text", 600}});
    tk::bind(pg->table.path(), "<Double-Button-1>", {"%y"}, pg->table,
             [pg](const std::vector<std::string>& a) { pg->restore(std::stoi(a.at(0))); });
    pg->status = helpers::status_line(p);

    start_capture();
    fill();
}

void ClipboardHistory::start_capture() {
    page_->last_seen.clear();
    page_->poller = tk::Repeat(page_->table, POLL_MS, [weak = std::weak_ptr<Page>(page_)] {
        if (auto pg = weak.lock()) pg->poll();
    });
}

void ClipboardHistory::fill() { page_->fill(); }
void ClipboardHistory::restore(int y) { page_->restore(y); }
void ClipboardHistory::clear() { page_->clear(); }

void ClipboardHistory::background() {
    if (!helpers::single_instance("clipboard")) return;
    auto root = helpers::background_root();
    std::string last_seen;
    tk::Repeat polls(
        root, POLL_MS, [root, &last_seen] { take(clipboard_now(root), last_seen); }, 0);
    tk::mainloop();
}

}  // namespace tools_daily2
