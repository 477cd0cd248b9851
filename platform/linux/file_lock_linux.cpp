#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/file_lock.h"
#include "text/utf8_path.h"

namespace platform {

FileLock::FileLock(const std::filesystem::path& path, int wait_ms) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot open " + utext::utf8_of(path));
    // flock belongs to the open file, not the process: two locks taken in
    // one process through two opens exclude each other as well.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            throw std::system_error(err, std::generic_category(),
                                    "cannot lock " + utext::utf8_of(path));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    handle_ = fd;
}

FileLock::~FileLock() {
    // Closing the last descriptor of the open file releases the lock.
    ::close(static_cast<int>(handle_));
}

}  // namespace platform
