// Processes a test starts for itself (a display, a server, the program
// under test) end with the test process however that ends: a failed
// assertion, a sanitizer's abort, a crash or the kill of a time limit,
// none of which runs the destructors that would stop them. The kernel
// sends them a signal when the thread that started them ends; util-linux's
// setpriv sets that signal before the program runs (posix_spawn cannot).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>

#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

// posix_spawnp of `argv` (argv[0] looked up in PATH when it holds no "/")
// with `signal` ("TERM", "KILL") sent to it when the calling thread ends.
// The pid, or -1 when it could not be started.
inline pid_t spawn_tied(const std::vector<std::string>& argv,
                        const posix_spawn_file_actions_t* fa = nullptr, char* const* envp = environ,
                        const char* signal = "TERM") {
    std::vector<std::string> args{"setpriv", "--pdeathsig", signal, "--"};
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "setpriv", fa, nullptr, raw.data(), envp) != 0) return -1;
    return pid;
}

// For a child made with fork(): the same, set in the child before it runs
// anything. False when the parent has already gone (the child should end).
inline bool tie_to_parent(pid_t parent, int signal = SIGTERM) {
    return prctl(PR_SET_PDEATHSIG, signal) == 0 && getppid() == parent;
}

}  // namespace testing_support
