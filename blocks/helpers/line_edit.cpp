// The one-line field: a plain entry on the program's variable where Tk
// shapes Arabic itself, and under X11 an entry that shows a display copy
// of the logical text kept here (see line_edit_logic.h for the rules).
#include "blocks/helpers/line_edit.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "text/bidi_line.h"
#include "tk/clipboard.h"
#include "tk/display.h"

namespace helpers {

namespace le = line_edit;
namespace tv = text_view;

namespace {

using Args = std::vector<std::string>;

const char* justify_for(bool rtl) { return rtl ? "right" : "left"; }

struct Field {
    tk::Widget w;
    std::string var;  // the program's variable
    tk::Var display;  // what the entry shows
    le::Field field;
    std::optional<platform::LetterKeys> keys;  // found at the first key
    bool own_justify = false;                  // the caller chose -justify
    bool rtl_shown = false;
    bool detached = false;  // the program's variable is gone
    bool showing = false;   // the display variable is being written here
    bool in_display_trace = false;

    explicit Field(Direction dir) : field(dir) {}

    bool editable() const {
        try {
            return w.call({"instate", "!disabled !readonly"}).str() == "1";
        } catch (const tk::Error&) {
            return true;
        }
    }

    void render() {
        const le::Shown s = field.shown();
        showing = true;
        try {
            if (in_display_trace) {
                // Tcl holds this variable's traces, the entry's own among
                // them, while one runs: the entry is told directly.
                w.call({"delete", 0, "end"});
                w.call({"insert", 0, bidi::to_utf8(s.text)});
            } else {
                display.set(bidi::to_utf8(s.text));
            }
        } catch (const tk::Error&) {
        }
        showing = false;
        if (!own_justify && s.rtl != rtl_shown) {
            rtl_shown = s.rtl;
            w.configure({{"-justify", justify_for(s.rtl)}});
        }
        w.call({"icursor", static_cast<long long>(s.caret)});
        if (s.sel_from < s.sel_to)
            w.call({"selection", "range", static_cast<long long>(s.sel_from),
                    static_cast<long long>(s.sel_to)});
        else
            w.call({"selection", "clear"});
        try {
            tk::call({"ttk::entry::See", w.path(), "insert"});
        } catch (const tk::Error&) {
            // Not a ttk entry: it stays where it is scrolled.
        }
    }

    // Shows the change and hands the logical text to the program.
    void changed(const tv::Text& before) {
        if (field.text() != before && !detached)
            tk::call({"set", var, bidi::to_utf8(field.text())});
        render();
    }

    // The program wrote its variable.
    void written() {
        std::string now;
        try {
            now = tk::call({"set", var});
        } catch (const tk::Error&) {
            return;
        }
        const tv::Text logical = bidi::to_u32(now);
        if (logical == field.text()) return;  // our own write
        field.set_text(logical);
        render();
    }

    // Code that edited the entry itself (its insert and delete commands)
    // changed the display copy: the change is carried over to the
    // logical text, the shown characters it removed and the ones it put
    // in at the position shown where it put them.
    void edited_directly() {
        if (showing) return;
        const tv::Text now = bidi::to_u32(display.get());
        const tv::Text& was = field.line().map.shown;
        if (now == was) return;
        std::size_t pre = 0;
        while (pre < was.size() && pre < now.size() && was[pre] == now[pre]) ++pre;
        std::size_t suf = 0;
        while (suf < was.size() - pre && suf < now.size() - pre &&
               was[was.size() - 1 - suf] == now[now.size() - 1 - suf])
            ++suf;
        const std::size_t gone_to = was.size() - suf;
        // The logical characters drawn in the removed columns.
        std::size_t from = SIZE_MAX, to = 0;
        const auto& column = field.line().map.column;
        for (std::size_t i = 0; i < column.size(); ++i)
            if (column[i] >= pre && column[i] < gone_to) from = std::min(from, i), to = i + 1;
        if (from == SIZE_MAX) from = to = tv::hit(field.line(), pre);
        const tv::Text before = field.text();
        field.select(from, to);
        field.type(now.substr(pre, now.size() - suf - pre));
        in_display_trace = true;
        changed(before);
        in_display_trace = false;
    }

