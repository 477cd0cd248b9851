// Small helpers the Windows backends share: UTF-8 and UTF-16 text, owned
// handles, errors from GetLastError, and command-line quoting.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace platform::win {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring wide(std::string_view utf8);
// UTF-16 to UTF-8.
std::string utf8(std::wstring_view w);
std::string path_utf8(const std::filesystem::path& p);
std::filesystem::path path(std::string_view utf8);

// std::system_error for the calling thread's last Win32 error.
std::system_error last_error(const std::string& what);

// An owned kernel handle (process, thread, file, pipe end, job, mutex).
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, nullptr));
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    HANDLE release() { return std::exchange(h_, nullptr); }
    void reset(HANDLE h = nullptr) {
        if (h_) CloseHandle(h_);
        h_ = h;
    }

  private:
    HANDLE h_ = nullptr;
};

// One argument quoted the way CommandLineToArgvW and the C runtime read it
// back: in double quotes when it is empty or holds a blank or a quote, with
// backslashes doubled before a quote.
std::wstring quote_arg(std::wstring_view arg);
// The whole command line for CreateProcessW. cmd.exe reads its own command
// line and knows no backslash escapes, so the arguments after its "/c" or
// "/k" are passed as they are.
std::wstring command_line(const std::vector<std::string>& argv);

}  // namespace platform::win
