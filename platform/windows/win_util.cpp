/*
 * Converts text between UTF-8 and UTF-16 and joins an argument vector into one Windows command
 * line. The path helpers rest on the two conversions; command_line widens each argument before
 * quoting it. No state is shared, but last_error must run before another Win32 call replaces the
 * thread's error code.
 */
#include "platform/windows/win_util.h"

#include <algorithm>
#include <cwctype>

namespace platform::win {

std::wstring wide(std::string_view s) {
    // A zero length makes the API call fail, so empty text returns early; otherwise the first call
    // only measures and the second fills.
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string utf8(std::wstring_view w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

std::string path_utf8(const std::filesystem::path& p) {
    return utf8(std::wstring_view(p.native()));
}

std::filesystem::path path(std::string_view s) { return std::filesystem::path(wide(s)); }

std::system_error last_error(const std::string& what) {
    return std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

std::wstring quote_arg(std::wstring_view arg) {
    const bool plain = !arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos;
    if (plain) return std::wstring(arg);
    std::wstring out = L"\"";
    // Counts the run of backslashes not yet written, since their number depends on what follows:
    // one before a quote becomes three, then the quote.
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped;
        // elsewhere they stand for themselves.
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');  // before the closing quote
    out += L'"';
    return out;
}

namespace {

bool is_cmd(const std::string& program) {
    // Only the file name counts, so a full path to CMD.EXE matches too.
    std::wstring name = std::filesystem::path(wide(program)).filename().wstring();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return name == L"cmd.exe" || name == L"cmd";
}

}  // namespace

std::wstring command_line(const std::vector<std::string>& argv) {
    std::wstring line;
    bool raw = false;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i) line += L' ';
        line += raw ? wide(argv[i]) : quote_arg(wide(argv[i]));
        // Tested after appending, so the switch itself still goes through quote_arg and raw text
        // starts with the next argument.
        if (i > 0 && is_cmd(argv[0]) &&
            (argv[i] == "/c" || argv[i] == "/k" || argv[i] == "/C" || argv[i] == "/K"))
            raw = true;
    }
    return line;
}

}  // namespace platform::win
