// Records what this test process plays: a null sink of its own on the
// test sound server becomes the process's default sink (PULSE_SINK, also
// inherited by programs it starts), and parec reads that sink's monitor
// in 20 ms blocks, each stamped with the time it arrived. Tests running at
// the same time each hear only themselves. The monitor delivers sound only
// while something plays, so the stamps, not the sample count, say when
// sound was heard.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tied_spawn.h"

namespace testing_support {

class SinkRecorder {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int RATE = 22050;
    static constexpr int BLOCK = RATE / 50;  // samples in 20 ms
    static constexpr int LOUD = 500;         // peak above which a block is sound

    SinkRecorder() : sink_("rec_" + std::to_string(getpid())) {
        module_ = run_text("pactl load-module module-null-sink sink_name=" + sink_);
        if (module_.empty()) std::abort();
        setenv("PULSE_SINK", sink_.c_str(), 1);
        std::string device = "--device=" + sink_ + ".monitor";
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            if (!tie_to_parent(parent)) _exit(127);
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execlp("parec", "parec", device.c_str(), "--format=s16le", "--rate=22050",
                   "--channels=1", "--raw", "--latency-msec=20", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
        reader_ = std::thread([this] { read_loop(); });
        // parec needs a moment to connect before it hears anything.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ~SinkRecorder() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        reader_.join();
        close(fd_);
        unsetenv("PULSE_SINK");
        run_text("pactl unload-module " + module_);
    }
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // Seconds of sound heard (at or after `since`).
    double loud_seconds(Clock::time_point since = {}) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& b : blocks_) n += (b.loud && b.at >= since) ? 1 : 0;
        return n * 0.02;
    }
    std::optional<Clock::time_point> first_loud() const {
        std::lock_guard lock(mutex_);
        for (const auto& b : blocks_)
            if (b.loud) return b.at;
        return std::nullopt;
    }
    std::optional<Clock::time_point> last_loud() const {
        std::lock_guard lock(mutex_);
        for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
            if (it->loud) return it->at;
        return std::nullopt;
    }

  private:
    struct Block {
        Clock::time_point at;
        bool loud;
    };

    // The first line a shell command prints.
    static std::string run_text(const std::string& cmd) {
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[128];
            if (fgets(buf, sizeof buf, p)) out = buf;
            pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

    void read_loop() {
        std::vector<unsigned char> buf(BLOCK * 2);
        std::size_t have = 0;
        for (;;) {
            ssize_t got = read(fd_, buf.data() + have, buf.size() - have);
            if (got <= 0) return;
            have += static_cast<std::size_t>(got);
            if (have < buf.size()) continue;
            int peak = 0;
            for (std::size_t i = 0; i + 1 < buf.size(); i += 2) {
                int v = static_cast<short>(buf[i] | (buf[i + 1] << 8));
                peak = std::max(peak, std::abs(v));
            }
            std::lock_guard lock(mutex_);
            blocks_.push_back({Clock::now(), peak > LOUD});
            have = 0;
        }
    }

    std::string sink_;
    std::string module_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<Block> blocks_;
};

}  // namespace testing_support
