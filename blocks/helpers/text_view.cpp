// The text view: a plain Tk text widget where Tk shapes Arabic itself, and
// under X11 a Tk text widget that shows a display copy of a logical text
// kept here (see text_view_logic.h for the rules).
#include "blocks/helpers/text_view.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "blocks/helpers/text_view_logic.h"
#include "platform/keyboard.h"
#include "text/bidi.h"
#include "text/bidi_line.h"
#include "text/ltr_runs.h"
#include "tk/clipboard.h"
#include "tk/display.h"

namespace helpers {

namespace tv = text_view;

namespace {

constexpr const char* RTL_TAG = "rtl";

std::string index_of(std::size_t line, std::size_t column) {
    return std::to_string(line + 1) + "." + std::to_string(column);
}

// "12.3" -> (11, 3); (0, 0) for anything else.
std::pair<std::size_t, std::size_t> parse_index(const std::string& index) {
    try {
        const auto dot = index.find('.');
        const long long line = std::stoll(index.substr(0, dot));
        const long long col = dot == std::string::npos ? 0 : std::stoll(index.substr(dot + 1));
        return {static_cast<std::size_t>(std::max(1LL, line) - 1),
                static_cast<std::size_t>(std::max(0LL, col))};
    } catch (const std::exception&) {
        return {0, 0};
    }
}

// The index `n` characters after the start of a plain text widget.
std::string plain_index(std::size_t n) { return "1.0 + " + std::to_string(n) + " chars"; }

// The widget's whole text replaced, as the program sets it: caret at the
// start, nothing to undo, the change not counted again by <<Modified>>.
void replace_plain(const tk::Widget& w, std::string_view text) {
    w.call({"delete", "1.0", "end"});
    w.call({"insert", "1.0", text});
    w.call({"mark", "set", "insert", "1.0"});
    w.call({"edit", "reset"});
    w.call({"edit", "modified", 0});
}

}  // namespace

struct TextView::State {
    tk::Widget w;
    bool visual = false;
    std::string font;
    platform::LetterKeys keys;

    tv::Edit edit;
    tv::History history;
    std::vector<tv::Line> lines;
    std::vector<std::string> shown{""};  // what the widget holds, line by line
    std::vector<bool> shown_rtl{false};
    double width = 0;
    std::unordered_map<std::u32string, double> widths;  // measured pieces
    tv::LayoutCache laid_out;
    std::pair<std::size_t, std::size_t> spoken{0, 0};
    std::optional<double> goal_x;        // kept across Up and Down
    std::size_t column_hint = SIZE_MAX;  // where the caret was put, when it has two places
    std::size_t revision = 0;            // changes of the text so far
    // Windows: the text the program set, while the box shows it
    // pre-reordered for Tk's runs (until the user or the program edits).
    std::optional<std::string> copy_of;
    // For each code point of `copy_of`: the line and column that draw it
    // (line 0: none).
    std::vector<std::pair<std::size_t, std::size_t>> copy_at;

    // ---- display ----

    double measure(std::u32string_view piece) {
        std::u32string key(piece);
        if (auto it = widths.find(key); it != widths.end()) return it->second;
        const double px = tk::text_width(bidi::to_utf8(bidi::shaped(piece)), font);
        widths.emplace(std::move(key), px);
        return px;
    }

    double inner_width() const {
        double px = tk::Cmd{"winfo", "width", w.path()}.run().real();
        if (px <= 1) px = tk::Cmd{"winfo", "reqwidth", w.path()}.run().real();
        for (const char* o : {"-borderwidth", "-highlightthickness", "-padx"})
            px -= 2 * tk::pixels(tk::Value(w.cget(o)));
        return px - 2;  // keeps the widest line clear of the edge
    }

    // ---- the display copy (Windows) ----

