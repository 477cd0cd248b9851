// The program's icon on its windows (the tool window and a background
// copy's hidden root alike).
#pragma once

#include <filesystem>

#include "tk/widget.h"

namespace helpers {

// The program's icon from the resource folder (app.ico on Windows, else
// app.png) becomes the icon of `root` and of every later toplevel; a
// missing or broken file leaves Tk's own icon.
void set_window_icon(const tk::Widget& root);
// The same with a given file (.ico: Windows icon, else a photo Tk reads);
// false when the file is missing or Tk rejects it.
bool use_icon_file(const tk::Widget& root, const std::filesystem::path& file);

}  // namespace helpers
