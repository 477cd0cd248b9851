// The audio extractor's qualities, the file type a copied sound goes
// into, and its FFmpeg arguments.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tools_video.h"

namespace tools_video::audio_extract {

inline constexpr std::string_view SUFFIX = "صوت";

// The sound as it is in the video, copied without re-encoding.
inline constexpr std::string_view ORIGINAL = "زي الأصل";
// Qualities in display order: MP3 bit rates, passed to FFmpeg as they
// are, then ORIGINAL.
inline constexpr std::array<std::string_view, 4> QUALITIES = {"192k", "128k", "320k", ORIGINAL};
// The MP3 bit rate for a sound that no file of its own can hold: the
// highest of QUALITIES.
std::string_view highest_rate();

// The codecs a copy keeps as they are, with the file type that holds each.
struct CopyInto {
    std::string_view codec;  // FFmpeg's name of the codec
    std::string_view ext;
};
inline constexpr std::array<CopyInto, 5> COPY_INTO = {{
    {"aac", ".m4a"},
    {"mp3", ".mp3"},
    {"opus", ".opus"},
    {"vorbis", ".ogg"},
    {"flac", ".flac"},
}};
// The file type for a copy of `codec`; none when it is re-encoded.
std::optional<std::string_view> copy_extension(std::string_view codec);

// The last line of the result when a sound of `codec` was re-encoded
// instead of copied.
std::string re_encoded_note(std::string_view codec);

// The sound of `src` as an MP3 at `bit_rate`; never refuses.
FfmpegJob args(const std::string& src, std::string_view bit_rate);
// The same into `output`.
std::vector<std::string> mp3_args(const std::string& src, const std::string& output,
                                  std::string_view bit_rate);
// The first sound stream of `src` copied untouched into `output`.
std::vector<std::string> copy_args(const std::string& src, const std::string& output);

// ---- the run (worker thread) ----

// Looks at the source's sound, then writes it as `quality` (an entry of
// QUALITIES) asks, measuring progress against `total` seconds. Throws
// FfmpegError with Problem::no_audio_stream for a video without sound.
Converted extract(const std::string& src, std::string_view quality, double total, ConvertRun& run);

}  // namespace tools_video::audio_extract
