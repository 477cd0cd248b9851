// Percent-encoding of paths for file URIs and trash records.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Every byte except the unreserved characters (letters, digits, "-", ".",
// "_", "~") and "/" becomes "%XX".
std::string percent_encode_path(std::string_view path);

}  // namespace platform
