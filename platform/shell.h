// Desktop shell, privileges, trash and system fonts: the services behind
// the shell helpers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Asks the desktop's file manager to show the items (file:// URIs) selected
// in their folder. Throws std::runtime_error when no file manager answers.
void file_manager_show(const std::vector<std::string>& uris);
// The desktop's default opener for a file, folder or URI, not waited for.
// Throws ProcessError when it cannot be started.
void desktop_open(const std::string& target);

// True when the process has administrator rights.
bool elevated();
// Starts argv with administrator rights after asking the user; true once
// it runs, false when the user declined or it could not start.
bool start_elevated(const std::vector<std::string>& argv);
// The script a visible console runs for a command given by the user: the
// command, an empty line and the closing line, then, with `keep_open`, the
// console stays open for more commands.
std::string console_script(const std::string& cmd, bool keep_open);
// A visible terminal that runs a console_script, as argv ready to be
// started (elevated or not); empty when no terminal is installed.
std::vector<std::string> terminal_running(const std::string& script);

// The argument list that runs one command line through the system's shell.
std::vector<std::string> shell_command(const std::string& command_line);
// The PowerShell program's name ("pwsh" where it is PowerShell 7).
std::string powershell_program();

// Moves a file or folder to the desktop's trash; false when it cannot.
bool move_to_trash(const std::filesystem::path& absolute);

// A font file of the system that has Arabic letters; the bold face when
// asked and one exists.
std::optional<std::filesystem::path> system_arabic_font(bool bold);

}  // namespace platform
