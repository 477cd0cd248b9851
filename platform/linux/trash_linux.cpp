// The freedesktop.org trash: the item goes to "files/" of a trash folder
// and a "<name>.trashinfo" record beside it in "info/" tells where it came
// from, so file managers can put it back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/shell.h"
#include "platform/uri.h"
#include "text/utf8_path.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

fs::path data_home() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return x;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local/share";
}

// The device of a path, or of its nearest existing folder above it.
dev_t device_of(fs::path p) {
    struct stat st;
    while (::stat(p.c_str(), &st) != 0) {
        if (p == p.parent_path()) return 0;
        p = p.parent_path();
    }
    return st.st_dev;
}

// The top folder of the file system holding `p`.
fs::path mount_top(fs::path p, dev_t dev) {
    while (p != p.parent_path() && device_of(p.parent_path()) == dev) p = p.parent_path();
    return p;
}

bool make_private_dir(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec) return false;
    ::chmod(p.c_str(), 0700);
    return fs::is_directory(p, ec);
}

std::string now_local() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// "name", "name.2", "name.3", ... keeping the extension last.
std::string candidate_name(const fs::path& name, int n) {
    if (n == 1) return utext::utf8_of(name);
    return utext::utf8_of(name.stem()) + "." + std::to_string(n) + utext::utf8_of(name.extension());
}

// Reserves a free name by creating its record, as the trash rules ask, so
// two deletions at once never pick the same name.
std::optional<std::string> reserve(const fs::path& trash, const fs::path& name,
                                   const std::string& record) {
    for (int n = 1; n < 10000; ++n) {
        std::string cand = candidate_name(name, n);
        fs::path info = trash / "info" / utext::path_from_utf8(cand + ".trashinfo");
        std::error_code ec;
        if (fs::exists(fs::symlink_status(trash / "files" / utext::path_from_utf8(cand), ec)))
            continue;
        int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        bool ok = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        ok = (::close(fd) == 0) && ok;
        if (!ok) {
            ::unlink(info.c_str());
            return std::nullopt;
        }
        return cand;
    }
    return std::nullopt;
}

}  // namespace

bool move_to_trash(const fs::path& absolute) {
    struct stat st;
    if (::lstat(absolute.c_str(), &st) != 0) return false;
    fs::path name = absolute.filename();
    if (name.empty() || name == "." || name == "..") return false;

    // The home trash when the item is on the same file system (a rename is
    // then a move); otherwise the per-user trash at the top of its own file
    // system, which needs no copying either.
    fs::path home_trash = data_home() / "Trash";
    fs::path trash = home_trash;
    if (device_of(data_home()) != st.st_dev) {
        trash =
            mount_top(absolute.parent_path(), st.st_dev) / (".Trash-" + std::to_string(::getuid()));
    }
    if (!make_private_dir(trash / "files") || !make_private_dir(trash / "info")) return false;

    std::string record = "[Trash Info]\nPath=" + percent_encode_path(utext::utf8_of(absolute)) +
                         "\nDeletionDate=" + now_local() + "\n";
    auto cand = reserve(trash, name, record);
    if (!cand) return false;
    fs::path info = trash / "info" / (*cand + ".trashinfo");
    if (::rename(absolute.c_str(), (trash / "files" / utext::path_from_utf8(*cand)).c_str()) != 0) {
        ::unlink(info.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
