// pick_folder_row and pick_file_row: a path entry with a chooser button.
#include <functional>

#include "blocks/helpers.h"
#include "tk/dialogs.h"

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
    line_field(r, *var, {}, Direction::Path)
        .pack({{"-side", "left"}, {"-fill", "x"}, {"-expand", 1}, {"-padx", 6}});
    tk::make(r, "ttk::label", {{"-text", text}}).pack({{"-side", "right"}});
    return var;
}

}  // namespace

std::shared_ptr<tk::Var> pick_folder_row(const tk::Widget& parent, std::string_view text) {
    return chooser_row(parent, text, [] { return tk::choose_directory({}); });
}

std::shared_ptr<tk::Var> pick_file_row(const tk::Widget& parent, std::string_view text,
                                       const FileTypes& types, bool save, std::string_view defext) {
    return chooser_row(parent, text, [types, save, defext = std::string(defext)] {
        // File type names show in display form; the returned path is as chosen.
        if (!save) return tk::get_open_file({}, types);
        tk::Options opts;
        if (!defext.empty()) opts.push_back({"-defaultextension", defext});
        return tk::get_save_file(std::move(opts), types);
    });
}

}  // namespace helpers
