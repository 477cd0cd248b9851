#include <windows.h>

#include "platform/files.h"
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

}  // namespace platform
