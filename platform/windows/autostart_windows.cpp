// Sign-in programs as values of the per-user Run key of the registry.
#include <windows.h>

#include "platform/autostart.h"
#include "platform/windows/win_util.h"

namespace platform {

namespace {

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Owns one registry key handle and closes it on every way out, an exception included. No copies,
// or the same handle would be closed twice.
class Key {
  public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (k_) RegCloseKey(k_);
    }
    // For an open call to fill, on a Key still empty: a handle already held would be overwritten
    // and never closed.
    HKEY* out() { return &k_; }
    HKEY get() const { return k_; }

  private:
    HKEY k_ = nullptr;
};

}  // namespace

std::string command_line(const std::vector<std::string>& argv) {
    // A quote cannot stand inside a quoted program path.
    if (argv.empty() || argv[0].empty() || argv[0].find('"') != std::string::npos)
        throw std::system_error(
            std::make_error_code(std::errc::invalid_argument),
            "a sign-in entry cannot start " + (argv.empty() ? std::string("nothing") : argv[0]));
    // The program always in double quotes, the arguments where they need them.
    std::wstring line = L"\"" + win::wide(argv[0]) + L"\"";
    for (size_t i = 1; i < argv.size(); ++i) line += L" " + win::quote_arg(win::wide(argv[i]));
    return win::utf8(line);
}

bool autostart_exists(std::string_view name) {
    Key key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS)
        return false;
    // Asks for neither type nor data: a value of that name counts, whatever command it holds.
    return RegQueryValueExW(key.get(), win::wide(name).c_str(), nullptr, nullptr, nullptr,
                            nullptr) == ERROR_SUCCESS;
}

void autostart_add(std::string_view name, const std::vector<std::string>& argv) {
    // Comes first, so that an argv refused by command_line throws before the registry is touched.
    const std::wstring data = win::wide(command_line(argv));
    Key key;
    LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                 key.out(), nullptr);
    if (rc != ERROR_SUCCESS)
        throw std::system_error(static_cast<int>(rc), std::system_category(), "Run key");
    // Replaces a value of the same name. The size is in bytes with the closing zero: 5 characters
    // give (5 + 1) * 2 = 12.
    rc = RegSetValueExW(key.get(), win::wide(name).c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS)
        throw std::system_error(static_cast<int>(rc), std::system_category(), "Run value");
}

void autostart_remove(std::string_view name) {
    Key key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_SET_VALUE, key.out()) != ERROR_SUCCESS)
        return;
    // The result is not looked at, so a name without a value ends quietly.
    RegDeleteValueW(key.get(), win::wide(name).c_str());
}

}  // namespace platform
