// The one crossing between our UTF-8 text and std::filesystem::path. A path
// made from a plain std::string reads it in the system's narrow code page,
// which is UTF-8 on Linux but the ANSI code page on Windows, where an
// Arabic name would turn to mojibake; and path::string() gives that code
// page back. Going through char8_t is UTF-8 on every system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace utext {

std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& p);
// With "/" between the parts on every system, as Tcl writes paths.
std::string generic_utf8_of(const std::filesystem::path& p);

}  // namespace utext
