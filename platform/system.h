// Process-wide facts and cosmetic calls of the platform.
#pragma once

#include <filesystem>

namespace platform {

// The running program's own file.
std::filesystem::path executable_path();

// The user's roaming application-data folder (APPDATA where set; on Linux
// XDG_CONFIG_HOME, else ~/.config).
std::filesystem::path roaming_appdata();

// Per-process DPI awareness where the platform has it; never fails.
void dpi_aware();

}  // namespace platform
