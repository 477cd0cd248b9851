// The background copy's command line, its sign-in entry and its start,
// and the one-copy-per-job guard.
#include <string>

#include "blocks/helpers/app_files.h"
#include "blocks/helpers/background.h"
#include "platform/autostart.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/system.h"
#include "text/utf8_path.h"

namespace helpers {

namespace {

// The one source of the executable path: the sign-in entry, the printed command and the immediate
// start all build on this single-element list.
std::vector<std::string> program_argv() { return {utext::utf8_of(platform::executable_path())}; }

}  // namespace

bool is_autostart(std::string_view tool) {
    return platform::autostart_exists(autostart_name(tool));
}

// Adding and removing must go through the same autostart_name that is_autostart looks up, or the
// check box would show a stale state.
void set_autostart(std::string_view tool, bool on) {
    if (on)
        platform::autostart_add(autostart_name(tool), background_argv(tool));
    else
        platform::autostart_remove(autostart_name(tool));
}

std::string app_command() { return platform::command_line(program_argv()); }

// The flag and the class name stay separate arguments, so for "WorldClock" the list is the
// executable path, "--background", "WorldClock".
std::vector<std::string> background_argv(std::string_view tool) {
    auto argv = program_argv();
    argv.emplace_back("--background");
    argv.emplace_back(tool);
    return argv;
}

std::string background_command(std::string_view tool) {
    return platform::command_line(background_argv(tool));
}

void start_background_now(std::string_view tool) {
    platform::spawn_detached(background_argv(tool));
}

// Callers pass the bare job name; the prefix is added here. app_dir() tries to make the folder
// before the lock is requested.
bool single_instance(std::string_view name) {
    return platform::hold_instance_lock("QRN_" + std::string(name), app_dir());
}

}  // namespace helpers
