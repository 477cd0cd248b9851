// The video tools module: the video tools, on the FFmpeg layer of
// tools/ffmpeg.h.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/helpers.h"
#include "tools/ffmpeg.h"

namespace tools_video {

inline constexpr std::string_view CAT = "السوشيال ميديا";

// The open-file dialog's filter list of the video tools.
inline const helpers::FileTypes VIDEO_TYPES = {
    {"فيديو", "*.mp4 *.mov *.mkv *.avi *.wmv *.webm *.m4v *.3gp"},
    {"كل الملفات", "*.*"},
};

}  // namespace tools_video
