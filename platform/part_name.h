// Names of the temporary files a durable replace writes beside its target:
// ".<name>." + 8 hex digits + ".part" + any suffix.
#pragma once

#include <string_view>

namespace platform {

inline constexpr std::string_view PART_MARK = ".part";

// True when `name` is such a temporary of the target whose prefix is
// `prefix` (".<name>.").
bool is_part_name(std::string_view name, std::string_view prefix);

}  // namespace platform
