// Process-wide facts and cosmetic calls of the platform.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// The running program's own file.
std::filesystem::path executable_path();

// The user's roaming application-data folder (APPDATA where set; on Linux
// XDG_CONFIG_HOME, else ~/.config).
std::filesystem::path roaming_appdata();

// Per-process DPI awareness where the platform has it; never fails.
void dpi_aware();

// Call before the window system is opened. Xlib reads the keyboard's whole
// compose table, a character at a time, each time an input method is
// opened (several times while Tk opens the display: tens of milliseconds
// of every start); with a cache folder it reads it once and then maps the
// parsed table. The folder is `app_name`/compose in the user's cache
// folder, used unless the user set XCOMPOSECACHE or keeps Xlib's own
// ~/.compose-cache. Xlib keeps no cache for root. Nothing elsewhere; never
// fails.
void cache_compose_table(std::string_view app_name);

}  // namespace platform
