// Explorer, the shell's default actions, elevation, the Recycle Bin and
// the console, through the Windows shell.
// clang-format off
#include <windows.h>  // first: the other Windows headers need it
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <cstdlib>
#include <stdexcept>

#include "platform/process.h"
#include "platform/shell.h"
#include "platform/uri.h"
#include "platform/windows/win_util.h"

namespace platform {

namespace {

// "file:///C:/a%20b/c.txt" back to "C:\a b\c.txt".
std::filesystem::path path_of_uri(const std::string& uri) {
    std::string_view rest(uri);
    if (rest.substr(0, 7) == "file://") rest.remove_prefix(7);
    if (rest.size() > 2 && rest[0] == '/' && rest[2] == ':') rest.remove_prefix(1);
    std::string bytes = percent_decode(rest);
    for (char& c : bytes)
        if (c == '/') c = '\\';
    return win::path(bytes);
}

// The shell's own success convention: a value above 32.
bool shell_ok(HINSTANCE rc) { return reinterpret_cast<INT_PTR>(rc) > 32; }

}  // namespace

void file_manager_show(const std::vector<std::string>& uris) {
    if (uris.empty()) return;
    // Explorer takes "/select," and the path as two words; the path is
    // quoted when it holds a blank.
    std::wstring line = L"explorer.exe /select, " + win::quote_arg(path_of_uri(uris[0]).wstring());
    wchar_t windir[MAX_PATH];
    std::wstring explorer = L"explorer.exe";
    if (GetWindowsDirectoryW(windir, MAX_PATH)) explorer = std::wstring(windir) + L"\\explorer.exe";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(explorer.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        throw std::runtime_error("مقدرتش أفتح الإكسبلورر: " + win::last_error("").code().message());
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

void desktop_open(const std::string& target) {
    // No verb: the item's default action, as a double click would do.
    if (!shell_ok(ShellExecuteW(nullptr, nullptr, win::wide(target).c_str(), nullptr, nullptr,
                                SW_SHOWNORMAL)))
        throw ProcessError("مقدرتش أفتح \"" + target + "\"");
}

bool elevated() { return IsUserAnAdmin() != FALSE; }

bool start_elevated(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // The parameters as one text, quoted as the program will read them
    // back (cmd.exe's own command after "/c" or "/k" as it is).
    std::wstring line = win::command_line(argv);
    const std::wstring first = win::command_line({argv[0]});
    std::wstring params = line.size() > first.size() ? line.substr(first.size() + 1) : L"";
    return shell_ok(ShellExecuteW(nullptr, L"runas", win::wide(argv[0]).c_str(),
                                  params.empty() ? nullptr : params.c_str(), nullptr,
                                  SW_SHOWNORMAL));
}

std::string console_script(const std::string& cmd, bool keep_open) {
    // Switches the console to UTF-8 silently, so Arabic shows as written.
    return std::string(keep_open ? "/k" : "/c") + " chcp 65001 >nul & " + cmd +
           " & echo. & echo ===== خلص - تقدر تقفل الشباك ده =====";
}

std::vector<std::string> terminal_running(const std::string& script) {
    // The console's flag ("/k" or "/c") leads the script.
    if (script.size() < 3) return {};
    return {"cmd.exe", script.substr(0, 2), script.substr(3)};
}

std::vector<std::string> shell_command(const std::string& command_line) {
    return {"cmd.exe", "/c", "\"" + command_line + "\""};
}

std::string powershell_program() { return "powershell"; }

bool move_to_trash(const std::filesystem::path& absolute) {
    // A list of one path, ended by an empty entry: two NULs.
    std::wstring from = absolute.wstring();
    from.append(2, L'\0');
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.pTo = nullptr;
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;  // 0x0454
    return SHFileOperationW(&op) == 0;
}

std::optional<std::filesystem::path> system_arabic_font(bool bold) {
    wchar_t windir[MAX_PATH];
    if (!GetWindowsDirectoryW(windir, MAX_PATH)) return std::nullopt;
    const std::filesystem::path fonts = std::filesystem::path(windir) / L"Fonts";
    // Segoe UI and Tahoma both carry Arabic letters.
    const wchar_t* names[] = {bold ? L"segoeuib.ttf" : L"segoeui.ttf",
                              bold ? L"tahomabd.ttf" : L"tahoma.ttf", L"segoeui.ttf",
                              L"tahoma.ttf"};
    std::error_code ec;
    for (const wchar_t* n : names)
        if (std::filesystem::is_regular_file(fonts / n, ec)) return fonts / n;
    return std::nullopt;
}

}  // namespace platform