    // Shows `copy_of` as Tk on Windows draws right: each paragraph broken
    // to the box's width in reading order, each line pre-reordered, the
    // lines of a right-to-left paragraph at the right.
    void show_copy() {
        const double px = inner_width();
        const std::string f = w.cget("-font");
        const std::u32string all = bidi::to_u32(*copy_of);
        copy_at.assign(all.size(), {0, 0});
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> rtl_lines;  // first, last
        std::size_t line = 1;
        for (std::size_t start = 0; start <= all.size();) {
            const std::size_t nl = std::min(all.find(U'\n', start), all.size());
            const std::string para = bidi::to_utf8(all.substr(start, nl - start));
            const auto shown = tk::display_lines(para, px, f);
            if (bidi::rtl_paragraph(bidi::to_u32(para)))
                rtl_lines.emplace_back(line, line + shown.size() - 1);
            for (const auto& l : shown) {
                if (line > 1) text += '\n';
                text += bidi::to_utf8(l.text);
                for (std::size_t col = 0; col < l.from.size(); ++col)
                    if (l.from[col] != bidi::Drawn::npos)
                        copy_at[start + l.from[col]] = {line, col};
                ++line;
            }
            start = nl + 1;
        }
        replace_plain(w, text);
        for (auto [first, last] : rtl_lines)
            w.call({"tag", "add", RTL_TAG, std::to_string(first) + ".0",
                    std::to_string(last) + ".end"});
        width = px;
    }

    // Marks code points [from, to) of the display copy with `tag`.
    void tag_copy(const char* tag, std::size_t from, std::size_t to) {
        w.call({"tag", "remove", tag, "1.0", "end"});
        to = std::min(to, copy_at.size());
        for (std::size_t k = from; k < to; ++k) {
            auto [line, col] = copy_at[k];
            if (line == 0) continue;
            const std::string at = std::to_string(line) + "." + std::to_string(col);
            w.call({"tag", "add", tag, at, at + "+1c"});
        }
        if (from < to && copy_at[from].first > 0)
            w.call({"see", std::to_string(copy_at[from].first) + ".0"});
    }

    // The logical text back in the widget, for editing.
    void end_copy() {
        if (!copy_of) return;
        const std::string logical = std::move(*copy_of);
        copy_of.reset();
        replace_plain(w, logical);
        tk::justify_paragraphs(w);
    }

    // Lays the text out again and puts the changed lines into the widget.
    void render() {
        lines = tv::layout(
            edit.text, width, [this](std::u32string_view p) { return measure(p); }, &laid_out);
        std::vector<std::string> next;
        std::vector<bool> next_rtl;
        next.reserve(lines.size());
        for (const auto& l : lines) {
            next.push_back(bidi::to_utf8(l.map.shown));
            next_rtl.push_back(l.rtl);
        }
        replace_changed(next, next_rtl);
        mark_all();
    }

    // Replaces the one run of lines that differs between what the widget
    // shows and `next`; both runs hold at least one line.
    void replace_changed(std::vector<std::string>& next, std::vector<bool>& next_rtl) {
        const std::size_t old_n = shown.size(), new_n = next.size();
        auto same = [&](std::size_t i, std::size_t j) {
            return shown[i] == next[j] && shown_rtl[i] == next_rtl[j];
        };
        std::size_t pre = 0;
        while (pre < old_n && pre < new_n && same(pre, pre)) ++pre;
        if (pre == old_n && pre == new_n) return;
        std::size_t suf = 0;
        while (suf < old_n - pre && suf < new_n - pre && same(old_n - 1 - suf, new_n - 1 - suf))
            ++suf;
        if (pre + suf == old_n || pre + suf == new_n) {
            if (suf > 0)
                --suf;
            else
                --pre;
        }
        const std::size_t first = pre, old_last = old_n - suf - 1, new_last = new_n - suf - 1;
        w.call({"delete", index_of(first, 0), index_of(old_last, 0) + " lineend"});
        tk::Cmd ins{w.path(), "insert", index_of(first, 0)};
        for (std::size_t j = first; j <= new_last; ++j) {
            const std::string tag = next_rtl[j] ? RTL_TAG : "";
            ins << next[j] << tag;
            if (j < new_last) ins << "\n" << tag;
        }
        ins.run();
        shown = std::move(next);
        shown_rtl = std::move(next_rtl);
    }

