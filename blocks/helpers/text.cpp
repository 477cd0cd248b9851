// result_box, set_text and copy_text.
#include "blocks/helpers.h"
#include "tk/clipboard.h"
#include "tk/display.h"

namespace helpers {

tk::Widget result_box(const tk::Widget& parent, int height) {
    auto box = tk::make(parent, "text",
                        {{"-height", height},
                         {"-font", tk::list_obj({"Segoe UI", "10"}).str()},
                         {"-wrap", "word"},
                         {"-relief", "flat"},
                         {"-bg", "#f6f7f9"},
                         {"-padx", 10},
                         {"-pady", 8}});
    box.item(tk::Site::TextTag, "r", {"tag", "configure", "r"}, {{"-justify", "right"}});
    box.pack({{"-fill", "both"}, {"-expand", 1}, {"-pady", 6}});
    return box;
}

void set_text(const tk::Widget& box, std::string_view text) {
    // Tools make the box read-only between updates; it stays editable here
    // so the user can select and copy from it.
    box.configure({{"-state", "normal"}});
    tk::set_display_text(box, text, "r");
}

void copy_text(const tk::Widget& any, std::string_view text) { tk::set_clipboard(any, text); }

}  // namespace helpers
