// Which system the program is built for, for the few words a page says
// about it (the computer's voices, starting with the system). Everything
// else asks a platform service, never this.
#pragma once

#include <string_view>

namespace platform {

enum class Os { linux, windows };

#ifdef _WIN32
inline constexpr Os OS = Os::windows;
#else
inline constexpr Os OS = Os::linux;
#endif

// `windows` on Windows, `other` elsewhere: the texts that name the system.
constexpr std::string_view on_os(std::string_view windows, std::string_view other, Os os = OS) {
    return os == Os::windows ? windows : other;
}

}  // namespace platform
