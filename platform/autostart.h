// Programs the system starts for the current user when the user signs in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when an entry called `name` exists, whatever it starts; false on
// any failure.
bool autostart_exists(std::string_view name);

// Makes or replaces the entry `name` so that it runs `argv` (a full program
// path, then its arguments) at sign-in. Throws std::system_error when the
// entry cannot be written.
void autostart_add(std::string_view name, const std::vector<std::string>& argv);

// Removes the entry `name`; a missing entry or a failure is ignored.
void autostart_remove(std::string_view name);

// `argv` as one command line in the form the entries hold, each argument
// quoted where it needs to be (the program path always). Throws
// std::system_error for a program path the form cannot hold.
std::string command_line(const std::vector<std::string>& argv);

}  // namespace platform
