// Files that other processes may read while we write them.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Replaces the content of `path` whole with `bytes`: they go to a part
// file of this writer's own beside `path` (see PartFile), are flushed to
// the disk, and the part is then renamed over `path` in one step. A reader
// sees the old or the new content, never a part, even when this process or
// the machine dies midway, and writers saving the same file at the same
// moment never meet in one temporary: the last rename wins, whole. Parts
// that killed writers left of `path` are removed first.
// Throws std::system_error naming the cause; `path` then keeps its old
// content and nothing of this writer is left. The new file is readable by
// its owner only.
void replace_file(const std::filesystem::path& path, std::string_view bytes);

// A new version of `target` being written beside it: a fresh, empty file
// in the target's folder, named ".<target's name>.<random>.part" followed
// by `suffix` (so a program that goes by the ending still recognises the
// kind of file). It stays locked while this object lives, so that
// remove_stale_parts never takes a file that is still being written; it is
// removed when this object goes without `commit`. Others (a speech engine,
// a child process) may write it by its path meanwhile.
class PartFile {
  public:
    // Who may read the new version: whoever may read the target it
    // replaces (the target's permissions; the usual ones when it is new),
    // or its owner only, from the moment the part exists.
    enum class Access { LikeTarget, OwnerOnly };

    // Throws std::system_error when the folder takes no new file.
    explicit PartFile(const std::filesystem::path& target, std::string_view suffix = "",
                      Access access = Access::LikeTarget);
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile();

    const std::filesystem::path& path() const { return path_; }
    // Appends `bytes` to the file through this object's own handle.
    // Throws std::system_error (a full disk, say).
    void write(std::string_view bytes);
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
