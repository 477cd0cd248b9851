// The window chrome shared by every tool: brand, app data folder, header,
// footer and update notifier.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tk/widget.h"

namespace common {

inline constexpr std::string_view BRAND = "زورفان";
inline constexpr std::string_view BRAND_EN = "Zorvane";
inline constexpr std::string_view VERSION = "1.1";
inline constexpr std::string_view APP_DIR_NAME = "Brixmont";

// Reads the built-in settings from links.json in the resource folder.
void load_settings();

// The app data folder (Brixmont in the roaming application-data folder),
// made when missing; a folder that cannot be made is returned all the same.
std::filesystem::path app_dir();

// Packs the brand header at the top of `root` and returns its button area.
tk::Widget brand_header(const tk::Widget& root, std::string_view title, std::string_view subtitle);
// Packs the footer at the bottom of `root` and starts the link refresh.
void footer(const tk::Widget& root);
// Starts the update check; a newer version adds a button to `parent`.
void update_button(const tk::Widget& parent, std::string_view product);

}  // namespace common
