// The clipboard history's records, its file and its rules, apart from any
// widget: which copies are kept, how the file reads and writes, what a row
// of the table shows.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tools_daily2::clipboard {

inline constexpr std::string_view FILE_NAME = "clipboard.json";
inline constexpr std::size_t MAX_CHARS = 5000;  // longer copies are never kept
inline constexpr std::size_t KEEP = 500;        // records the file holds at most
inline constexpr std::size_t SHOWN = 300;       // newest records the table shows
inline constexpr std::size_t PREVIEW_CHARS = 120;
// Pinned records are never dropped, so their number is bounded on its own:
// well below SHOWN, so every pinned record always has its row.
inline constexpr std::size_t MAX_PINNED = 100;
// What a pinned row's text starts with.
inline constexpr std::string_view PIN_MARK = "📌 ";
inline constexpr long long ID_MODULUS = 1'000'000'000;
// Files past this size are not read at all (ours stay under 16 MB).
inline constexpr std::size_t MAX_FILE_BYTES = 256u << 20;

// One record: when it was copied and what.
struct Clip {
    long long id = 0;  // milliseconds since 1970 at recording, modulo ID_MODULUS
    std::string time;  // local "%H:%M"
    std::string text;  // exactly as copied
    // Kept whatever its age and shown first. Written as "pinned": true only
    // when set, so the files of earlier versions read as unpinned records
    // and an unpinned history is written as those versions wrote it.
    bool pinned = false;
    bool operator==(const Clip&) const = default;
};
using History = std::vector<Clip>;  // oldest first

// A moment of recording: the clock's milliseconds since 1970 (UTC) and the
// local time of day as "%H:%M".
struct Moment {
    long long epoch_ms = 0;
    std::string hhmm;
};
Moment now();

// True when the text, trimmed of white space at both ends, is 10 to 40
// characters without a space or line feed and has a digit, an upper-case
// letter and a character that is neither letter nor digit (Unicode
// classes: Arabic-Indic digits count as digits; Arabic letters have no
// case).
bool looks_like_password(std::string_view text);

long long clip_id(long long epoch_ms);

// The records a history file holds, oldest first. A file that is not JSON
// or not an array holds none; elements that are not records of an integer
// "id", a text "time" and a text "text" are skipped, and the records
// around them kept. Nesting deeper than 200 levels counts as not JSON.
History parse_history(std::string_view bytes);
// The records a damaged file still holds: every element before, between
// and after damaged stretches that reads as a record. `damaged` tells that
// something could not be read (not an array, bad bytes, cut short).
struct ParsedHistory {
    History records;
    bool damaged = false;
};
ParsedHistory salvage_history(std::string_view bytes);
// The file's text for `h`, in the tool data store's format.
// Throws std::invalid_argument for a text that is not UTF-8.
std::string history_text(const History& h);
// The same into `out`, whose storage is reused.
void history_text(const History& h, std::string& out);
bool valid_utf8(std::string_view s);

// Why add_clip keeps a copy out, if it does.
enum class Verdict { Record, TooLong, Password, SameAsNewest, NotText };
Verdict judge(std::string_view text, const History& h);
// Appends the copy when judge says Record. Past KEEP records, the oldest
// unpinned ones go.
Verdict append_clip(History& h, std::string_view text, const Moment& at);

// The record a row stands for is removed, or pinned or unpinned. Gone:
// the record is no longer in the history (nothing changed); TooManyPins:
// MAX_PINNED records are pinned already (nothing changed).
enum class Edit { Done, Gone, TooManyPins };
Edit remove_clip(History& h, long long id, std::string_view text);
Edit pin_clip(History& h, long long id, std::string_view text, bool pinned);

// Whether a poll that read `text` offers it to add_clip: not empty and not
// what this reader saw last.
bool is_new_copy(std::string_view text, std::string_view last_seen);

// The table's rows: every pinned record, newest first, then the newest
// unpinned ones, newest first, up to SHOWN rows in all. Each row's
// identifier is the record's id; a later row whose record shares an id
// with an earlier one gets "#" and its count appended, so every row is
// its own. A pinned row's preview starts with PIN_MARK.
struct Row {
    std::string iid;
    std::string time;
    std::string preview;
    long long id = 0;
    std::string text;
    bool pinned = false;
    std::string key;  // search_key(text), made once per filling of the table
};
std::vector<Row> rows_for(const History& h);
// Line feeds shown as " ⏎ ", then cut to PREVIEW_CHARS characters.
std::string preview(std::string_view text);
// The record a row stands for: the oldest one with its id and text.
const Clip* find_clip(const History& h, long long id, std::string_view text);

// ---- search ----
// Texts are compared as the user reads them, not as they were typed:
// Arabic diacritics (harakat, superscript alef, Quranic marks), tatweel
// and invisible direction and joining marks are dropped; أ إ آ ٱ become ا,
// ى becomes ي, ة becomes ه; Arabic-Indic and Eastern Arabic-Indic digits
// become Latin ones; everything else is case-folded. A query matches a
// text when its key is found anywhere in the text's key.
std::string search_key(std::string_view text);
// Whether `row` is found by what the user typed, given as its search_key
// (made once per keystroke, not once per row). An empty key finds every
// row.
bool matches(const Row& row, std::string_view query_key);

// ---- the history file ----
// A damaged file (unreadable, past MAX_FILE_BYTES, not UTF-8, broken
// JSON) is never written over: the first write sets it aside beside
// itself (helpers::set_aside) and starts a fresh file with the records it
// still held.

// What the last write did besides writing: the damaged file it set aside.
struct Written {
    std::filesystem::path set_aside;  // empty when none
};

// Records `text` unless judge refuses it, under the history's lock, reading
// the file afresh; returns the verdict. Throws std::system_error when the
// file cannot be locked, set aside or written (the file then keeps its
// content).
Verdict add_clip(std::string_view text, const Moment& at, Written* written = nullptr);
Verdict add_clip(std::string_view text, Written* written = nullptr);

// The file as read: its records (those still readable when damaged) and
// whether it is missing, whole or damaged.
struct HistoryFile {
    History records;
    bool damaged = false;
};
HistoryFile read_history_file();
HistoryFile read_history_file(const std::filesystem::path& file);
// Only the records of read_history_file.
History read_history();
History read_history(const std::filesystem::path& file);
// Empties the history. Throws std::system_error like add_clip.
void clear_history(Written* written = nullptr);
// remove_clip and pin_clip on the file, under the history's lock like
// add_clip, so a copy the background recorder adds meanwhile is kept; the
// file is written only when the edit is Done. Throws like add_clip.
Edit remove_clip(long long id, std::string_view text, Written* written = nullptr);
Edit pin_clip(long long id, std::string_view text, bool pinned, Written* written = nullptr);
// How many times this process has written the history file.
std::size_t history_writes();

}  // namespace tools_daily2::clipboard
