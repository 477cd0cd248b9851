// A program of the build folder started by a test as a real child process;
// killed when the test lets go of it before it ended, or when the test
// process ends first.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tied_spawn.h"

namespace testing_support {

class Program {
  public:
    // `name` is a program in the build folder; `args` follow it. `env`, when
    // given, is its whole environment instead of this process's.
    explicit Program(const std::string& name, std::vector<std::string> args = {},
                     std::vector<std::string> env = {}) {
        args.insert(args.begin(), std::string(QRN_BUILD_DIR) + "/" + name);
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        pid_ = spawn_tied(args, nullptr, env.empty() ? environ : envp.data(), "KILL");
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The exit status once the program ended within `limit`.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!status_ && std::chrono::steady_clock::now() < end) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_)
                status_ = st;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!status_) return std::nullopt;
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace testing_support
