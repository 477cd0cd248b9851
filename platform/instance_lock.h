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

}  // namespace platform
