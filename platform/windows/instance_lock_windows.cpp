#include <windows.h>

#include "platform/instance_lock.h"
#include "platform/windows/win_util.h"

namespace platform {

// A named mutex in the namespace of the user's own session ("Local\"): the
// name of one user's copy never stops another user's, and nobody else can
// take it first to keep our job from running.
bool hold_instance_lock(std::string_view name, const std::filesystem::path&) {
    const std::wstring full = L"Local\\" + win::wide(name);
    HANDLE h = CreateMutexW(nullptr, FALSE, full.c_str());
    const DWORD err = GetLastError();
    if (!h) return true;  // a broken lock never stops the job
    if (err == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return false;
    }
    // The handle stays open on purpose until the process ends: the name is
    // taken while we run and freed by the system when we end, however.
    return true;
}

}  // namespace platform
