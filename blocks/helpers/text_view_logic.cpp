/*
 * Turns logical text into screen lines and works out carets, selections, edits, undo and key
 * meanings on plain values, touching no widget. `layout` builds the `Line` list; the movement
 * functions take that list and find their line through `line_of`, so it must come from the same
 * text as the positions. Within a line, `stops` lists where a caret can be drawn, and clicks,
 * arrow steps and the check of a remembered column rest on it. Edits take an `Edit` and return a
 * new one, and `History` keeps the difference between two. `key_action` only names the act; the
 * caller carries it out.
 */
#include "blocks/helpers/text_view_logic.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "text/utext.h"

namespace helpers::text_view {
namespace {

// Greedy breaking of one paragraph at its break points; returns the
// offsets where lines start (the first is 0).
std::vector<std::size_t> line_starts(std::u32string_view para, double width,
                                     const Measure& measure) {
    std::vector<std::size_t> starts{0};
    // Written as a negation so that a NaN width also counts as no wrapping.
    if (!(width > 0) || para.empty()) return starts;
    double used = 0;
    std::size_t prev = 0;
    for (std::size_t b : bidi::break_points(para)) {
        const double w = measure(para.substr(prev, b - prev));
        // The line is cut before the piece that does not fit: with width 10 and pieces of 4, 5 and
        // 3, the third makes 12, so a line starts at it and `used` goes on from 3. The first test
        // keeps a piece that is too wide on its own from leaving an empty line before it.
        if (prev > starts.back() && used + w > width) {
            starts.push_back(prev);
            used = 0;
        }
        used += w;
        prev = b;
    }
    return starts;
}

// One paragraph's lines, with offsets from its start.
std::vector<Line> layout_paragraph(std::u32string_view para, double width, const Measure& measure) {
    // Direction is settled once for the whole paragraph, so a wrapped line does not turn round
    // because of the characters that happen to fall on it.
    const bool rtl = bidi::rtl_paragraph(para);
    const auto starts = line_starts(para, width, measure);
    std::vector<Line> lines;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        Line l;
        l.start = starts[i];
        l.end = i + 1 < starts.size() ? starts[i + 1] : para.size();
        l.rtl = rtl;
        l.ends_paragraph = i + 1 == starts.size();
        // The map is built from this line's slice alone, so its character indices count from
        // `l.start`, not from the start of the paragraph or the text.
        l.map = bidi::map_line(para.substr(l.start, l.end - l.start), rtl);
        lines.push_back(std::move(l));
    }
    return lines;
}

// Caret positions a line offers: all its gaps, but a wrapped line's end
// gap belongs to the next line.
std::size_t last_gap(const Line& l) {
    // An empty line keeps its single gap; taking one off its end would put the position before its
    // start.
    return l.ends_paragraph || l.end == l.start ? l.end : l.end - 1;
}

}  // namespace

std::vector<Line> layout(std::u32string_view text, double width, const Measure& measure,
                         LayoutCache* cache) {
    // Cached lines are known by paragraph text and width only. A caller whose `measure` begins to
    // give other widths, say after a font change, has to empty the cache itself.
    if (cache && cache->width != width) cache->paragraphs.clear();
    // Collects the paragraphs met in this pass and replaces the cache at the end, so paragraphs no
    // longer in the text drop out.
    std::unordered_map<std::u32string, std::vector<Line>> kept;
    std::vector<Line> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find(U'\n', start);
        const std::size_t stop = nl == std::u32string_view::npos ? text.size() : nl;
        const std::u32string para(text.substr(start, stop - start));
        const std::vector<Line>* laid = nullptr;
        if (cache) {
            if (auto it = kept.find(para); it != kept.end()) {
                laid = &it->second;
            } else if (auto old = cache->paragraphs.find(para); old != cache->paragraphs.end()) {
                // Moving leaves the old entry without its lines, which does no harm because `kept`
                // is searched first when the same paragraph comes up again.
                laid = &kept.emplace(para, std::move(old->second)).first->second;
            }
        }
        // Declared outside the `if` because, without a cache, `laid` points at it until the lines
        // are copied below.
        std::vector<Line> fresh;
        if (!laid) {
            fresh = layout_paragraph(para, width, measure);
            laid = cache ? &kept.emplace(para, std::move(fresh)).first->second : &fresh;
        }
        // An empty paragraph reads like the one before it, so that the
        // caret on it stands, and the arrows move, as in its neighbours.
        const bool follow = para.empty() && !lines.empty();
        const bool before_rtl = follow && lines.back().rtl;
        // Shared lines keep offsets from 0; only the copies are shifted. The inherited direction
        // is also set on the copy, since one cached empty paragraph may stand after neighbours of
        // either direction.
        for (const Line& l : *laid) {
            lines.push_back(l);
            lines.back().start += start;
            lines.back().end += start;
            if (follow) lines.back().rtl = before_rtl;
        }
        // Leaving only after the last piece is laid out gives empty text one line, and gives "a\n"
        // the lines [0, 1) and [2, 2), so the caret has a line to stand on after a final newline.
        if (nl == std::u32string_view::npos) break;
        start = nl + 1;
    }
    if (cache) {
        cache->width = width;
        cache->paragraphs = std::move(kept);
    }
    return lines;
}

