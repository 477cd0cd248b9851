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

}  // namespace platform
