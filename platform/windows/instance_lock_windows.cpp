#include <windows.h>

#include <thread>

#include "platform/end_request.h"
#include "platform/instance_lock.h"
#include "platform/windows/win_util.h"

namespace platform {

namespace {

// A named mutex in the namespace of the user's own session ("Local\"): the
// name of one user's copy never stops another user's, and nobody else can
// take it first to keep our job from running.
std::wstring mutex_name(std::string_view name) { return L"Local\\" + win::wide(name); }
// The event another process sets to ask the holder to end: a copy without
// a window or console has no other door a polite request can come in by.
std::wstring end_event_name(std::string_view name) { return mutex_name(name) + L".end"; }

void listen_for_end(std::string_view name) {
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, end_event_name(name).c_str());
    if (!ev) return;  // the copy then ends only with the session
    try {
        // The handle and the thread last as long as the process.
        std::thread([ev] {
            while (WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0) detail::notify_end_request();
        }).detach();
    } catch (...) {
        CloseHandle(ev);
    }
}

}  // namespace

bool hold_instance_lock(std::string_view name, const std::filesystem::path&) {
    HANDLE h = CreateMutexW(nullptr, FALSE, mutex_name(name).c_str());
    const DWORD err = GetLastError();
    if (!h) return true;  // a broken lock never stops the job
    if (err == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return false;
    }
    // The handle stays open on purpose until the process ends: the name is
    // taken while we run and freed by the system when we end, however.
    listen_for_end(name);
    return true;
}

bool instance_lock_held(std::string_view name, const std::filesystem::path&) {
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, mutex_name(name).c_str());
    if (!h) return false;
    CloseHandle(h);
    return true;
}

bool end_instance(std::string_view name, const std::filesystem::path&) {
    HANDLE ev = OpenEventW(EVENT_MODIFY_STATE, FALSE, end_event_name(name).c_str());
    if (!ev) return false;
    const bool ok = SetEvent(ev);
    CloseHandle(ev);
    return ok;
}

}  // namespace platform
