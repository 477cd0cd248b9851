#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/instance_lock.h"

namespace platform {

namespace {

// XDG_RUNTIME_DIR belongs to the user alone and lives as long as the
// user's session; the app data folder is per user too.
std::filesystem::path lock_dir(const std::filesystem::path& fallback_dir) {
    std::error_code ec;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/') {
        if (std::filesystem::is_directory(r, ec)) return r;
    }
    return fallback_dir;
}

std::filesystem::path lock_path(std::string_view name, const std::filesystem::path& fallback_dir) {
    return lock_dir(fallback_dir) / (std::string(name) + ".lock");
}

// The process holding the lock, or 0. The holder also has a record lock
// on the file because that one, unlike flock, can be looked at without
// being taken, and tells who holds it.
pid_t holder(std::string_view name, const std::filesystem::path& fallback_dir) {
    int fd = ::open(lock_path(name, fallback_dir).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const int r = ::fcntl(fd, F_GETLK, &fl);
    ::close(fd);
    if (r != 0 || fl.l_type == F_UNLCK) return 0;
    return fl.l_pid;
}

}  // namespace

bool hold_instance_lock(std::string_view name, const std::filesystem::path& fallback_dir) {
    auto path = lock_path(name, fallback_dir);
    // Close-on-exec: a child inheriting the descriptor would hold the lock
    // on after this process ended.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    // flock belongs to this open file: it is released when the process
    // dies, so a lock file left behind by a crash blocks nobody.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd);
        return err != EWOULDBLOCK;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &fl);
    // The descriptor stays open on purpose until the process ends (and is
    // the only one of this file this process opens: closing any other would
    // drop the record lock).
    return true;
}

bool instance_lock_held(std::string_view name, const std::filesystem::path& fallback_dir) {
    return holder(name, fallback_dir) > 0;
}

bool end_instance(std::string_view name, const std::filesystem::path& fallback_dir) {
    const pid_t pid = holder(name, fallback_dir);
    return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

}  // namespace platform
