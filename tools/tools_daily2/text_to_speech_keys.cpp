// The reader's keys: Ctrl+Enter reads, Escape stops, Ctrl+S saves, Ctrl+O
// opens a file, and Enter presses the focused button, wherever the focus
// is in the page.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "tools/tools_daily2/text_to_speech_page.h"

namespace tools_daily2 {
namespace {

// Puts `tag` first in the binding tags of `path`, so the page's keys come
// before a field's own handling (the text box takes every key it gets).
void tag_first(const std::string& path, const std::string& tag) {
    auto tags = tk::Cmd{"bindtags", path}.run().list();
    if (std::find(tags.begin(), tags.end(), tag) != tags.end()) return;
    tags.insert(tags.begin(), tag);
    tk::call({"bindtags", path, tk::list_obj(tags)});
}

void tag_all(const tk::Widget& w, const std::string& tag) {
    tag_first(w.path(), tag);
    for (const auto& c : w.children()) tag_all(c, tag);
}

}  // namespace

void TextToSpeech::Page::bind_keys() {
    // The page's frame's own name is the tag: its bindings go when the
    // frame does, and a window of other pages never has it.
    const std::string tag = frame.path();
    tag_all(frame, tag);
    // The window itself has the keys while nothing in it has the focus.
    tag_first(tk::call({"winfo", "toplevel", frame.path()}), tag);
    // The keys S and O by their codes: under an Arabic layout they give
    // Arabic letters, and Ctrl+S and Ctrl+O must work all the same (like
    // the clipboard keys).
    const auto letters = platform::letter_key_codes();
    const std::string s_code = std::to_string(letters.s), o_code = std::to_string(letters.o);
    std::weak_ptr<Page> weak = weak_from_this();
    auto act = [weak](void (Page::*op)()) {
        return [weak, op](const std::vector<std::string>&) {
            if (auto page = weak.lock()) ((*page).*op)();
            return true;
        };
    };
    for (const char* enter : {"<Control-Return>", "<Control-KP_Enter>"})
        tk::bind_or_stop(tag, enter, {}, frame, act(&Page::speak));
    tk::bind_or_stop(tag, "<Escape>", {}, frame, act(&Page::stop));
    tk::bind_or_stop(tag, "<Control-KeyPress>", {"%k"}, frame,
                     [weak, s_code, o_code](const std::vector<std::string>& a) {
                         auto page = weak.lock();
                         if (!page || a.size() != 1) return false;
                         if (a[0] == s_code)
                             page->save();
                         else if (a[0] == o_code)
                             page->open_file();
                         else
                             return false;
                         return true;
                     });
    // Tk's buttons answer Space only; Enter presses the focused one too.
    for (const char* enter : {"<Return>", "<KP_Enter>"})
        tk::bind_or_stop(tag, enter, {"%W"}, frame, [](const std::vector<std::string>& a) {
            if (a.size() != 1 || tk::call({"winfo", "class", a[0]}) != "TButton") return false;
            tk::call({a[0], "invoke"});
            return true;
        });
}

}  // namespace tools_daily2
