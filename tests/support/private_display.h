// An X server of a test's own, for tests that must not share the display
// with tests running at the same time (top-level windows found by title,
// the clipboard).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/tied_spawn.h"

namespace testing_support {

// Starts Xvfb on a free display; DISPLAY points at it while this lives.
// Make it before Tk starts. The server ends with this object, or with the
// test process when that ends without running destructors.
class PrivateDisplay {
  public:
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_ = spawn_tied(
            {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, &fa);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (const char* d = getenv("DISPLAY")) old_ = d;
        if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
        ok_ = !number.empty();
    }
    ~PrivateDisplay() {
        if (old_) setenv("DISPLAY", old_->c_str(), 1);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return ok_; }

  private:
    pid_t pid_ = -1;
    bool ok_ = false;
    std::optional<std::string> old_;
};

}  // namespace testing_support
