// On Windows, password managers mark what they copy with registered
// clipboard formats: "ExcludeClipboardContentFromMonitorProcessing"
// (present: do not keep it) and "CanIncludeInClipboardHistory" (a DWORD;
// 0: keep it out of any history).
#include <windows.h>

#include "platform/clipboard_hint.h"

namespace platform {

bool clipboard_marked_secret() {
    static const UINT exclude =
        RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    static const UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
    if (exclude && IsClipboardFormatAvailable(exclude)) return true;
    if (!history || !IsClipboardFormatAvailable(history)) return false;
    if (!OpenClipboard(nullptr)) return false;
    bool secret = false;
    if (HANDLE h = GetClipboardData(history)) {
        if (GlobalSize(h) >= sizeof(DWORD)) {
            if (const auto* v = static_cast<const DWORD*>(GlobalLock(h))) {
                secret = *v == 0;
                GlobalUnlock(h);
            }
        }
    }
    CloseClipboard();
    return secret;
}

}  // namespace platform
