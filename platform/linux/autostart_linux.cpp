// Sign-in programs as XDG autostart entries: desktop entry files in
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart), which desktop
// sessions start when the user signs in.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/autostart.h"
#include "platform/files.h"
#include "text/utf8_path.h"

namespace platform {

namespace {

std::filesystem::path autostart_dir() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return std::filesystem::path(x) / "autostart";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return std::filesystem::path(home ? home : ".") / ".config" / "autostart";
}

// Desktop file names should hold only letters, digits, "-" and "_".
std::filesystem::path entry_path(std::string_view name) {
    std::string file;
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '-';
        file += plain ? static_cast<char>(c) : '-';
    }
    return autostart_dir() / (file + ".desktop");
}

// The escapes every string value of a desktop entry takes; this is undone
// first, before the Exec line's own quoting.
std::string escape_value(std::string_view v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool reserved(char c) {
    static constexpr std::string_view RESERVED = " \t\n\"'\\><~|&;$*?#()`";
    return RESERVED.find(c) != std::string_view::npos;
}

// One argument of the Exec line: quoted in double quotes when it holds a
// reserved character (the program always), with ", `, $ and \ escaped
// inside the quotes; "%" doubled, since a single one starts a field code.
std::string exec_arg(std::string_view arg, bool quote) {
    for (char c : arg) quote = quote || reserved(c);
    std::string out;
    if (quote) out += '"';
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    if (quote) out += '"';
    return out;
}

}  // namespace

std::string command_line(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].find('=') != std::string::npos)
        throw std::system_error(
            std::make_error_code(std::errc::invalid_argument),
            "a sign-in entry cannot start " + (argv.empty() ? std::string("nothing") : argv[0]));
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i) line += ' ';
        line += exec_arg(argv[i], i == 0);
    }
    return line;
}

bool autostart_exists(std::string_view name) {
    std::error_code ec;
    return std::filesystem::exists(entry_path(name), ec);
}

void autostart_add(std::string_view name, const std::vector<std::string>& argv) {
    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=" +
        escape_value(name) +
        "\n"
        "Exec=" +
        escape_value(command_line(argv)) +
        "\n"
        "Terminal=false\n"
        "NoDisplay=true\n"
        "X-GNOME-Autostart-enabled=true\n";
    auto path = entry_path(name);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw std::system_error(ec, "cannot make " + utext::utf8_of(path.parent_path()));
    replace_file(path, text);
}

void autostart_remove(std::string_view name) {
    std::error_code ec;
    // A missing entry is already what was asked for; any other failure is
    // ignored as the caller asks.
    std::filesystem::remove(entry_path(name), ec);
}

}  // namespace platform