    bool key(const Args& a) {
        if (a.size() < 4) return false;
        const auto [state, code] = tv::key_numbers(a[2], a[3]);
        if (!keys) keys = platform::letter_key_codes();
        const tv::Text before = field.text();
        if (!field.key(le::key_action(a[0], a[1], state, code, *keys), editable())) return false;
        changed(before);
        return true;
    }

    void copy() {
        if (!field.edit().has_selection()) return;
        tk::set_clipboard(w, bidi::to_utf8(field.edit().selected()));
    }

    void cut() {
        if (!editable()) return;
        copy();
        const tv::Text before = field.text();
        field.cut();
        changed(before);
    }

    void paste() {
        if (!editable()) return;
        auto got = tk::selection_text(w);
        if (!got) return;  // nothing on the clipboard, or nothing as text
        const tv::Text before = field.text();
        field.type(bidi::to_u32(*got));
        changed(before);
    }

    void undo(bool redo) {
        if (!editable()) return;
        const tv::Text before = field.text();
        redo ? field.redo() : field.undo();
        changed(before);
    }

    // The shown column under x, and whether x is nearer its right edge.
    std::pair<std::size_t, bool> at_x(int x) {
        const std::u32string& shown = field.line().map.shown;
        std::size_t col = 0;
        try {
            col = tv::from_tk_column(
                shown, static_cast<std::size_t>(
                           std::max(0LL, w.call({"index", "@" + std::to_string(x)}).integer())));
        } catch (const tk::Error&) {
        }
        if (col >= shown.size()) {
            // Past the last glyph, or before the first one when the entry
            // says so for a point left of the text.
            if (shown.empty()) return {0, false};
            auto first = w.call({"bbox", 0}).list();
            if (first.size() == 4 && x < std::stoi(first[0])) return {0, false};
            return {shown.size(), false};
        }
        auto box = w.call({"bbox", static_cast<long long>(tv::tk_column(shown, col))}).list();
        bool right = false;
        if (box.size() == 4) right = x >= std::stoi(box[0]) + std::stoi(box[2]) / 2;
        return {col, right};
    }

    void press(const Args& a, int clicks) {
        if (a.empty()) return;
        tk::call({"focus", w.path()});
        int x = 0;
        unsigned state = 0;
        try {
            x = std::stoi(a[0]);
            if (a.size() > 1) state = static_cast<unsigned>(std::stoul(a[1]));
        } catch (const std::exception&) {
        }
        const auto [col, right] = at_x(x);
        if (clicks == 2)
            field.select_word(col, right);
        else if (clicks == 3)
            field.select_all();
        else
            field.click(col, right, (state & 1) != 0);
        render();
    }

