/*
 * Finds the program's own binary and the user's configuration folder, and prepares a folder for
 * Xlib's compose cache. The functions share no state and take their answers from /proc, the
 * environment and the user database; where a lookup fails they give an empty path, a fallback or
 * no change.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/system.h"

namespace platform {

std::filesystem::path executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::filesystem::path roaming_appdata() {
    if (const char* a = std::getenv("APPDATA"); a && *a) return a;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return x;
    const char* home = std::getenv("HOME");
    // The string from getpwuid lies in storage its next call may overwrite; the return below
    // copies it into a path first.
    if (!home || !*home) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return std::filesystem::path(home ? home : ".") / ".config";
}

// X11 has no per-process DPI switch: Tk reads the screen's own scaling.
void dpi_aware() {}

void cache_compose_table(std::string_view app_name) {
    if (std::getenv("XCOMPOSECACHE") || ::geteuid() == 0) return;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(fs::path(home) / ".compose-cache", ec)) return;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is passed over: HOME=/home/u then gives /home/u/.cache.
    const fs::path base = xdg && *xdg == '/' ? fs::path(xdg) : fs::path(home) / ".cache";
    const fs::path dir = base / fs::path(std::string(app_name)) / "compose";
    fs::create_directories(dir, ec);
    // Xlib takes a cache only from a folder nobody else can write to.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec || !fs::is_directory(dir, ec)) return;
    ::setenv("XCOMPOSECACHE", dir.c_str(), 0);
}

}  // namespace platform
