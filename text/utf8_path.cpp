/*
 * Copies text byte by byte between char and char8_t strings; the element type alone tells
 * std::filesystem::path that the bytes are UTF-8.
 */
#include "text/utf8_path.h"

namespace utext {

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_of(const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

std::string generic_utf8_of(const std::filesystem::path& p) {
    const std::u8string u8 = p.generic_u8string();
    return std::string(u8.begin(), u8.end());
}

}  // namespace utext