    // Tags `tag` over the characters [from, to) of the logical text.
    void tag_range(const char* tag, std::size_t from, std::size_t to) {
        w.call({"tag", "remove", tag, "1.0", "end"});
        if (from >= to || lines.empty()) return;
        tk::Cmd add{w.path(), "tag", "add", tag};
        bool any = false;
        for (std::size_t i = tv::line_of(lines, from); i < lines.size() && lines[i].start < to;
             ++i) {
            for (auto [a, b] : tv::columns_of(lines[i], from, to)) {
                add << shown_index(i, a) << shown_index(i, b);
                any = true;
            }
        }
        if (any) add.run();
    }

    // The Tk index of column `col` of shown line `line`.
    std::string shown_index(std::size_t line, std::size_t col) const {
        return index_of(line, tv::tk_column(lines[line].map.shown, col));
    }

    void mark_all() {
        tag_range("sel", edit.sel_from(), edit.sel_to());
        tag_range(HIGHLIGHT_TAG, spoken.first, spoken.second);
        const tv::Caret at = tv::drawn(lines, {edit.caret, column_hint});
        w.call({"mark", "set", "insert", shown_index(tv::line_of(lines, edit.caret), at.column)});
    }

    void show_caret() { w.call({"see", "insert"}); }

    void resized() {
        const double now = inner_width();
        if (static_cast<long long>(now) == static_cast<long long>(width)) return;
        width = now;
        render();
    }

    // ---- edits ----

    void apply(tv::Edit next, bool typing = false) {
        if (next.text != edit.text) ++revision;
        history.record(edit, next, typing);
        edit = std::move(next);
        goal_x.reset();
        column_hint = SIZE_MAX;
        render();
        show_caret();
    }

    void place(std::size_t pos, bool extend) { place(tv::Caret{pos, SIZE_MAX}, extend); }

    void place(tv::Caret at, bool extend) {
        edit.caret = std::min(at.pos, edit.text.size());
        column_hint = at.column;
        if (!extend) edit.anchor = edit.caret;
        mark_all();
        show_caret();
    }

    void copy() {
        if (!edit.has_selection()) return;
        tk::set_clipboard(w, bidi::to_utf8(edit.selected()));
    }

    void paste() {
        auto got = tk::selection_text(w);
        if (!got) return;  // nothing on the clipboard, or nothing as text
        apply(tv::insert(edit, tv::clean_paste(bidi::to_u32(*got))));
    }

    void undo(bool redo) {
        auto e = redo ? history.redo(edit) : history.undo(edit);
        if (!e) return;
        ++revision;
        edit = std::move(*e);
        goal_x.reset();
        column_hint = SIZE_MAX;
        render();
        show_caret();
    }

    // ---- positions on screen ----

    // The caret nearest the widget point (x, y): at the edge of the glyph
    // under it that is nearer.
    tv::Caret at_point(int x, int y) {
        const std::string at =
            w.call({"index", "@" + std::to_string(x) + "," + std::to_string(y)}).str();
        auto [line, col] = parse_index(at);
        line = std::min(line, lines.size() - 1);
        const tv::Line& l = lines[line];
        const std::size_t cols = l.map.shown.size();
        col = std::min(tv::from_tk_column(l.map.shown, col), cols);
        if (col == cols) return {tv::hit(l, cols), cols};
        auto box = w.call({"bbox", shown_index(line, col)}).list();
        bool right = false;
        if (box.size() == 4) right = x >= std::stod(box[0]) + std::stod(box[2]) / 2;
        tv::Caret c{tv::edge(l, col, right), col + (right ? 1 : 0)};
        // A wrapped line's end is drawn as the next line's start.
        if (c.pos > tv::line_end(lines, l.start)) c = {tv::line_end(lines, l.start), SIZE_MAX};
        return c;
    }

