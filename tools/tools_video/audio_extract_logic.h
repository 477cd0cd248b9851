// The audio extractor's bit rates and FFmpeg arguments.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "tools/tools_video.h"

namespace tools_video::audio_extract {

inline constexpr std::string_view DESCRIPTION =
    "طلّع الصوت من أي فيديو عندك كملف MP3 (درس، بودكاست، مقطع).";
inline constexpr std::string_view SUFFIX = "صوت";

// MP3 bit rates in display order, passed to FFmpeg as they are.
inline constexpr std::array<std::string_view, 3> QUALITIES = {"192k", "128k", "320k"};

// The sound of `src` as an MP3 at `bit_rate`; never refuses.
FfmpegJob args(const std::string& src, std::string_view bit_rate);

}  // namespace tools_video::audio_extract
