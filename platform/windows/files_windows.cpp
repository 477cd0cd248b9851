#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/files.h"
#include "platform/part_name.h"
#include "platform/windows/win_util.h"

namespace platform {

// ---- PartFile ----
//
// The part file is held open without FILE_SHARE_DELETE: while it is, no
// one can delete or rename it, which is the lock remove_stale_parts
// respects, while others may still open it to write. The handle is kept as
// a C runtime descriptor, the form the header holds.

namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A new part file of `target` under a fresh random name, opened with
// `access` and `share`; its name goes to `made`.
win::Handle create_part(const std::filesystem::path& target, std::string_view suffix, DWORD access,
                        DWORD share, std::filesystem::path& made) {
    auto dir = target.parent_path();
    std::string prefix = "." + win::path_utf8(target.filename()) + ".";
    std::random_device rd;
    for (int attempt = 0;; ++attempt) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(rd()));
        auto p = dir / win::path(prefix + hex + std::string(PART_MARK) + std::string(suffix));
        win::Handle h(CreateFileW(p.c_str(), access, share, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h) {
            if (GetLastError() == ERROR_FILE_EXISTS && attempt < 100) continue;
            throw win::last_error("cannot create " + win::path_utf8(p));
        }
        made = p;
        return h;
    }
}

void write_all(HANDLE h, std::string_view bytes, const std::filesystem::path& p) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 30));
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data(), chunk, &wrote, nullptr))
            throw win::last_error("cannot write " + win::path_utf8(p));
        bytes.remove_prefix(wrote);
    }
}

// Renames the file open as `h` over `to` in one step, through the handle,
// so that nobody can take the file between our last write and the rename.
// A reader that holds `to` open without delete sharing (the C runtime's
// way), or another writer between its own rename and closing its handle,
// blocks the rename for that moment: a short wait rides it out instead of
// failing a save that is otherwise sound.
void rename_by_handle(HANDLE h, const std::filesystem::path& to) {
    const std::wstring name = std::filesystem::absolute(to).wstring();
    std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), name.size() * sizeof(wchar_t));
    for (int attempt = 0;; ++attempt) {
        if (SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buf.size())))
            break;
        const DWORD err = GetLastError();
        if ((err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION) || attempt >= 40)
            throw win::last_error("cannot replace " + win::path_utf8(to));
        Sleep(25);
    }
}

}  // namespace

void replace_file(const std::filesystem::path& path, std::string_view bytes) {
    remove_stale_parts(path);
    // Not a PartFile: nobody else writes this part, so it is held with
    // delete access from the start and renamed through its own handle;
    // remove_stale_parts elsewhere can never take it, not even between the
    // last write and the rename. The app data folder is the user's own, so
    // the file's rights come from it.
    std::filesystem::path part;
    win::Handle h = create_part(path, "", GENERIC_WRITE | DELETE, FILE_SHARE_READ, part);
    try {
        write_all(h.get(), bytes, part);
        if (!FlushFileBuffers(h.get()))
            throw win::last_error("cannot flush " + win::path_utf8(part));
        rename_by_handle(h.get(), path);
        // At once: our handle, without delete sharing, now blocks the next
        // writer's rename over the file.
        h.reset();
    } catch (...) {
        FILE_DISPOSITION_INFO gone{TRUE};
        if (!SetFileInformationByHandle(h.get(), FileDispositionInfo, &gone, sizeof gone))
            DeleteFileW(part.c_str());
        throw;
    }
}

// Both kinds of access are the same here: the part's rights come from its
// folder, as the target's did.
PartFile::PartFile(const std::filesystem::path& target, std::string_view suffix, Access)
    : target_(target) {
    win::Handle h = create_part(target, suffix, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, path_);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.get()), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        h.reset();
        DeleteFileW(path_.c_str());
        throw std::system_error(std::make_error_code(std::errc::too_many_files_open),
                                "cannot create " + win::path_utf8(path_));
    }
    h.release();
    fd_ = fd;
}

PartFile::~PartFile() {
    if (fd_ >= 0) _close(fd_);
    if (!path_.empty()) DeleteFileW(path_.c_str());
}

void PartFile::write(std::string_view bytes) {
    if (path_.empty() || fd_ < 0)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "already committed " + win::path_utf8(target_));
    write_all(handle_of(fd_), bytes, path_);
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
