#include <windows.h>

#include "platform/window.h"

namespace platform {
namespace {

// dwmapi is loaded at run time: Windows versions without it, or without
// one of the attributes, simply keep a light title bar.
using SetAttr = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

constexpr DWORD DARK_MODE = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr DWORD DARK_MODE_BEFORE_20H1 = 19;
constexpr DWORD CAPTION_COLOR = 35;  // DWMWA_CAPTION_COLOR
constexpr UINT REDRAW_FLAGS =
    SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;

}  // namespace

void dark_title_bar(std::uint64_t window_id, std::uint32_t caption, bool redraw) {
    HWND own = reinterpret_cast<HWND>(static_cast<UINT_PTR>(window_id));
    if (!own) return;
    // The frame with the title bar is the parent of Tk's own window.
    HWND frame = GetParent(own);
    if (!frame) return;
    static HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
    if (!dwm) return;
    auto set = reinterpret_cast<SetAttr>(
        reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
    if (!set) return;
    const DWORD on = 1;
    if (set(frame, DARK_MODE, &on, sizeof on) != S_OK)
        set(frame, DARK_MODE_BEFORE_20H1, &on, sizeof on);
    const DWORD colour = caption;
    // Refused where the system does not know the attribute: the bar is
    // then dark in the system's own colour.
    set(frame, CAPTION_COLOR, &colour, sizeof colour);
    if (redraw) SetWindowPos(frame, nullptr, 0, 0, 0, 0, REDRAW_FLAGS);
}

std::uint64_t top_level_handle(std::uint64_t window_id) {
    HWND own = reinterpret_cast<HWND>(static_cast<UINT_PTR>(window_id));
    if (!own) return 0;
    return reinterpret_cast<UINT_PTR>(GetAncestor(own, GA_ROOT));
}

}  // namespace platform
