#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/linux/fd_linux.h"
#include "platform/part_name.h"
#include "text/utf8_path.h"

namespace platform {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& p, int err) {
    throw std::system_error(err, std::generic_category(), what + " " + utext::utf8_of(p));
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

// Renames the flushed file `from` over `to` and flushes the folder, so that
// the new name survives a power loss too. Some file systems refuse fsync on
// a folder: the file is already in place then, so that is no failure.
void rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot replace", to, errno);
    auto dir = to.parent_path();
    Fd dfd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dfd.get() >= 0) (void)fsync_retry(dfd.get());
}

// ".<target's name>.", the start of every part file's name of `target`.
std::string part_prefix(const std::filesystem::path& target) {
    std::string prefix = ".";
    prefix += utext::utf8_of(target.filename());
    prefix += '.';
    return prefix;
}

}  // namespace

void replace_file(const std::filesystem::path& path, std::string_view bytes) {
    // One directory scan; without it every writer killed midway would
    // leave a part of its own behind for good.
    remove_stale_parts(path);
    // Owner only: these are one user's settings and records (a clipboard
    // history among them), no one else's to read.
    PartFile part(path, "", PartFile::Access::OwnerOnly);
    part.write(bytes);
    part.commit();
}

// ---- PartFile ----

PartFile::PartFile(const std::filesystem::path& target, std::string_view suffix, Access access)
    : target_(target) {
    auto dir = target.parent_path();
    const std::string prefix = part_prefix(target);
    std::random_device rd;
    for (int attempt = 0;; ++attempt) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(rd()));
        auto p = dir / (prefix + hex + std::string(PART_MARK) + std::string(suffix));
        // Created with the narrower mode at once: a reader let in before a
        // chmod would keep its handle.
        Fd fd(::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                     access == Access::OwnerOnly ? 0600 : 0666));
        if (fd.get() < 0) {
            if (errno == EEXIST && attempt < 100) continue;
            fail("cannot create", p, errno);
        }
        // Locked at once; a cleaner that slipped in between open and lock
        // has unlinked the name, which the inode check below notices.
        struct stat mine {
        }, named{};
        if (::flock(fd.get(), LOCK_EX) != 0) fail("cannot lock", p, errno);
        if (::fstat(fd.get(), &mine) != 0 || ::stat(p.c_str(), &named) != 0 ||
            mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
            if (attempt < 100) continue;
            fail("cannot create", p, EEXIST);
        }
        // The new version keeps the permissions of the one it replaces.
        struct stat old {};
        if (access == Access::LikeTarget && ::stat(target.c_str(), &old) == 0 &&
            S_ISREG(old.st_mode))
            (void)::fchmod(fd.get(), old.st_mode & 07777);
        path_ = p;
        fd_ = fd.release();
        return;
    }
}

PartFile::~PartFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

void PartFile::write(std::string_view bytes) {
    if (path_.empty()) fail("already committed", target_, EINVAL);
    write_all(fd_, bytes, path_);
}

void PartFile::commit() { commit(target_); }

void PartFile::commit(const std::filesystem::path& to) {
    if (path_.empty()) fail("already committed", to, EINVAL);
    if (int err = fsync_retry(fd_)) fail("cannot flush", path_, err);
    rename_durably(path_, to);
    path_.clear();
}

void remove_stale_parts(const std::filesystem::path& target) {
    auto dir = target.parent_path();
    const std::string prefix = part_prefix(target);
    // Plain readdir and names looked at in place: this runs at every
    // durable save, and the folder may hold thousands of other files.
    Fd dfd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dfd.get() < 0) return;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::fdopendir(dfd.get()), ::closedir);
    if (!d) return;
    const int at = dfd.release();  // the stream owns it now
    while (const dirent* e = ::readdir(d.get())) {
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
        if (!is_part_name(e->d_name, prefix)) continue;
        Fd fd(::openat(at, e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A writer holds the lock for as long as it lives.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        ::unlinkat(at, e->d_name, 0);
    }
}

}  // namespace platform
