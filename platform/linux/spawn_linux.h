// Shared by the Linux backends that start programs we do not talk to.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::linux_impl {

// Starts argv (looked up in PATH) in a new session with its standard
// streams on the null device. Throws ProcessError.
pid_t spawn_quiet(const std::vector<std::string>& argv);
// Reaps the child whenever it ends, from a thread of its own, so it never
// lingers as a zombie; if we end first it simply lives on.
void reap_later(pid_t pid);

}  // namespace platform::linux_impl
