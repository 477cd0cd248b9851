// clang-format off
#include <windows.h>  // first: the other Windows headers need it
#include <shlobj.h>
// clang-format on

#include <cstdlib>

#include "platform/system.h"
#include "platform/windows/win_util.h"

namespace platform {

std::filesystem::path executable_path() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) {
            buf.resize(n);
            return std::filesystem::path(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

std::filesystem::path roaming_appdata() {
    if (const wchar_t* a = _wgetenv(L"APPDATA"); a && *a) return a;
    PWSTR known = nullptr;
    std::filesystem::path out;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known) == S_OK) out = known;
    CoTaskMemFree(known);
    return out;
}

// shcore's SetProcessDpiAwareness (Windows 8.1 and later) is looked up at
// run time; older systems get user32's SetProcessDPIAware.
void dpi_aware() {
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        auto set = reinterpret_cast<SetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
        constexpr int PER_MONITOR_AWARE = 2;
        if (set && SUCCEEDED(set(PER_MONITOR_AWARE))) return;
    }
    SetProcessDPIAware();
}

// Windows has no compose table to read.
void cache_compose_table(std::string_view) {}

}  // namespace platform
