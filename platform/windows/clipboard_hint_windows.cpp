// On Windows, password managers mark what they copy with registered
// clipboard formats: "ExcludeClipboardContentFromMonitorProcessing"
// (present: do not keep it) and "CanIncludeInClipboardHistory" (a DWORD;
// 0: keep it out of any history).
//
// Both formats are looked at with the clipboard open, so they belong to
// one content; the sequence number taken then tells whether the text read
// afterwards still belongs to it.
#include <windows.h>

#include "platform/clipboard_hint.h"

namespace platform {

ClipboardCheck clipboard_check() {
    static const UINT exclude =
        RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    static const UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
    ClipboardCheck c;
    // Another program holding the clipboard open: ask again at the next poll.
    if (!OpenClipboard(nullptr)) {
        c.mark = ClipboardMark::Unknown;
        c.stamp = GetClipboardSequenceNumber();
        return c;
    }
    c.stamp = GetClipboardSequenceNumber();
    if (exclude && IsClipboardFormatAvailable(exclude)) {
        c.mark = ClipboardMark::Secret;
    } else if (history && IsClipboardFormatAvailable(history)) {
        // Listed but unreadable or too short: not known what it says.
        c.mark = ClipboardMark::Unknown;
        if (HANDLE h = GetClipboardData(history); h && GlobalSize(h) >= sizeof(DWORD)) {
            if (const auto* v = static_cast<const DWORD*>(GlobalLock(h))) {
                c.mark = *v == 0 ? ClipboardMark::Secret : ClipboardMark::Plain;
                GlobalUnlock(h);
            }
        }
    }
    CloseClipboard();
    return c;
}

std::uint64_t clipboard_stamp() { return GetClipboardSequenceNumber(); }

}  // namespace platform
