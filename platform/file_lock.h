// An advisory lock that processes of one user take around a
// read-change-write of a shared data file, so that two writers never work
// from the same old content.
#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

// Holds an exclusive lock on the file `path` (made when missing) from
// construction until destruction, waiting for another holder to let go.
// The system frees it when the holding process ends, however it ends.
// Throws std::system_error when the file cannot be opened or the lock is
// still held by another process after `wait_ms`. Locks only processes that
// take the same lock; plain readers are not kept out.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& path, int wait_ms = 5000);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    std::intptr_t handle_;
};

}  // namespace platform
