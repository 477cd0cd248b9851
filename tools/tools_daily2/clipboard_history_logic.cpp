#include "tools/tools_daily2/clipboard_history_logic.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include "blocks/helpers/data_store.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "text/json_text.h"
#include "text/utext.h"

namespace tools_daily2::clipboard {

Moment now() {
    using namespace std::chrono;
    Moment m;
    m.epoch_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::time_t t = static_cast<std::time_t>(m.epoch_ms / 1000);
    char buf[8] = {};
    // Taken on the UI thread only (a worker that records is handed the
    // moment), so localtime's shared buffer is safe.
    if (std::tm* local = std::localtime(&t)) std::strftime(buf, sizeof buf, "%H:%M", local);
    m.hhmm = buf;
    return m;
}

// ---- rules ----

namespace {

bool is_digit(char32_t c) {
    // Decimal digits of every script, and the other digits Unicode counts
    // (superscripts, circled digits).
    auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
    return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

}  // namespace

bool looks_like_password(std::string_view text) {
    const std::string t = utext::strip(text);
    const std::size_t n = utext::length(t);
    if (n < 10 || n > 40) return false;
    bool digit = false, upper = false, other = false;
    for (std::size_t i = 0; i < t.size();) {
        char32_t c = utext::next(t, i);
        if (c == U' ' || c == U'\n') return false;
        const auto u = static_cast<UChar32>(c);
        const bool d = is_digit(c);
        digit = digit || d;
        upper = upper || u_isUUppercase(u);
        other = other || (!d && !u_isalpha(u));
    }
    return digit && upper && other;
}

long long clip_id(long long epoch_ms) {
    long long id = epoch_ms % ID_MODULUS;
    return id < 0 ? id + ID_MODULUS : id;
}

Verdict judge(std::string_view text, const History& h) {
    if (!valid_utf8(text)) return Verdict::NotText;
    if (utext::length(text) > MAX_CHARS) return Verdict::TooLong;
    if (looks_like_password(text)) return Verdict::Password;
    // Only the newest record counts: copying A, B, A keeps three.
    if (!h.empty() && h.back().text == text) return Verdict::SameAsNewest;
    return Verdict::Record;
}

Verdict append_clip(History& h, std::string_view text, const Moment& at) {
    Verdict v = judge(text, h);
    if (v != Verdict::Record) return v;
    h.push_back({clip_id(at.epoch_ms), at.hhmm, std::string(text)});
    if (h.size() <= KEEP) return v;
    // The oldest unpinned records go, the pinned ones stay where they are.
    std::size_t excess = h.size() - KEEP;
    History kept;
    kept.reserve(h.size() - excess);
    for (Clip& c : h) {
        if (excess > 0 && !c.pinned)
            --excess;
        else
            kept.push_back(std::move(c));
    }
    h = std::move(kept);
    return v;
}

namespace {

// The record a row stands for, as find_clip finds it.
History::iterator find_record(History& h, long long id, std::string_view text) {
    return std::find_if(h.begin(), h.end(),
                        [&](const Clip& c) { return c.id == id && c.text == text; });
}

}  // namespace

Edit remove_clip(History& h, long long id, std::string_view text) {
    auto it = find_record(h, id, text);
    if (it == h.end()) return Edit::Gone;
    h.erase(it);
    return Edit::Done;
}

Edit pin_clip(History& h, long long id, std::string_view text, bool pinned) {
    auto it = find_record(h, id, text);
    if (it == h.end()) return Edit::Gone;
    if (pinned && !it->pinned &&
        std::count_if(h.begin(), h.end(), [](const Clip& c) { return c.pinned; }) >=
            static_cast<std::ptrdiff_t>(MAX_PINNED))
        return Edit::TooManyPins;
    it->pinned = pinned;
    return Edit::Done;
}

bool is_new_copy(std::string_view text, std::string_view last_seen) {
    return !text.empty() && text != last_seen;
}

std::string preview(std::string_view text) {
    // Each output character comes from one input character at least, so
    // the first PREVIEW_CHARS of the text are all a preview can show.
    const std::string head = utext::prefix(text, PREVIEW_CHARS);
    std::string out;
    out.reserve(head.size() + 16);
    for (char c : head) {
        if (c == '\n')
            out += " \u23CE ";
        else
            out += c;
    }
    return utext::prefix(out, PREVIEW_CHARS);
}

std::vector<Row> rows_for(const History& h) {
    // Pinned records first, then the newest of the others, each newest first.
    std::vector<const Clip*> shown;
    for (std::size_t i = h.size(); i-- > 0;)
        if (h[i].pinned) shown.push_back(&h[i]);
    for (std::size_t i = h.size(); i-- > 0 && shown.size() < SHOWN;)
        if (!h[i].pinned) shown.push_back(&h[i]);

    std::vector<Row> rows;
    rows.reserve(shown.size());
    std::vector<std::pair<long long, int>> seen;  // id, rows so far
    for (const Clip* c : shown) {
        Row r{std::to_string(c->id),
              c->time,
              c->pinned ? std::string(PIN_MARK) + preview(c->text) : preview(c->text),
              c->id,
              c->text,
              c->pinned,
              // Only a file not of our making holds longer texts; its
              // tails are not worth folding on every filling.
              search_key(utext::prefix(c->text, MAX_CHARS))};
        int count = 1;
        for (auto& [id, n] : seen)
            if (id == c->id) count = ++n;
        if (count == 1)
            seen.emplace_back(c->id, 1);
        else
            r.iid += "#" + std::to_string(count);
        rows.push_back(std::move(r));
    }
    return rows;
}

const Clip* find_clip(const History& h, long long id, std::string_view text) {
    for (const Clip& c : h)
        if (c.id == id && c.text == text) return &c;
    return nullptr;
}

// ---- the file ----

namespace {

std::filesystem::path with_suffix(std::filesystem::path p, const char* suffix) {
    p += suffix;
    return p;
}

// The file's bytes and the new text are a few megabytes at a full
// history; buffers kept between recordings spare a page fault per page at
// every new copy. Ones grown by an outsized file are let go.
thread_local std::string t_bytes, t_text;
constexpr std::size_t KEEP_BUFFER = 32u << 20;

void release_if_outsized(std::string& buffer) {
    if (buffer.capacity() > KEEP_BUFFER) std::string().swap(buffer);
}

std::atomic<std::size_t> g_writes{0};

// Writes `h` as the file's new content; a damaged file in its place is set
// aside first.
void write_history(const std::filesystem::path& file, const History& h, bool damaged,
                   Written* written) {
    history_text(h, t_text);
    std::filesystem::path aside;
    if (damaged) aside = helpers::set_aside(file);
    if (written) written->set_aside = aside;
    platform::replace_file(file, t_text);
    release_if_outsized(t_text);
    ++g_writes;
}

}  // namespace

HistoryFile read_history_file(const std::filesystem::path& file) {
    HistoryFile f;
    switch (text::read_bounded(file, MAX_FILE_BYTES, t_bytes)) {
        case text::FileState::Missing:
            break;
        case text::FileState::Damaged:
            f.damaged = true;
            break;
        case text::FileState::Ok: {
            ParsedHistory p = salvage_history(t_bytes);
            f.records = std::move(p.records);
            f.damaged = p.damaged;
            break;
        }
    }
    release_if_outsized(t_bytes);
    return f;
}

HistoryFile read_history_file() {
    try {
        return read_history_file(helpers::data_path(FILE_NAME));
    } catch (const std::system_error&) {
        return {};  // no data folder: nothing recorded yet
    }
}

History read_history(const std::filesystem::path& file) { return read_history_file(file).records; }

History read_history() { return read_history_file().records; }

namespace {

// Runs `edit` on the file's records under the history's lock, reading the
// file afresh: the page and the background copy may write at the same
// moment, and neither may work from content the other is about to
// replace. The file is written when `edit` says so.
template <class EditFn>
auto edit_history(Written* written, EditFn edit) {
    if (written) *written = {};
    const auto file = helpers::data_path(FILE_NAME);
    platform::FileLock lock(with_suffix(file, ".lock"));
    HistoryFile f = read_history_file(file);
    auto [result, changed] = edit(f.records);
    if (changed) write_history(file, f.records, f.damaged, written);
    return result;
}

}  // namespace

Verdict add_clip(std::string_view text, const Moment& at, Written* written) {
    if (written) *written = {};
    // The cheap refusals first, without touching the file.
    Verdict v = judge(text, {});
    if (v != Verdict::Record) return v;
    return edit_history(written, [&](History& h) {
        Verdict got = append_clip(h, text, at);
        return std::pair{got, got == Verdict::Record};
    });
}

Verdict add_clip(std::string_view text, Written* written) { return add_clip(text, now(), written); }

std::size_t history_writes() { return g_writes; }

void clear_history(Written* written) {
    // Even a history the user clears is set aside when it is damaged: what
    // the user could not see is not what the user chose to clear.
    edit_history(written, [](History& h) {
        h.clear();
        return std::pair{0, true};
    });
}

Edit remove_clip(long long id, std::string_view text, Written* written) {
    return edit_history(written, [&](History& h) {
        Edit e = remove_clip(h, id, text);
        return std::pair{e, e == Edit::Done};
    });
}

Edit pin_clip(long long id, std::string_view text, bool pinned, Written* written) {
    return edit_history(written, [&](History& h) {
        Edit e = pin_clip(h, id, text, pinned);
        return std::pair{e, e == Edit::Done};
    });
}

}  // namespace tools_daily2::clipboard
