#include <fontconfig/fontconfig.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/linux/dbus_lib.h"
#include "platform/linux/spawn_linux.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "text/utf8_path.h"

namespace platform {

namespace {

// A file manager that is running answers at once; one that D-Bus has to
// start first may take a few seconds.
constexpr int SHOW_ITEMS_TIMEOUT_MS = 5000;

}  // namespace

void file_manager_show(const std::vector<std::string>& uris) {
    using namespace dbus_lib;
    const Dbus& d = dbus();
    Connection bus = session_bus();
    Error err;

    Message msg(d.dbus_message_new_method_call(
        "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems"));
    if (!msg) throw std::runtime_error("out of memory");
    DBusMessageIter args, array;
    d.dbus_message_iter_init_append(msg.get(), &args);
    d.dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &array);
    for (const auto& u : uris) {
        const char* s = u.c_str();
        d.dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &s);
    }
    d.dbus_message_iter_close_container(&args, &array);
    const char* startup_id = "";
    d.dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &startup_id);

    Message reply(d.dbus_connection_send_with_reply_and_block(
        bus.get(), msg.get(), SHOW_ITEMS_TIMEOUT_MS, &err.e));
    if (!reply) throw std::runtime_error(err.text());
}

void desktop_open(const std::string& target) {
    auto opener = find_program("xdg-open");
    if (!opener) throw ProcessError("مقدرتش أفتح \"" + target + "\": البرنامج xdg-open مش موجود");
    spawn_detached({opener->string(), target});
}

bool elevated() { return ::geteuid() == 0; }

namespace {

// The name of the program a process runs. /proc/<pid>/comm stays readable
// when the process is set-user-ID root (pkexec is), unlike its exe link.
std::string program_of(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(f, name);
    return name;
}

}  // namespace

bool start_elevated(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    auto pkexec = find_program("pkexec");
    auto program = find_program(argv[0]);
    if (!pkexec || !program) return false;
    // pkexec clears the environment; a graphical program needs its display.
    std::vector<std::string> full{pkexec->string(), "/usr/bin/env"};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) full.push_back(std::string(name) + "=" + v);
    full.push_back(program->string());
    full.insert(full.end(), argv.begin() + 1, argv.end());

    pid_t pid;
    try {
        pid = linux_impl::spawn_quiet(full);
    } catch (const ProcessError&) {
        return false;
    }
    // pkexec asks, and on consent replaces itself with env, which starts
    // the program: a new program name means it runs. Ending first with 126 (dialog dismissed)
    // or 127 (not authorised) means declined.
    // The kernel keeps the first 15 bytes of a program's file name.
    const std::string asker = utext::utf8_of(pkexec->filename()).substr(0, 15);
    for (;;) {
        int st = 0;
        pid_t r = ::waitpid(pid, &st, WNOHANG);
        if (r == pid) return WIFEXITED(st) && WEXITSTATUS(st) == 0;
        if (r < 0 && errno != EINTR) return false;
        std::string now = program_of(pid);
        if (!now.empty() && now != asker) {
            linux_impl::reap_later(pid);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string console_script(const std::string& cmd, bool keep_open) {
    std::string s = cmd + "\necho\necho '===== خلص - تقدر تقفل الشباك ده ====='\n";
    // Keeping the window open means a shell stays in it, as a console does.
    if (keep_open) s += "exec \"${SHELL:-/bin/sh}\"\n";
    return s;
}

std::vector<std::string> terminal_running(const std::string& script) {
    struct Terminal {
        const char* program;
        const char* run_flag;  // what precedes the command and its arguments
    };
    static constexpr Terminal terminals[] = {
        {"x-terminal-emulator", "-e"},
        {"gnome-terminal", "--"},
        {"konsole", "-e"},
        {"xterm", "-e"},
    };
    for (const auto& t : terminals) {
        if (auto p = find_program(t.program))
            return {p->string(), t.run_flag, "/bin/sh", "-c", script};
    }
    return {};
}

std::vector<std::string> shell_command(const std::string& command_line) {
    return {"/bin/sh", "-c", command_line};
}

std::string powershell_program() { return "pwsh"; }

std::optional<std::filesystem::path> system_arabic_font(bool bold) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return std::nullopt;
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config_owner(config, FcConfigDestroy);
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pat(FcPatternCreate(),
                                                                FcPatternDestroy);
    FcPatternAddString(pat.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ar"));
    FcPatternAddInteger(pat.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pat.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    FcResult res;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
        FcFontSort(config, pat.get(), FcFalse, nullptr, &res), FcFontSetDestroy);
    if (!set) return std::nullopt;
    // The best match by fontconfig's own order that really has Arabic letters.
    for (int i = 0; i < set->nfont; ++i) {
        FcCharSet* cs = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch) continue;
        if (!FcCharSetHasChar(cs, 0x0627) || !FcCharSetHasChar(cs, 0x0628)) continue;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        return std::filesystem::path(reinterpret_cast<const char*>(file));
    }
    return std::nullopt;
}

}  // namespace platform
