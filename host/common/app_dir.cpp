#include <system_error>

#include "host/common.h"
#include "platform/system.h"

namespace common {

std::filesystem::path app_dir() {
    auto dir = platform::roaming_appdata() / APP_DIR_NAME;
    std::error_code ec;
    // A folder that cannot be made shows up later as a failed read or write,
    // which every user of it already handles.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace common