    // The caret one line up or down (`lines_by` lines), at the same x.
    tv::Caret vertical(long long lines_by) {
        const std::size_t line = tv::line_of(lines, edit.caret);
        const long long to = std::clamp<long long>(static_cast<long long>(line) + lines_by, 0,
                                                   static_cast<long long>(lines.size()) - 1);
        if (to == static_cast<long long>(line))
            return {
                lines_by < 0 ? tv::line_home(lines, edit.caret) : tv::line_end(lines, edit.caret),
                SIZE_MAX};
        if (!goal_x) {
            auto box = w.call({"bbox", "insert"}).list();
            if (box.size() == 4) goal_x = std::stod(box[0]);
        }
        const std::string target = index_of(static_cast<std::size_t>(to), 0);
        w.call({"see", target});
        auto box = w.call({"dlineinfo", target}).list();
        if (!goal_x || box.size() < 4) return {lines[static_cast<std::size_t>(to)].start, SIZE_MAX};
        const int y = static_cast<int>(std::stod(box[1]) + std::stod(box[3]) / 2);
        return at_point(static_cast<int>(*goal_x), y);
    }

    long long page_lines() {
        const double h = tk::Cmd{"winfo", "height", w.path()}.run().real();
        const double line =
            tk::Cmd{"font", "metrics", font, "-displayof", w.path(), "-linespace"}.run().real();
        return std::max(1LL, static_cast<long long>(h / std::max(1.0, line)) - 1);
    }

    // ---- events ----

    bool key(const std::vector<std::string>& a) {
        if (a.size() < 4) return false;
        const auto [state, code] = tv::key_numbers(a[2], a[3]);
        const tv::KeyAction k = tv::key_action(a[0], a[1], state, code, keys);
        const bool keep_goal = k.act == tv::Act::Up || k.act == tv::Act::Down ||
                               k.act == tv::Act::PageUp || k.act == tv::Act::PageDown;
        if (!keep_goal) goal_x.reset();
        switch (k.act) {
            case tv::Act::Pass:
                return false;
            case tv::Act::Ignore:
                return true;
            case tv::Act::Insert:
                apply(tv::insert(edit, k.text), k.text.size() == 1);
                return true;
            case tv::Act::Backspace:
                apply(tv::erase_back(edit));
                return true;
            case tv::Act::Delete:
                apply(tv::erase_forward(edit));
                return true;
            case tv::Act::WordBackspace:
                apply(tv::erase_word_back(edit));
                return true;
            case tv::Act::WordDelete:
                apply(tv::erase_word_forward(edit));
                return true;
            case tv::Act::Left:
            case tv::Act::Right:
                sideways(k.act == tv::Act::Right, k.extend);
                return true;
            case tv::Act::WordLeft:
            case tv::Act::WordRight:
                place(tv::move_word(lines, edit.text, {edit.caret, column_hint},
                                    k.act == tv::Act::WordRight),
                      k.extend);
                return true;
            case tv::Act::Up:
            case tv::Act::Down:
                place(vertical(k.act == tv::Act::Up ? -1 : 1), k.extend);
                return true;
            case tv::Act::PageUp:
            case tv::Act::PageDown:
                place(vertical(k.act == tv::Act::PageUp ? -page_lines() : page_lines()), k.extend);
                return true;
            case tv::Act::Home:
                place(tv::line_home(lines, edit.caret), k.extend);
                return true;
            case tv::Act::End:
                place(tv::line_end(lines, edit.caret), k.extend);
                return true;
            case tv::Act::TextStart:
                place(0, k.extend);
                return true;
            case tv::Act::TextEnd:
                place(edit.text.size(), k.extend);
                return true;
            case tv::Act::SelectAll:
                select(0, edit.text.size());
                return true;
            case tv::Act::Undo:
            case tv::Act::Redo:
                undo(k.act == tv::Act::Redo);
                return true;
        }
        return true;
    }

