// The standard dialogs, with their texts in display form.
//
// Messages, details and file type names are shown through tk::display
// (shaped and reordered under X11); titles go to the window manager
// unchanged, since it shapes them itself. What the dialogs return (the
// button's name, a path the user chose or typed) is never touched.
// Options are those of the Tk commands; -filetypes is a list of
// (description, patterns) pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tk/value.h"

namespace tk {

// tk_messageBox; returns the name of the button pressed ("ok", "yes", ...).
// Its buttons carry Arabic texts ("أيوه", "لأ", "تمام", ...) wherever Tk
// draws them itself (X11).
std::string message_box(Options opts);

using FileTypes = std::vector<std::pair<std::string, std::string>>;  // (description, patterns)

// tk_getSaveFile / tk_getOpenFile / tk_chooseDirectory; "" when cancelled.
std::string get_save_file(Options opts, const FileTypes& types = {});
std::string get_open_file(Options opts, const FileTypes& types = {});
std::string choose_directory(Options opts);

}  // namespace tk
