/*
 * Starts other programs with posix_spawn, gathers their output and reaps them. Child::start wires
 * up the pipes; the caller then takes lines with read_line, or everything that is left with
 * collect, which can also enforce a time limit. Both work on one State, whose reaped flag decides
 * whether the pid may still be waited for or signalled. Programs started through spawn_detached
 * have no Child: their streams go to /dev/null and a thread reaps them. The program search at the
 * end follows PATH and also serves the setpriv wrapper.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/linux/fd_linux.h"
#include "platform/linux/spawn_linux.h"
#include "platform/line_buffer.h"
#include "platform/process.h"
#include "text/utf8_path.h"

extern char** environ;

namespace platform {

namespace {

struct Pipe {
    Fd read, write;
};

Pipe make_pipe() {
    int p[2];
    // Close-on-exec on both ends leaves a child just the copies dup2 makes for it. A write end
    // leaked into another child would hold back end-of-file for the reader.
    if (::pipe2(p, O_CLOEXEC) != 0)
        throw ProcessError(std::string("pipe: ") + std::strerror(errno));
    return {Fd(p[0]), Fd(p[1])};
}

// An unnamed file in the temporary folder: it disappears with its last
// descriptor, whatever way the run ends.
Fd make_temp_file() {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return Fd(fd);
    // Filesystems without O_TMPFILE: a named file unlinked at once.
    std::string tmpl = std::string(dir) + "/qrn-err-XXXXXX";
    // mkostemp writes the chosen name over the X's in tmpl, which the unlink then uses.
    fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) throw ProcessError(std::string("temporary file: ") + std::strerror(errno));
    ::unlink(tmpl.c_str());
    return Fd(fd);
}

// posix_spawn's file actions and attributes, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    // The signal sets are merely stored here. They take effect through the SETSIGDEF and
    // SETSIGMASK flags, which whoever fills in the set-up has to pass to posix_spawnattr_setflags.
    SpawnSetup() {
        posix_spawn_file_actions_init(&fa);
        posix_spawnattr_init(&attr);
        // Children start with default signal handling and nothing blocked,
        // whatever this process ignores or masks.
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

pid_t spawn(const std::vector<std::string>& argv, SpawnSetup& s) {
    if (argv.empty() || argv[0].empty()) throw ProcessError("no program to start");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error code instead of setting errno, so the message is built from
    // rc. The pointers in args borrow from argv, which outlives the call.
    int rc = posix_spawnp(&pid, args[0], &s.fa, &s.attr, args.data(), environ);
    if (rc != 0) throw ProcessError("مقدرتش أشغّل " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

// Follows the shell's convention: exit code 3 stays 3, and death by SIGKILL (9) becomes 137.
int decode_status(int st) {
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}

using Clock = std::chrono::steady_clock;

}  // namespace

struct Child::State {
    pid_t pid = -1;
    // Once set, the system may give the pid to another process, so it must not be waited for or
    // signalled again.
    bool reaped = false;
    int status = 0;
    Fd out, err, err_file;
    LineBuffer lines;  // standard output read but not yet returned as a line
    bool out_eof = false;

    // True once the status is final, and repeated calls keep that first result. False comes back
    // just for a non-blocking call while the child still runs.
    bool try_reap(bool block) {
        if (reaped) return true;
        int st = 0;
        for (;;) {
            pid_t r = ::waitpid(pid, &st, block ? 0 : WNOHANG);
            if (r == pid) break;
            if (r == 0) return false;
            if (errno == EINTR) continue;
            // Not our child any more (should not happen); count it as gone.
            reaped = true;
            status = -1;
            return true;
        }
        reaped = true;
        status = decode_status(st);
        return true;
    }
};

Child::Child(std::unique_ptr<State> s) : s_(std::move(s)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;

// A child still running is killed with its group before the blocking wait, which would otherwise
// last as long as the program does. A moved-from Child has no state and does nothing.
Child::~Child() {
    if (!s_ || s_->pid <= 0) return;
    if (!s_->try_reap(false)) {
        kill_group();
        s_->try_reap(true);
    }
}

namespace {

// The program's arguments behind util-linux's setpriv, which sets the
// parent-death signal and then runs it: posix_spawn cannot set that signal
// itself. The program is looked up first, so a missing one is still a
// ProcessError; without setpriv the program is started as it is.
std::vector<std::string> killed_as_orphan(const std::vector<std::string>& argv) {
    const auto setpriv = find_program("setpriv");
    if (!setpriv || argv.empty()) return argv;
    std::string program = argv[0];
    if (program.find('/') == std::string::npos) {
        auto found = find_program(program);
        if (!found) throw ProcessError("مقدرتش أشغّل " + program + ": " + std::strerror(ENOENT));
        program = found->string();
    }
    // For example, {"sort", "-r"} becomes setpriv --pdeathsig KILL -- /usr/bin/sort -r. The "--"
    // keeps setpriv from reading what follows as its own options. It then execs the program in its
    // own process, so the spawned pid is the program's.
    std::vector<std::string> out{setpriv->string(), "--pdeathsig", "KILL", "--", program};
    out.insert(out.end(), argv.begin() + 1, argv.end());
    return out;
}

}  // namespace

// The parent's copies of the pipes' write ends are locals that close on return; if they stayed
// open, reading would never reach end-of-file. With the file sink, err stays empty and collect
// polls standard output alone.
Child Child::start(const std::vector<std::string>& argv, ErrorSink err, Orphan orphan) {
    auto s = std::make_unique<State>();
    Pipe out = make_pipe();
    Pipe err_pipe;
    Fd* err_target = nullptr;
    if (err == ErrorSink::pipe) {
        err_pipe = make_pipe();
        err_target = &err_pipe.write;
    } else {
        s->err_file = make_temp_file();
        err_target = &s->err_file;
    }
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.fa, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&setup.fa, err_target->get(), 2);
    // Its own process group, so a kill reaches what it starts as well.
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setflags(
        &setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    s->pid = spawn(orphan == Orphan::killed ? killed_as_orphan(argv) : argv, setup);
    s->out = std::move(out.read);
    s->err = std::move(err_pipe.read);
    return Child(std::move(s));
}

int Child::pid() const { return s_->pid; }

// Blocks until a line is there or the output ends. Text left over at the end is returned as a last
// line, and after that the result is false.
bool Child::read_line(std::string& line) {
    auto& s = *s_;
    for (;;) {
        if (s.lines.next(line)) return true;
        if (s.out_eof || !s.out) {
            if (s.lines.empty()) return false;
            line = s.lines.take_rest();
            return true;
        }
        char chunk[4096];
        ssize_t n = ::read(s.out.get(), chunk, sizeof chunk);
        if (n > 0) {
            s.lines.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            // A read error other than EINTR counts as the end of the output too.
            s.out_eof = true;
            s.out.reset();
        }
    }
}

Output Child::collect(std::optional<double> timeout_s) {
    auto& s = *s_;
    Output o;
    // Starts with what read_line had read ahead but not returned, so switching from one to the
    // other loses nothing.
    o.out = s.lines.take_rest();
    std::optional<Clock::time_point> deadline;
    if (timeout_s) {
        // Clamp before converting: a huge or non-finite limit means none.
        double secs = *timeout_s;
        // NaN fails both comparisons, so it sets no deadline, and neither does a negative limit. A
        // limit of 1.5 becomes 1500 ms.
        if (secs >= 0 && secs < 1e7)
            deadline =
                Clock::now() + std::chrono::milliseconds(static_cast<long long>(secs * 1000));
    }
    // The value suits poll: -1 waits without limit, 0 means the deadline has passed. The cap of 1
    // << 30 ms, about 12 days, keeps it within an int; with a later deadline the loop just polls
    // again.
    auto remaining_ms = [&]() -> int {
        if (!deadline) return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
        return left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 1 << 30)) : 0;
    };
    // Ends in a throw, so control never comes back to the caller. The kill has to precede the
    // blocking reap, which would otherwise wait for the program to finish by itself.
    auto time_out = [&] {
        kill_group();
        s.try_reap(true);
        throw TimeoutError("البرنامج طوّل أكتر من " +
                           std::to_string(static_cast<long long>(*timeout_s)) + " ثانية ووقفناه");
    };
    if (s.out_eof) s.out.reset();
    // Both pipes are drained together: reading one to its end first could leave the child stuck
    // writing to the other once that is full.
    while (s.out || s.err) {
        pollfd fds[2];
        Fd* owners[2];
        std::string* sinks[2];
        nfds_t n = 0;
        // The three arrays share the index n, raised last in each line. When standard output has
        // closed, standard error takes slot 0.
        if (s.out) fds[n] = {s.out.get(), POLLIN, 0}, owners[n] = &s.out, sinks[n++] = &o.out;
        if (s.err) fds[n] = {s.err.get(), POLLIN, 0}, owners[n] = &s.err, sinks[n++] = &o.err;
        int wait_ms = remaining_ms();
        // Checked before each poll, so a child that keeps writing cannot outrun the deadline.
        if (deadline && wait_ms == 0) time_out();
        int r = ::poll(fds, n, wait_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        for (nfds_t i = 0; i < n; ++i) {
            // A hang-up is read as well: data may still sit in the pipe, and only a read of 0
            // shows that it is drained.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[8192];
            ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0)
                sinks[i]->append(chunk, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                owners[i]->reset();
        }
    }
    s.out_eof = true;
    if (deadline) {
        // A child can close its output and run on. waitpid takes no time limit, hence the short
        // sleeps between tries.
        while (!s.try_reap(false)) {
            if (remaining_ms() == 0) time_out();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        s.try_reap(true);
    }
    o.status = s.status;
    return o;
}

// Reads no output: a child blocked on a full pipe never exits, so drain its output before calling
// this.
int Child::wait() {
    s_->try_reap(true);
    return s_->status;
}

std::string Child::error_file_text() {
    std::string text;
    if (!s_->err_file) return text;
    char chunk[8192];
    off_t at = 0;
    for (;;) {
        // pread leaves the file offset alone. The child's standard error shares that offset, and
        // moving it would change where the child writes next.
        ssize_t n = ::pread(s_->err_file.get(), chunk, sizeof chunk, at);
        if (n > 0) {
            text.append(chunk, static_cast<size_t>(n));
            at += n;
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return text;
}

// A negative pid addresses a whole process group: for child 4321, kill(-4321) also reaches the
// processes it started that stayed in the group made by start.
void Child::kill_group() {
    // Only while the child is unreaped: its pid is then still its group's
    // id and cannot belong to anyone else.
    if (s_ && s_->pid > 0 && !s_->reaped) ::kill(-s_->pid, SIGKILL);
}

Output run(const std::vector<std::string>& argv, std::optional<double> timeout_s) {
    return Child::start(argv).collect(timeout_s);
}

namespace linux_impl {

pid_t spawn_quiet(const std::vector<std::string>& argv) {
    SpawnSetup setup;
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&setup.fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    // A session of its own detaches the program from this one's terminal and process group. The
    // caller has to reap the returned pid.
    posix_spawnattr_setflags(&setup.attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    return spawn(argv, setup);
}

// The thread exists to collect the exit status, without which the ended child would remain a
// zombie. Nothing else may wait for this pid.
void reap_later(pid_t pid) {
    std::thread([pid] {
        int st;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace linux_impl

void spawn_detached(const std::vector<std::string>& argv) {
    linux_impl::reap_later(linux_impl::spawn_quiet(argv));
}

bool is_executable(const std::filesystem::path& p) {
    struct stat st;
    // Directories usually pass the X_OK test as well, so the regular-file check is needed. stat
    // follows symbolic links, so a link to a program counts.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> find_program_in(const std::filesystem::path& dir,
                                                     std::string_view name) {
    auto p = dir / utext::path_from_utf8(name);
    // Made absolute because a PATH entry may be relative, and the result should still hold after a
    // change of working directory.
    if (is_executable(p)) return std::filesystem::absolute(p);
    return std::nullopt;
}

std::optional<std::filesystem::path> find_program(std::string_view name) {
    if (name.empty()) return std::nullopt;
    // A name with a slash is taken as a path and never searched for in PATH, as in a shell.
    if (name.find('/') != std::string_view::npos) {
        const std::filesystem::path p = utext::path_from_utf8(name);
        if (is_executable(p)) return std::filesystem::absolute(p);
        return std::nullopt;
    }
    const char* env = std::getenv("PATH");
    std::string_view path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        auto colon = path.find(':');
        std::string_view dir = path.substr(0, colon);
        // An empty entry means the current directory: "/usr/bin::/bin" searches /usr/bin, then
        // ".", then /bin. The last entry, with no colon after it, is tried before the loop ends.
        if (auto p = find_program_in(utext::path_from_utf8(dir.empty() ? "." : dir), name))
            return p;
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace platform
