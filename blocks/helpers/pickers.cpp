// pick_folder_row and pick_file_row: a path entry with a chooser button.
#include "blocks/helpers.h"
#include "blocks/helpers/file_dialog.h"

namespace helpers {
namespace {

// Lays out label, entry and button; the button asks for a path with
// `dialog`, and a path chosen (not cancelled) goes into the entry.
std::shared_ptr<tk::Var> chooser_row(const tk::Widget& parent, std::string_view text,
                                     FileDialog dialog) {
    auto r = row(parent);
    auto var = std::make_shared<tk::Var>(std::string());
    // The button's command holds the variable, so it lives as long as the
    // row even when the caller lets go of it.
    auto button = tk::make(r, "ttk::button", {{"-text", "اختار"}});
    button.configure({{"-command", tk::command(button, [var, button, dialog = std::move(dialog)] {
                           std::string path = ask_path(button, dialog);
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
    return chooser_row(parent, text, {.kind = platform::ChooserKind::folder});
}

std::shared_ptr<tk::Var> pick_file_row(const tk::Widget& parent, std::string_view text,
                                       const FileTypes& types, bool save, std::string_view defext) {
    return chooser_row(parent, text,
                       {.kind = save ? platform::ChooserKind::save : platform::ChooserKind::open,
                        .types = types,
                        .extension = save ? std::string(defext) : std::string()});
}

}  // namespace helpers