std::size_t line_of(const std::vector<Line>& lines, std::size_t pos) {
    auto it = std::upper_bound(lines.begin(), lines.end(), pos,
                               [](std::size_t p, const Line& l) { return p < l.start; });
    return it == lines.begin() ? 0 : static_cast<std::size_t>(it - lines.begin()) - 1;
}

std::size_t caret_column(const Line& line, std::size_t pos) {
    const std::size_t n = line.end - line.start;
    if (n == 0) return 0;
    const std::size_t i = std::clamp(pos, line.start, line.end) - line.start;
    // At the line's start there is no character before the caret, so the leading side of the first
    // one is used. Three right-to-left characters drawn at columns 2, 1, 0 put position 0 at gap
    // 3, position 1 at gap 2 and position 3 at gap 0.
    if (i > 0) {
        const std::size_t c = line.map.column[i - 1];
        return line.map.rtl[i - 1] ? c : c + 1;
    }
    const std::size_t c = line.map.column[0];
    return line.map.rtl[0] ? c + 1 : c;
}

std::size_t edge(const Line& line, std::size_t glyph, bool right_edge) {
    // Several characters can share one glyph, so the scan goes from the first of them to the last.
    // For a right-to-left glyph made of characters 3 and 4, the right edge is position 3 and the
    // left edge 5; position 4 is at neither. `glyph` must be a column that exists on the line.
    const std::size_t first = line.map.first[glyph];
    std::size_t last = first;
    while (last + 1 < line.map.column.size() && line.map.column[last + 1] == glyph) ++last;
    // The right edge of a left-to-right glyph, and the left edge of a
    // right-to-left one, come after its characters.
    const bool after = line.map.rtl[first] != right_edge;
    return line.start + (after ? last + 1 : first);
}

std::vector<Caret> stops(const Line& line) {
    const std::size_t cols = line.map.shown.size();
    std::vector<Caret> out;
    auto add = [&](std::size_t column, std::size_t pos) {
        if (pos > last_gap(line)) return;  // drawn on the next line
        if (!out.empty() && out.back() == Caret{pos, column}) return;
        out.push_back({pos, column});
    };
    // An empty line has no glyph whose edge could be asked for, so its one stop is added directly.
    if (cols == 0) add(0, line.start);
    // Each gap is read from the glyph on its left and then the one on its right. Inside a run both
    // give the same caret and the second is dropped; where directions meet they differ. For a, b,
    // then right-to-left X, Y, drawn a b Y X on a line that ends its paragraph, the positions are
    // 0, 1, 2, 4, 3, 2 at columns 0, 1, 2, 2, 3, 4.
    for (std::size_t c = 0; c <= cols; ++c) {
        if (c > 0) add(c, edge(line, c - 1, true));
        if (c < cols) add(c, edge(line, c, false));
    }
    return out;
}

std::size_t hit(const Line& line, std::size_t column) {
    const auto all = stops(line);
    std::size_t pos = line.start;
    // Where two stops share a gap the later one wins, which is the position belonging to the glyph
    // on the right of the gap.
    for (const auto& s : all)
        if (s.column <= column) pos = s.pos;
    return pos;
}

std::vector<std::pair<std::size_t, std::size_t>> columns_of(const Line& line, std::size_t from,
                                                            std::size_t to) {
    std::vector<std::size_t> cols;
    for (std::size_t i = std::max(from, line.start); i < std::min(to, line.end); ++i)
        cols.push_back(line.map.column[i - line.start]);
    std::sort(cols.begin(), cols.end());
    std::vector<std::pair<std::size_t, std::size_t>> out;
    // Sorted columns are joined when they touch or repeat, as they do for characters sharing a
    // glyph: 2, 3, 3, 7 become [2, 4) and [7, 8). A range that crosses a change of direction can
    // therefore come back in several pieces.
    for (std::size_t c : cols) {
        if (!out.empty() && c <= out.back().second) {
            out.back().second = std::max(out.back().second, c + 1);
            continue;
        }
        out.emplace_back(c, c + 1);
    }
    return out;
}

