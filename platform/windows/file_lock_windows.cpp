#include <windows.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/file_lock.h"
#include "text/utf8_path.h"

namespace platform {

FileLock::FileLock(const std::filesystem::path& path, int wait_ms) {
    // Shared for reading and writing: only LockFileEx excludes, so a
    // second process can open the file and then wait for the lock.
    HANDLE h = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot open " + utext::utf8_of(path));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        OVERLAPPED at{};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
        DWORD err = GetLastError();
        if (err != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= until) {
            CloseHandle(h);
            throw std::system_error(static_cast<int>(err), std::system_category(),
                                    "cannot lock " + utext::utf8_of(path));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
}

FileLock::~FileLock() {
    // Closing the handle releases its locks.
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace platform
