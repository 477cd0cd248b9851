#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <random>

#include "platform/files.h"
#include "platform/part_name.h"
#include "platform/windows/win_util.h"

namespace platform {

void replace_file(const std::filesystem::path& path, const std::filesystem::path& tmp,
                  std::string_view bytes) {
    {
        // Write-through and a flush: the bytes are on the disk before the
        // rename makes them the file.
        win::Handle f(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
        if (!f) throw win::last_error("cannot write " + win::path_utf8(tmp));
        size_t done = 0;
        while (done < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 30));
            DWORD wrote = 0;
            if (!WriteFile(f.get(), bytes.data() + done, chunk, &wrote, nullptr))
                throw win::last_error("cannot write " + win::path_utf8(tmp));
            done += wrote;
        }
        if (!FlushFileBuffers(f.get()))
            throw win::last_error("cannot flush " + win::path_utf8(tmp));
    }
    // One step, also when `path` exists; write-through so the new name is
    // on the disk when this returns. The app data folder is the user's own,
    // so the file's rights come from it.
    if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw win::last_error("cannot replace " + win::path_utf8(path));
}

// ---- PartFile ----
//
// The part file is held open without FILE_SHARE_DELETE: while it is, no
// one can delete or rename it, which is the lock remove_stale_parts
// respects, while others may still open it to write. The handle is kept as
// a C runtime descriptor, the form the header holds.

namespace {


HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

PartFile::PartFile(const std::filesystem::path& target, std::string_view suffix) : target_(target) {
    auto dir = target.parent_path();
    std::string prefix = "." + win::path_utf8(target.filename()) + ".";
    std::random_device rd;
    for (int attempt = 0;; ++attempt) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(rd()));
        auto p = dir / win::path(prefix + hex + std::string(PART_MARK) + std::string(suffix));
        HANDLE h =
            CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS && attempt < 100) continue;
            throw win::last_error("cannot create " + win::path_utf8(p));
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            DeleteFileW(p.c_str());
            throw std::system_error(std::make_error_code(std::errc::too_many_files_open),
                                    "cannot create " + win::path_utf8(p));
        }
        path_ = p;
        fd_ = fd;
        return;
    }
}

PartFile::~PartFile() {
    if (fd_ >= 0) _close(fd_);
    if (!path_.empty()) DeleteFileW(path_.c_str());
}

void PartFile::commit() { commit(target_); }

void PartFile::commit(const std::filesystem::path& to) {
    if (path_.empty())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "already committed " + win::path_utf8(to));
    if (fd_ >= 0) {
        if (!FlushFileBuffers(handle_of(fd_)))
            throw win::last_error("cannot flush " + win::path_utf8(path_));
        // The rename needs the file free of our handle without delete
        // sharing; what was written is on the disk already.
        _close(fd_);
        fd_ = -1;
    }
    if (!MoveFileExW(path_.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw win::last_error("cannot replace " + win::path_utf8(to));
    path_.clear();
}

void remove_stale_parts(const std::filesystem::path& target) {
    auto dir = target.parent_path();
    std::string prefix = "." + win::path_utf8(target.filename()) + ".";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
        if (!is_part_name(win::path_utf8(e.path().filename()), prefix)) continue;
        if (!e.is_regular_file(ec)) continue;
        // Refused while a writer holds it open: only a left-over goes.
        DeleteFileW(e.path().c_str());
    }
}

}  // namespace platform