    // Dragging past the top or bottom scrolls the text along.
    void drag(int x, int y) {
        const int height = static_cast<int>(tk::Cmd{"winfo", "height", w.path()}.run().integer());
        if (y < 0) w.call({"yview", "scroll", -1, "units"});
        if (y >= height) w.call({"yview", "scroll", 1, "units"});
        place(at_point(x, std::clamp(y, 0, std::max(0, height - 1))), true);
    }

    void sideways(bool right, bool extend) {
        if (edit.has_selection() && !extend) {
            // The selection collapses to its edge on that side of the screen.
            const bool rtl = lines[tv::line_of(lines, edit.caret)].rtl;
            place(right != rtl ? edit.sel_to() : edit.sel_from(), false);
            return;
        }
        place(tv::move_visual(lines, edit.text.size(), {edit.caret, column_hint}, right), extend);
    }

    void select(std::size_t from, std::size_t to) {
        edit.anchor = from;
        edit.caret = to;
        column_hint = SIZE_MAX;
        mark_all();
    }

    void press(const std::vector<std::string>& a, int clicks) {
        if (a.size() < 3) return;
        tk::call({"focus", w.path()});
        const tv::Caret at = at_point(std::stoi(a[0]), std::stoi(a[1]));
        const std::size_t pos = at.pos;
        goal_x.reset();
        if (clicks == 2) {
            auto [from, to] = bidi::word_at(edit.text, pos);
            return select(from, to);
        }
        if (clicks == 3) {  // the whole paragraph
            const std::size_t nl =
                pos == 0 ? std::u32string::npos : edit.text.rfind(U'\n', pos - 1);
            const std::size_t from = nl == std::u32string::npos ? 0 : nl + 1;
            return select(from, std::min(edit.text.find(U'\n', from), edit.text.size()));
        }
        const bool shift = (std::stoul(a[2]) & 1) != 0;
        place(at, shift);
    }
};

TextView::TextView(const tk::Widget& parent, tk::Options opts) : s_(std::make_shared<State>()) {
    State& s = *s_;
    s.visual = tk::needs_visual_text();
    if (!s.visual) {
        opts.push_back({"-undo", 1});
        s.w = tk::make(parent, "text", std::move(opts));
        auto state = s_;
        // The system shapes and orders the text as typed (Tk on Windows);
        // a right-to-left paragraph still has to stand at the right.
        tk::bind(s.w.path(), "<<Modified>>", {}, s.w, [state](const std::vector<std::string>&) {
            if (state->w.call({"edit", "modified"}).str() != "1") return;
            ++state->revision;
            tk::justify_paragraphs(state->w);
            state->w.call({"edit", "modified", 0});
        });
        // A display copy gives way to the text itself once the box is
        // used, and follows the box's width until then.
        s.w.item(tk::Site::TextTag, RTL_TAG, {"tag", "configure", RTL_TAG},
                 {{"-justify", "right"}});
        tk::bind(s.w.path(), "<FocusIn>", {}, s.w,
                 [state](const std::vector<std::string>&) { state->end_copy(); });
        tk::bind(s.w.path(), "<Configure>", {}, s.w, [state](const std::vector<std::string>&) {
            if (state->copy_of && static_cast<long long>(state->inner_width()) !=
                                      static_cast<long long>(state->width))
                state->show_copy();
        });
        return;
    }
    // Tk must never wrap or edit the display copy itself, and the X
    // selection would hand the display form to other programs.
    for (const char* o : {"-wrap", "-undo", "-exportselection"})
        opts.erase(std::remove_if(opts.begin(), opts.end(),
                                  [o](const tk::Option& x) { return x.name == o; }),
                   opts.end());
    opts.push_back({"-wrap", "none"});
    opts.push_back({"-undo", 0});
    opts.push_back({"-exportselection", 0});
    s.w = tk::make(parent, "text", std::move(opts));
    // The display-text filter's paragraph follower reads the widget's
    // text, which here is the display copy; the view justifies itself.
    tk::call({"bind", s.w.path(), "<<Modified>>", ""});
    s.w.item(tk::Site::TextTag, RTL_TAG, {"tag", "configure", RTL_TAG}, {{"-justify", "right"}});
    s.w.item(tk::Site::TextTag, HIGHLIGHT_TAG, {"tag", "configure", HIGHLIGHT_TAG}, {});
    // The spoken word shows through a selection: a reading of the
    // selected part marks its words inside it.
    s.w.call({"tag", "raise", HIGHLIGHT_TAG, "sel"});
    s.font = s.w.cget("-font");
    s.keys = platform::letter_key_codes();
    s.width = s.inner_width();
    s.render();

    const tk::Widget& w = s.w;
    auto state = s_;
    auto stop = [&](std::string_view event, std::vector<std::string> fields,
                    std::function<bool(const std::vector<std::string>&)> fn) {
        tk::bind_or_stop(w.path(), event, fields, w, std::move(fn));
    };
    auto always = [state](void (State::*op)()) {
        return [state, op](const std::vector<std::string>&) {
            ((*state).*op)();
            return true;
        };
    };
    stop("<KeyPress>", {"%K", "%A", "%s", "%k"},
         [state](const std::vector<std::string>& a) { return state->key(a); });
    stop("<<Copy>>", {}, always(&State::copy));
    stop("<<Paste>>", {}, always(&State::paste));
    stop("<<Cut>>", {}, [state](const std::vector<std::string>&) {
        if (!state->edit.has_selection()) return true;
        state->copy();
        state->apply(tv::insert(state->edit, {}));
        return true;
    });
    stop("<<Undo>>", {}, [state](const std::vector<std::string>&) {
        state->undo(false);
        return true;
    });
    stop("<<Redo>>", {}, [state](const std::vector<std::string>&) {
        state->undo(true);
        return true;
    });
    // Tk on X11 makes Ctrl+Y a paste; here it is redo, as on every system.
    for (const char* ev : {"<Control-Key-y>", "<Control-Lock-Key-Y>"})
        stop(ev, {}, [state](const std::vector<std::string>&) {
            state->undo(true);
            return true;
        });
    stop("<<SelectAll>>", {}, [state](const std::vector<std::string>&) {
        state->select(0, state->edit.text.size());
        return true;
    });
    stop("<<SelectNone>>", {}, [state](const std::vector<std::string>&) {
        state->place(state->edit.caret, false);
        return true;
    });
    // Edits Tk's own bindings would make on the display copy.
    for (const char* ev : {"<<Clear>>", "<<PasteSelection>>", "<ButtonRelease-1>"})
        stop(ev, {}, [](const std::vector<std::string>&) { return true; });
    const std::vector<std::string> at{"%x", "%y", "%s"};
    stop("<Button-1>", at, [state](const std::vector<std::string>& a) {
        state->press(a, 1);
        return true;
    });
    stop("<Double-Button-1>", at, [state](const std::vector<std::string>& a) {
        state->press(a, 2);
        return true;
    });
    stop("<Triple-Button-1>", at, [state](const std::vector<std::string>& a) {
        state->press(a, 3);
        return true;
    });
    stop("<B1-Motion>", at, [state](const std::vector<std::string>& a) {
        if (a.size() >= 2) state->drag(std::stoi(a[0]), std::stoi(a[1]));
        return true;
    });
    tk::bind(w.path(), "<Configure>", {}, w,
             [state](const std::vector<std::string>&) { state->resized(); });
}

const tk::Widget& TextView::widget() const { return s_->w; }
bool TextView::visual() const { return s_->visual; }

std::string TextView::text() const {
    if (s_->copy_of) return *s_->copy_of;
    if (!s_->visual) return s_->w.call({"get", "1.0", "end-1c"}).str();
    return bidi::to_utf8(s_->edit.text);
}

void TextView::set_text(std::string_view logical) {
    State& s = *s_;
    if (!s.visual) {
        ++s.revision;  // counted here, not again by the event
        s.copy_of.reset();
        // Tk on Windows lays each run out left to right: until the user
        // edits it, the box shows a display copy of the program's text.
        if (tk::text_mode() == tk::TextMode::LtrRuns && bidi::has_rtl(logical) &&
            tk::call({"focus"}) != s.w.path()) {
            s.copy_of = std::string(logical);
            s.show_copy();
            return;
        }
        replace_plain(s.w, logical);
        tk::justify_paragraphs(s.w);
        return;
    }
    ++s.revision;
    s.edit = {bidi::to_u32(logical), 0, 0};
    s.history.clear();
    s.spoken = {0, 0};
    s.render();
}

void TextView::insert(std::string_view text) {
    State& s = *s_;
    if (!s.visual) {
        s.end_copy();
        tk::call({"tk::TextInsert", s.w.path(), text});
        return;
    }
    s.apply(tv::insert(s.edit, tv::clean_paste(bidi::to_u32(text))));
}

std::size_t TextView::caret() const {
    if (s_->copy_of) return 0;
    if (!s_->visual)
        return static_cast<std::size_t>(s_->w.call({"count", "-chars", "1.0", "insert"}).integer());
    return s_->edit.caret;
}

std::pair<std::size_t, std::size_t> TextView::selection() const {
    const State& s = *s_;
    if (s.copy_of) return {0, 0};
    if (!s.visual) {
        auto r = s.w.call({"tag", "ranges", "sel"}).list();
        if (r.size() < 2) return {caret(), caret()};
        auto count = [&](const std::string& i) {
            return static_cast<std::size_t>(s.w.call({"count", "-chars", "1.0", i}).integer());
        };
        return {count(r.front()), count(r.back())};
    }
    return {s.edit.sel_from(), s.edit.sel_to()};
}

void TextView::select(std::size_t from, std::size_t to) {
    State& s = *s_;
    if (!s.visual) {
        s.end_copy();
        s.w.call({"tag", "remove", "sel", "1.0", "end"});
        s.w.call({"tag", "add", "sel", plain_index(from), plain_index(to)});
        s.w.call({"mark", "set", "insert", plain_index(to)});
        return;
    }
    to = std::min(to, s.edit.text.size());
    s.edit.anchor = std::min(from, to);
    s.place(to, true);
}

void TextView::highlight(std::size_t from, std::size_t to) {
    State& s = *s_;
    if (s.copy_of) {  // the words show where the copy draws them
        s.spoken = {from, to};
        return s.tag_copy(HIGHLIGHT_TAG, from, to);
    }
    if (!s.visual) {
        s.w.call({"tag", "remove", HIGHLIGHT_TAG, "1.0", "end"});
        s.w.call({"tag", "add", HIGHLIGHT_TAG, plain_index(from), plain_index(to)});
        s.w.call({"see", plain_index(from)});
        s.spoken = {from, to};
        return;
    }
    to = std::min(to, s.edit.text.size());
    from = std::min(from, to);
    s.spoken = {from, to};
    s.tag_range(HIGHLIGHT_TAG, from, to);
    if (from < to) {
        const std::size_t line = tv::line_of(s.lines, from);
        s.w.call({"see", index_of(line, 0)});
    }
}

void TextView::clear_highlight() {
    s_->spoken = {0, 0};
    s_->w.call({"tag", "remove", HIGHLIGHT_TAG, "1.0", "end"});
}

void TextView::configure_highlight(tk::Options opts) {
    s_->w.item(tk::Site::TextTag, HIGHLIGHT_TAG, {"tag", "configure", HIGHLIGHT_TAG},
               std::move(opts));
    s_->w.call({"tag", "raise", HIGHLIGHT_TAG, "sel"});
}

std::pair<std::size_t, std::size_t> TextView::highlighted() const { return s_->spoken; }

std::size_t TextView::revision() const { return s_->revision; }

}  // namespace helpers
