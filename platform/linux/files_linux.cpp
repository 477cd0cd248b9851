#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/linux/fd_linux.h"
#include "platform/files.h"

namespace platform {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& p, int err) {
    throw std::system_error(err, std::generic_category(), what + " " + p.string());
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& p) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", p, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

int fsync_retry(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

void replace_file(const std::filesystem::path& path, const std::filesystem::path& tmp,
                  std::string_view bytes) {
    {
        // Owner only: these are one user's settings and records (a
        // clipboard history among them), no one else's to read. A file
        // left over from an earlier try goes first, with its mode.
        ::unlink(tmp.c_str());
        Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.get() < 0) fail("cannot create", tmp, errno);
        write_all(fd.get(), bytes, tmp);
        if (int err = fsync_retry(fd.get())) fail("cannot flush", tmp, err);
        if (int err = fd.close()) fail("cannot close", tmp, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) fail("cannot replace", path, errno);
    // The rename itself lives in the folder; flush it too so that the new
    // name survives a power loss. Some file systems refuse fsync on a
    // folder: the file is already in place then, so that is no failure.
    auto dir = path.parent_path();
    Fd dfd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dfd.get() >= 0) (void)fsync_retry(dfd.get());
}

}  // namespace platform
