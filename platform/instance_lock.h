// A named lock that lets one process of the current user run a job.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Takes the current user's lock called `name` and holds it for the rest of
// the process's life; the system frees it when the process ends, however it
// ends. False when another process (or an earlier call in this one) holds
// it; true otherwise, also when the lock cannot be made at all, so that a
// broken lock never stops the job. Where the platform keeps such locks as
// files and the user has no runtime folder, they go to `fallback_dir`.
bool hold_instance_lock(std::string_view name, const std::filesystem::path& fallback_dir);

// True when a process of the current user holds the lock `name` now (a
// copy of the job runs); the lock is only looked at, never taken.
bool instance_lock_held(std::string_view name, const std::filesystem::path& fallback_dir);

// Asks the process holding the lock `name` to end: the request reaches it
// the way the system's own end requests do (platform/end_request.h), so it
// ends as cleanly as when its window is closed. False when no process
// holds the lock or it cannot be asked.
bool end_instance(std::string_view name, const std::filesystem::path& fallback_dir);

}  // namespace platform
