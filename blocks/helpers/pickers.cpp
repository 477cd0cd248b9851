// pick_folder_row and pick_file_row: a path entry with a chooser button.
#include <functional>

#include "blocks/helpers.h"

namespace helpers {
namespace {

// Lays out label, entry and button; `choose` runs the dialog and returns
// the chosen path, empty when the user cancelled.
std::shared_ptr<tk::Var> chooser_row(const tk::Widget& parent, std::string_view text,
                                     std::function<std::string()> choose) {
    auto r = row(parent);
    auto var = std::make_shared<tk::Var>(std::string());
    // The button's command holds the variable, so it lives as long as the
    // row even when the caller lets go of it.
    auto button = tk::make(r, "ttk::button", {{"-text", "اختار"}});
    button.configure({{"-command", tk::command(button, [var, choose = std::move(choose)] {
                           std::string path = choose();
                           if (!path.empty()) var->set(path);
                       })}});
    button.pack({{"-side", "left"}});
    tk::make(r, "ttk::entry", {{"-textvariable", var->name()}})
        .pack({{"-side", "left"}, {"-fill", "x"}, {"-expand", 1}, {"-padx", 6}});
    tk::make(r, "ttk::label", {{"-text", text}}).pack({{"-side", "right"}});
    return var;
}

// Tk's -filetypes value: a list of {description patterns} pairs, where the
// patterns are themselves a list ("*.mp4 *.mkv").
tk::Obj filetypes(const FileTypes& types) {
    std::vector<std::string> pairs;
    for (const auto& [desc, patterns] : types) pairs.push_back(tk::list_obj({desc, patterns}).str());
    return tk::list_obj(pairs);
}

}  // namespace

std::shared_ptr<tk::Var> pick_folder_row(const tk::Widget& parent, std::string_view text) {
    return chooser_row(parent, text, [] { return tk::call({"tk_chooseDirectory"}); });
}

std::shared_ptr<tk::Var> pick_file_row(const tk::Widget& parent, std::string_view text,
                                       const FileTypes& types, bool save, std::string_view defext) {
    return chooser_row(parent, text, [types, save, defext = std::string(defext)] {
        if (!save) return tk::call({"tk_getOpenFile", "-filetypes", filetypes(types)});
        tk::Cmd c{"tk_getSaveFile", "-filetypes", filetypes(types)};
        if (!defext.empty()) c << "-defaultextension" << defext;
        return c.str();
    });
}

}  // namespace helpers