Caret drawn(const std::vector<Line>& lines, Caret at) {
    const Line& l = lines[line_of(lines, at.pos)];
    // Both position and column must match a stop. That keeps a caret on the less usual of its two
    // gaps, while a column that no longer fits the line is replaced.
    for (const auto& s : stops(l))
        if (s == at) return at;
    return {at.pos, caret_column(l, at.pos)};
}

Caret move_visual(const std::vector<Line>& lines, std::size_t text_size, Caret at, bool right) {
    const std::size_t li = line_of(lines, at.pos);
    const Line& l = lines[li];
    at = drawn(lines, at);
    const auto all = stops(l);
    // The search is for the exact stop, not just the position, because a position can occur twice
    // on the line and the step has to start from the one shown.
    std::size_t i = 0;
    while (i < all.size() && all[i] != at) ++i;
    if (i < all.size()) {
        if (right) {
            // Stops with the caret's own position are passed over, so that a key press changes the
            // position and not merely where it is drawn.
            for (std::size_t k = i + 1; k < all.size(); ++k)
                if (all[k].pos != at.pos) return all[k];
        } else {
            for (std::size_t k = i; k-- > 0;)
                if (all[k].pos != at.pos) return all[k];
        }
    }
    // Past the edge: the edge that is the line's logical end leads on to
    // the next line, the other back to the previous one.
    std::size_t pos = at.pos;
    // True when the move goes forward in reading order. A wrapped line's end is already the next
    // line's start, while a paragraph's end has a "\n" to step over: in "ab\ncd" the caret goes
    // from 2 to 3. On the text's last line the position stays.
    if (right != l.rtl) {
        if (!l.ends_paragraph)
            pos = l.end;
        else if (l.end < text_size)
            pos = l.end + 1;
    } else if (l.start > 0) {
        // One back from the line's start is the previous line's last gap in both cases: before the
        // "\n", or before the last character of a wrapped line.
        pos = l.start - 1;
    }
    return {pos, caret_column(lines[line_of(lines, pos)], pos)};
}

namespace {

bool ends_paragraph_at(const Line& l, std::size_t pos) { return l.ends_paragraph && pos == l.end; }

// The word starts a line offers, each drawn at its word's reading-order
// edge: the left of a left-to-right glyph, the right of a right-to-left
// one. A line starts at a place where it may break, which is never
// inside a word, so the line's own text gives its words.
std::vector<Caret> word_carets(const Line& l, std::u32string_view text) {
    std::vector<Caret> out;
    for (std::size_t i : bidi::word_starts(text.substr(l.start, l.end - l.start))) {
        if (l.start + i > last_gap(l)) continue;
        const std::size_t c = l.map.column[i];
        out.push_back({l.start + i, l.map.rtl[i] ? c + 1 : c});
    }
    return out;
}

// Where a word move that leaves a line for the line `l` lands: its first
// stop in reading order when going forward, else its last; nothing when
// the line offers none (a wrapped line of spaces).
std::optional<Caret> entry(const Line& l, std::u32string_view text, bool forward) {
    const auto words = word_carets(l, text);
    // Going back, the paragraph's end comes before its last word. Going forward it serves only
    // when there is no word, which makes an empty paragraph a stop of its own.
    if (l.ends_paragraph && (!forward || words.empty()))
        return Caret{l.end, caret_column(l, l.end)};
    if (words.empty()) return std::nullopt;
    return forward ? words.front() : words.back();
}

// The paragraph holding `pos`: [from, to), its "\n" left out.
std::pair<std::size_t, std::size_t> paragraph_at(std::u32string_view text, std::size_t pos) {
    // The search starts one before `pos`, so a "\n" right before it opens the paragraph, while one
    // at `pos` closes it: in "ab\ncd" position 2 gives [0, 2) and 3 gives [3, 5). Position 0 is
    // handled apart because `pos - 1` would wrap round.
    const std::size_t nl = pos == 0 ? std::u32string_view::npos : text.rfind(U'\n', pos - 1);
    const std::size_t from = nl == std::u32string_view::npos ? 0 : nl + 1;
    return {from, std::min(text.find(U'\n', pos), text.size())};
}

// The word stops of the paragraph [from, to), ascending: its start, the
// starts of its words and its end.
std::vector<std::size_t> paragraph_stops(std::u32string_view text, std::size_t from,
                                         std::size_t to) {
    std::vector<std::size_t> out{from};
    // Repeats are skipped to keep the list strictly ascending, which the binary searches in
    // `word_before` and `word_after` need in order to step to a different position.
    for (std::size_t i : bidi::word_starts(text.substr(from, to - from)))
        if (from + i != out.back()) out.push_back(from + i);
    if (to != out.back()) out.push_back(to);
    return out;
}

}  // namespace

