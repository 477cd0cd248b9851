// The reader page's save-file dialog, replaceable so tests can save
// without a person at the screen.
#pragma once

#include <functional>
#include <string>

namespace tools_daily2 {

// Returns the chosen path, empty when the user cancelled.
using SaveDialog = std::function<std::string()>;
// An empty dialog restores the system's own.
void set_save_dialog(SaveDialog dialog);

}  // namespace tools_daily2
