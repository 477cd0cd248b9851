// Files that other processes may read while we write them.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Replaces the content of `path` whole with `bytes`: they go to `tmp` (an
// earlier file there is overwritten), are flushed to the disk, and `tmp` is
// then renamed over `path` in one step. A reader sees the old or the new
// content, never a part, even when this process or the machine dies midway.
// Throws std::system_error; `path` then keeps its old content and `tmp` may
// be left behind. `tmp` must lie in the same folder as `path`. The new file
// is readable by its owner only.
void replace_file(const std::filesystem::path& path, const std::filesystem::path& tmp,
                  std::string_view bytes);

// A new version of `target` being written beside it: a fresh, empty file
// in the target's folder, named ".<target's name>.<random>.part" followed
// by `suffix` (so a program that goes by the ending still recognises the
// kind of file). It stays locked while this object lives, so that
// remove_stale_parts never takes a file that is still being written; it is
// removed when this object goes without `commit`. Others (a speech engine,
// a child process) may write it by its path meanwhile.
class PartFile {
  public:
    // Throws std::system_error when the folder takes no new file.
    explicit PartFile(const std::filesystem::path& target, std::string_view suffix = "");
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile();

    const std::filesystem::path& path() const { return path_; }
    // Flushes the file's content to the disk and renames it over `to` (by
    // default the target) in one step, as replace_file does: `to` holds its
    // old content or the whole new one, never a part. Throws
    // std::system_error; `to` is then untouched and the file stays a part.
    void commit();
    void commit(const std::filesystem::path& to);

  private:
    std::filesystem::path target_, path_;
    int fd_ = -1;  // holds the lock
};

// Removes the part files of `target` that nobody is writing any more (left
// by a process that was killed midway). Errors are ignored.
void remove_stale_parts(const std::filesystem::path& target);

}  // namespace platform