Caret move_word(const std::vector<Line>& lines, std::u32string_view text, Caret at, bool right) {
    const std::size_t li = line_of(lines, at.pos);
    const Line& l = lines[li];
    at = drawn(lines, at);
    const bool forward = right != l.rtl;
    // The paragraph's end is passed only in reading order: on screen it
    // may stand between words, and stopping there going back is enough.
    if (!(forward && ends_paragraph_at(l, at.pos))) {
        std::optional<Caret> best;
        // Words are compared by column, since with mixed directions the nearest on screen need not
        // be the next in reading order. From column 5 with words at 2, 8 and 11, right takes 8 and
        // left takes 2; a word at column 5 itself is not ahead.
        for (const Caret& c : word_carets(l, text)) {
            const bool ahead = right ? c.column > at.column : c.column < at.column;
            const bool nearer =
                !best || (right ? c.column < best->column : c.column > best->column);
            if (ahead && nearer) best = c;
        }
        if (best) return *best;
        if (forward && l.ends_paragraph) return {l.end, caret_column(l, l.end)};
    }
    if (forward) {
        // Lines with no stop are passed over until one gives a caret; with none left, a forward
        // move stays where it is.
        for (std::size_t k = li + 1; k < lines.size(); ++k)
            if (auto c = entry(lines[k], text, true)) return *c;
        return at;
    }
    for (std::size_t k = li; k-- > 0;)
        if (auto c = entry(lines[k], text, false)) return *c;
    return at.pos == 0 ? at : Caret{0, caret_column(lines.front(), 0)};
}

std::size_t word_before(std::u32string_view text, std::size_t pos) {
    pos = std::min(pos, text.size());
    const auto [from, to] = paragraph_at(text, pos);
    // At a paragraph's start the step crosses just the "\n". Past this test `pos` is greater than
    // the first stop, so `std::prev` below has an element to go to. In "ab cd", with stops 0, 3
    // and 5, position 4 goes to 3 and 3 goes to 0.
    if (pos == from) return pos == 0 ? 0 : pos - 1;
    const auto all = paragraph_stops(text, from, to);
    return *std::prev(std::lower_bound(all.begin(), all.end(), pos));
}

std::size_t word_after(std::u32string_view text, std::size_t pos) {
    pos = std::min(pos, text.size());
    const auto [from, to] = paragraph_at(text, pos);
    // Past this test `pos` is less than the paragraph's end, which is the last stop, so
    // `upper_bound` finds an element.
    if (pos == to) return pos == text.size() ? pos : pos + 1;
    const auto all = paragraph_stops(text, from, to);
    return *std::upper_bound(all.begin(), all.end(), pos);
}

std::size_t line_home(const std::vector<Line>& lines, std::size_t pos) {
    return lines[line_of(lines, pos)].start;
}

std::size_t line_end(const std::vector<Line>& lines, std::size_t pos) {
    // On a wrapped line this is the gap before its last character, because the end position would
    // be drawn on the next line.
    return last_gap(lines[line_of(lines, pos)]);
}

// ---- edits ----

Edit insert(const Edit& e, std::u32string_view s) {
    Edit out = e;
    const std::size_t from = e.sel_from();
    // With nothing selected the replaced length is 0 and this is a plain insertion; with an empty
    // `s` it only deletes the selection. The other erase functions rely on both.
    out.text.replace(from, e.sel_to() - from, s);
    out.caret = out.anchor = from + s.size();
    return out;
}

Edit erase_back(const Edit& e) {
    if (e.has_selection() || e.caret == 0) return insert(e, {});
    Edit out = e;
    out.text.erase(e.caret - 1, 1);
    out.caret = out.anchor = e.caret - 1;
    return out;
}

