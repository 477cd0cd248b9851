#include <fcntl.h>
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

}  // namespace

bool hold_instance_lock(std::string_view name, const std::filesystem::path& fallback_dir) {
    auto path = lock_dir(fallback_dir) / (std::string(name) + ".lock");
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
    // The descriptor stays open on purpose until the process ends.
    return true;
}

}  // namespace platform
