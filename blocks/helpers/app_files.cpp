#include "blocks/helpers/app_files.h"

#include <system_error>

#include "platform/system.h"
#include "text/utf8_path.h"

namespace helpers {

std::filesystem::path app_dir() {
    auto dir = platform::roaming_appdata() / utext::path_from_utf8(APP_DIR_NAME);
    std::error_code ec;
    // A folder that cannot be made shows up later as a failed read or write,
    // which every user of it already handles.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::filesystem::path resource_dir() {
    auto exe_dir = platform::executable_path().parent_path();
    std::error_code ec;
    for (const auto& dir :
         {exe_dir / "resources", exe_dir / ".." / "share" / "zorvane" / "resources",
          exe_dir / ".." / "resources"}) {
        if (std::filesystem::is_directory(dir, ec)) return dir.lexically_normal();
    }
    return (exe_dir / "resources").lexically_normal();
}

std::filesystem::path resource(std::initializer_list<std::string_view> parts) {
    auto p = resource_dir();
    for (auto part : parts) p /= utext::path_from_utf8(part);
    return p;
}

}  // namespace helpers