Edit erase_forward(const Edit& e) {
    if (e.has_selection() || e.caret >= e.text.size()) return insert(e, {});
    Edit out = e;
    out.text.erase(e.caret, 1);
    out.anchor = out.caret;
    return out;
}

Edit erase_word_back(const Edit& e) {
    if (e.has_selection()) return insert(e, {});
    Edit out = e;
    // Selects from the word stop to the caret and lets `insert` delete it. At a paragraph's start
    // that is the "\n", which joins the two paragraphs; at the text's start the selection is empty
    // and nothing changes.
    out.anchor = word_before(e.text, e.caret);
    return insert(out, {});
}

Edit erase_word_forward(const Edit& e) {
    if (e.has_selection()) return insert(e, {});
    Edit out = e;
    out.anchor = word_after(e.text, e.caret);
    return insert(out, {});
}

Text clean_paste(std::u32string_view s) {
    Text out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A "\r" before "\n" is dropped and the "\n" copied on the next round; a lone "\r" turns
        // into "\n". So "a\r\nb\rc" gives "a\nb\nc".
        if (s[i] != U'\r') {
            out += s[i];
        } else if (i + 1 >= s.size() || s[i + 1] != U'\n') {
            out += U'\n';
        }
    }
    return out;
}

void History::record(const Edit& before, const Edit& after, bool typing) {
    const Text& a = before.text;
    const Text& b = after.text;
    // An edit that changed nothing adds no undo step and leaves the redo list alone.
    if (a == b) return;
    std::size_t pre = 0;
    while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
    std::size_t suf = 0;
    // The common end may not overlap the common start. From "aa" to "aaa" the start takes 2, so
    // the end must count 0, or the lengths taken below would go under zero.
    while (suf < a.size() - pre && suf < b.size() - pre &&
           a[a.size() - 1 - suf] == b[b.size() - 1 - suf])
        ++suf;
    Change c{pre, a.substr(pre, a.size() - pre - suf), b.substr(pre, b.size() - pre - suf),
             before.caret, before.anchor};
    redo_.clear();
    // Joins only pure insertions that carry on where the last one stopped, so typing "ab cd" gives
    // the steps "ab " and "cd". Testing `removed` first matters: a stored change that removed
    // nothing must have inserted something, so `back()` has a character to read.
    if (typing && typing_ && !undo_.empty() && c.removed.empty() && undo_.back().removed.empty() &&
        undo_.back().pos + undo_.back().inserted.size() == c.pos &&
        !utext::is_space(undo_.back().inserted.back())) {
        undo_.back().inserted += c.inserted;
    } else {
        undo_.push_back(std::move(c));
    }
    typing_ = typing;
}

std::optional<Edit> History::undo(const Edit& now) {
    typing_ = false;
    if (undo_.empty()) return std::nullopt;
    Change c = std::move(undo_.back());
    undo_.pop_back();
    Edit e = now;
    // The change holds only an offset and two strings, so `now` must be the text as the last
    // recorded edit, undo or redo left it. The same change then moves to the redo list and works
    // in the other direction.
    e.text.replace(c.pos, c.inserted.size(), c.removed);
    e.caret = std::min(c.caret_before, e.text.size());
    e.anchor = std::min(c.anchor_before, e.text.size());
    redo_.push_back(std::move(c));
    return e;
}

std::optional<Edit> History::redo(const Edit& now) {
    typing_ = false;
    if (redo_.empty()) return std::nullopt;
    Change c = std::move(redo_.back());
    redo_.pop_back();
    Edit e = now;
    e.text.replace(c.pos, c.removed.size(), c.inserted);
    e.caret = e.anchor = c.pos + c.inserted.size();
    undo_.push_back(std::move(c));
    return e;
}

void History::clear() {
    undo_.clear();
    redo_.clear();
    typing_ = false;
}

// ---- keys ----

namespace {

KeyAction key(Act act, bool extend = false, Text text = {}) {
    KeyAction k;
    k.act = act;
    k.extend = extend;
    k.text = std::move(text);
    return k;
}

}  // namespace

KeyNumbers key_numbers(const std::string& state, const std::string& code) {
    KeyNumbers k;
    try {
        // The state is stored before the code is read, so a code that does not parse still leaves
        // the state; fields not yet set when an exception comes keep 0.
        k.state = static_cast<unsigned>(std::stoul(state));
        k.code = std::stoi(code);
    } catch (const std::exception&) {
    }
    return k;
}