    void drag(const Args& a) {
        if (a.empty()) return;
        int x = 0;
        try {
            x = std::stoi(a[0]);
        } catch (const std::exception&) {
        }
        const auto [col, right] = at_x(x);
        field.click(col, right, true);
        render();
    }
};

void bind_events(const std::shared_ptr<Field>& f) {
    const tk::Widget& w = f->w;
    std::weak_ptr<Field> weak = f;
    // The bindings belong to the widget and hold its field weakly: the
    // trace below holds it strongly until the widget goes.
    auto stop = [&](std::string_view event, std::vector<std::string> fields,
                    std::function<bool(Field&, const Args&)> fn) {
        tk::bind_or_stop(w.path(), event, std::move(fields), w,
                         [weak, fn = std::move(fn)](const Args& a) {
                             auto s = weak.lock();
                             return s ? fn(*s, a) : false;
                         });
    };
    auto always = [](std::function<void(Field&)> fn) {
        return [fn = std::move(fn)](Field& s, const Args&) {
            fn(s);
            return true;
        };
    };
    stop("<KeyPress>", {"%K", "%A", "%s", "%k"}, [](Field& s, const Args& a) { return s.key(a); });
    stop("<<Copy>>", {}, always([](Field& s) { s.copy(); }));
    stop("<<Cut>>", {}, always([](Field& s) { s.cut(); }));
    stop("<<Paste>>", {}, always([](Field& s) { s.paste(); }));
    stop("<<Undo>>", {}, always([](Field& s) { s.undo(false); }));
    stop("<<Redo>>", {}, always([](Field& s) { s.undo(true); }));
    stop("<<SelectAll>>", {}, always([](Field& s) {
             s.field.select_all();
             s.render();
         }));
    // Coming in with Tab selects everything, as every entry does.
    stop("<<TraverseIn>>", {}, always([](Field& s) {
             s.field.select_all();
             s.render();
         }));
    stop("<<SelectNone>>", {}, always([](Field& s) {
             s.field.select(s.field.edit().caret, s.field.edit().caret);
             s.render();
         }));
    // Edits Tk's own bindings would make on the display copy.
    for (const char* ev : {"<<Clear>>", "<<PasteSelection>>", "<ButtonRelease-2>"})
        stop(ev, {}, [](Field&, const Args&) { return true; });
    stop("<Button-1>", {"%x", "%s"}, [](Field& s, const Args& a) {
        s.press(a, 1);
        return true;
    });
    stop("<Double-Button-1>", {"%x", "%s"}, [](Field& s, const Args& a) {
        s.press(a, 2);
        return true;
    });
    stop("<Triple-Button-1>", {"%x", "%s"}, [](Field& s, const Args& a) {
        s.press(a, 3);
        return true;
    });
    stop("<B1-Motion>", {"%x"}, [](Field& s, const Args& a) {
        s.drag(a);
        return true;
    });
    stop("<ButtonRelease-1>", {}, [](Field&, const Args&) { return true; });
}

// Follows the program's variable: a write is shown, an unset (the
// variable went) stops the field writing it again. The trace goes with
// the widget.
void trace_variable(const std::shared_ptr<Field>& f) {
    const std::string cmd = tk::command(f->w, [f](const Args& a) {
        if (a.size() >= 3 && a[2] == "unset") {
            f->detached = true;
            return;
        }
        if (!f->detached) f->written();
    });
    tk::call({"trace", "add", "variable", f->var, tk::list_obj({"write", "unset"}), cmd});
    // The display variable is the field's own and goes with it.
    tk::call({"trace", "add", "variable", f->display.name(), "write",
              tk::command(f->w, [f](const Args&) { f->edited_directly(); })});
    // The command holding the field goes before the widget's <Destroy>
    // bindings run, so the trace is removed by name.
    tk::on_destroy(f->w, [var = f->var, cmd] {
        try {
            tk::call({"trace", "remove", "variable", var, tk::list_obj({"write", "unset"}), cmd});
        } catch (const tk::Error&) {
            // The variable went already, and its trace with it.
        }
    });
}

}  // namespace

tk::Widget line_field(const tk::Widget& parent, const tk::Var& var, tk::Options opts,
                      Direction dir) {
    const bool own_justify = tk::find(opts, "-justify") != nullptr;
    const tv::Text initial = bidi::to_u32(var.get());
    if (!tk::needs_visual_text()) {
        if (!own_justify) opts.push_back({"-justify", justify_for(le::reads_rtl(initial, dir))});
        opts.push_back({"-textvariable", var.name()});
        return tk::make(parent, "ttk::entry", std::move(opts));
    }
    auto f = std::make_shared<Field>(dir);
    f->var = var.name();
    f->own_justify = own_justify;
    f->field.set_text(initial);
    f->rtl_shown = f->field.rtl();
    if (!own_justify) opts.push_back({"-justify", justify_for(f->rtl_shown)});
    // The X selection would hand the display form to other programs.
    opts.push_back({"-exportselection", 0});
    opts.push_back({"-textvariable", f->display.name()});
    f->w = tk::make(parent, "ttk::entry", std::move(opts));
    bind_events(f);
    trace_variable(f);
    f->render();
    f->w.call({"selection", "clear"});
    return f->w;
}

}  // namespace helpers
