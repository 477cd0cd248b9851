// Where the program's own files are: the app data folder it writes to and
// the resource folder it ships with.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace helpers {

inline constexpr std::string_view APP_DIR_NAME = "Brixmont";

// The app data folder (Brixmont in the roaming application-data folder),
// made when missing; a folder that cannot be made is returned all the same.
std::filesystem::path app_dir();

// The resource folder: beside the executable in the build tree, or
// ../share/zorvane/resources from an installed bin/. Never the current folder.
std::filesystem::path resource_dir();
// A file in the resource folder; parts are UTF-8.
std::filesystem::path resource(std::initializer_list<std::string_view> parts);

}  // namespace helpers