KeyAction key_action(std::string_view keysym, std::string_view chars, unsigned state, int keycode,
                     const platform::LetterKeys& keys) {
    constexpr unsigned SHIFT = 1, CONTROL = 4, ALT = 8;
    const bool shift = state & SHIFT;
    // Control is tested before Alt, so the two held together follow the Ctrl rules. Letters are
    // matched by keycode because their keysyms change with the keyboard layout.
    if (state & CONTROL) {
        if (keycode == keys.a) return key(Act::SelectAll);
        if (keycode == keys.v || keycode == keys.c || keycode == keys.x) return key(Act::Pass);
        if (keycode == keys.z) return key(shift ? Act::Redo : Act::Undo);
        if (keycode == keys.y) return key(Act::Redo);
        // Arrows, BackSpace and Delete keep their keysyms on every layout.
        static const std::map<std::string_view, Act, std::less<>> words = {
            {"Left", Act::WordLeft},           {"KP_Left", Act::WordLeft},
            {"Right", Act::WordRight},         {"KP_Right", Act::WordRight},
            {"BackSpace", Act::WordBackspace}, {"Delete", Act::WordDelete},
            {"KP_Delete", Act::WordDelete},
        };
        if (auto it = words.find(keysym); it != words.end())
            return key(it->second,
                       shift && (it->second == Act::WordLeft || it->second == Act::WordRight));
        if (keysym == "Home") return key(Act::TextStart, shift);
        if (keysym == "End") return key(Act::TextEnd, shift);
        if (keysym == "Tab" || keysym == "ISO_Left_Tab") return key(Act::Pass);
        return key(Act::Ignore);
    }
    // Stops here so that a letter pressed with Alt is not typed as text.
    if (state & ALT) return key(Act::Ignore);
    static const std::map<std::string_view, Act, std::less<>> moves = {
        {"Left", Act::Left},
        {"KP_Left", Act::Left},
        {"Right", Act::Right},
        {"KP_Right", Act::Right},
        {"Up", Act::Up},
        {"KP_Up", Act::Up},
        {"Down", Act::Down},
        {"KP_Down", Act::Down},
        {"Home", Act::Home},
        {"KP_Home", Act::Home},
        {"End", Act::End},
        {"KP_End", Act::End},
        {"Prior", Act::PageUp},
        {"KP_Prior", Act::PageUp},
        {"Next", Act::PageDown},
        {"KP_Next", Act::PageDown},
        {"BackSpace", Act::Backspace},
        {"Delete", Act::Delete},
        {"KP_Delete", Act::Delete},
    };
    if (auto it = moves.find(keysym); it != moves.end()) return key(it->second, shift);
    if (keysym == "Return" || keysym == "KP_Enter") return key(Act::Insert, false, U"\n");
    if (keysym == "Tab") return key(Act::Insert, false, U"\t");
    if (keysym == "ISO_Left_Tab") return key(Act::Pass);
    Text t = bidi::to_u32(chars);
    // Keys that give no characters, such as a modifier alone, and control characters such as
    // Escape's 0x1B insert nothing. Only the first code point is checked.
    if (t.empty() || t[0] < 0x20 || t[0] == 0x7F) return key(Act::Ignore);
    return key(Act::Insert, false, std::move(t));
}

std::size_t tk_column(std::u32string_view shown, std::size_t col) {
    std::size_t tk = col;
    // Adds one for each wide character before `col`: in x, U+1F600, y, column 2 becomes 3. Columns
    // past the end of `shown` count one each.
    for (std::size_t i = 0; i < std::min(col, shown.size()); ++i)
        if (shown[i] > 0xFFFF) ++tk;
    return tk;
}

std::size_t from_tk_column(std::u32string_view shown, std::size_t tk_col) {
    std::size_t i = 0, units = 0;
    // A character is passed only when all its units fit, so in x, U+1F600, y the Tk column 2,
    // between the halves, gives 1, and 3 gives 2.
    while (i < shown.size() && units + (shown[i] > 0xFFFF ? 2 : 1) <= tk_col) {
        units += shown[i] > 0xFFFF ? 2 : 1;
        ++i;
    }
    // What is left over past the end is carried on one for one, as `tk_column` does: for those
    // three characters, four units in all, Tk column 6 gives 5.
    return i + (tk_col > units && i >= shown.size() ? tk_col - units : 0);
}

}  // namespace helpers::text_view
