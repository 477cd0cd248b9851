#include "look/clipboard.h"

#include <charconv>

#include "look/theme.h"
#include "tk/interp.h"

namespace theme {
namespace {

// Found once, when the first main window is styled.
platform::LetterKeys g_keys;

bool is_latin(std::string_view keysym) {
    return keysym.size() == 1 &&
           std::string_view("vcxaVCXA").find(keysym[0]) != std::string_view::npos;
}

int to_int(std::string_view s) {
    int v = -1;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return (ec == std::errc() && end == s.data() + s.size()) ? v : -1;
}

bool read_only(const tk::Widget& field) {
    try {
        std::string state = field.cget("-state");
        return state == "readonly" || state == "disabled";
    } catch (const tk::Error&) {
        return false;  // no -state: editable
    }
}

void add_entry(const tk::Widget& menu, std::string_view label, std::function<void()> fn) {
    menu.item(tk::Site::MenuEntry, "command", {"add", "command"},
              {{"-label", label}, {"-command", tk::command(menu, std::move(fn))}});
}

void generate(const std::string& field, std::string_view event) {
    try {
        tk::call({"event", "generate", field, event});
    } catch (const tk::Error&) {
        // The field went away while the menu was open.
    }
}

}  // namespace

std::array<ClipKey, 3> clip_table(const platform::LetterKeys& keys) {
    return {{{keys.v, "<<Paste>>"}, {keys.c, "<<Copy>>"}, {keys.x, "<<Cut>>"}}};
}

CtrlAction _ctrl_action(const platform::LetterKeys& keys, std::string_view keysym, int keycode) {
    if (keycode == keys.a) return {true, {}};
    if (is_latin(keysym)) return {};
    for (const auto& k : clip_table(keys))
        if (k.code == keycode) return {false, k.event};
    return {};
}

bool _ctrl_key(std::string_view widget, std::string_view keysym, std::string_view keycode) {
    CtrlAction act = _ctrl_action(g_keys, keysym, to_int(keycode));
    if (act.select_all)
        _select_all(widget);
    else if (!act.event.empty())
        generate(std::string(widget), act.event);
    return act.handled();
}

void _select_all(std::string_view widget) {
    try {
        // A field that keeps its own selection (helpers::line_field shows
        // a display copy) is asked to select everything itself.
        if (!tk::call({"bind", widget, "<<SelectAll>>"}).empty()) {
            tk::call({"event", "generate", widget, "<<SelectAll>>"});
        } else if (tk::call({"winfo", "class", widget}) == "Text") {
            // Everything but the newline Tk always keeps at the end.
            tk::call({widget, "tag", "add", "sel", "1.0", "end-1c"});
        } else {
            tk::call({widget, "selection", "range", 0, "end"});
            tk::call({widget, "icursor", "end"});
        }
    } catch (const tk::Error&) {
        // A widget without a selection of either kind.
    }
}

void _entry_menu(std::string_view widget, std::string_view x, std::string_view y) {
    tk::Widget field = tk::Widget::at(widget);
    std::string path = field.path();
    // One menu per field at a time: the previous one is closed already.
    if (auto old = tk::attr(field, "_edit_menu")) {
        tk::Widget prev = tk::Widget::at(*old);
        if (prev.exists()) prev.destroy();
    }
    bool editable = !read_only(field);
    tk::Widget menu = tk::make(field, "menu", {{"-tearoff", 0}, {"-font", font(10)}});
    tk::set_attr(field, "_edit_menu", menu.path());
    if (editable) {
        add_entry(menu, "لصق", [path] { generate(path, "<<Paste>>"); });
        add_entry(menu, "قص", [path] { generate(path, "<<Cut>>"); });
    }
    add_entry(menu, "نسخ", [path] { generate(path, "<<Copy>>"); });
    menu.item(tk::Site::MenuEntry, "separator", {"add", "separator"}, {});
    add_entry(menu, "تحديد الكل", [path] { _select_all(path); });
    tk::call({"focus", path});
    popup_menu(menu, to_int(x), to_int(y));
}

void popup_menu(const tk::Widget& menu, int root_x, int root_y) {
    // Tk works out a menu's size when it is first shown; asking where an
    // entry lies makes it do so now.
    menu.call({"yposition", 0});
    const auto width = tk::Cmd{"winfo", "reqwidth", menu.path()}.run().integer();
    tk::call({"tk_popup", menu.path(), root_x - width, root_y});
}

void clipboard_keys(const tk::Widget& root) {
    if (tk::attr(root, "_clip_keys")) return;
    tk::set_attr(root, "_clip_keys", "1");
    g_keys = platform::letter_key_codes();
    auto on_key = [](const std::vector<std::string>& a) {
        return a.size() == 3 && _ctrl_key(a[0], a[1], a[2]);
    };
    for (auto cls : TEXT_CLASSES) {
        tk::bind_or_stop(cls, "<Control-KeyPress>", {"%W", "%K", "%k"}, root, on_key);
        // X11's Tk turns a Latin Ctrl+A into "line start"; the program's
        // Ctrl+A selects all on every system, so the Latin key is caught too.
        tk::bind_or_stop(cls, "<Control-Key-a>", {"%W", "%K", "%k"}, root, on_key);
    }
    for (auto cls : TEXT_CLASSES) {
        if (cls == "Text") continue;
        tk::bind(cls, "<Button-3>", {"%W", "%X", "%Y"}, root,
                 [](const std::vector<std::string>& a) {
                     if (a.size() == 3) _entry_menu(a[0], a[1], a[2]);
                 });
    }
}

}  // namespace theme
