// Writing speech to a sound file: WAV straight from the engine, MP3 through
// an intermediate WAV that FFmpeg converts. No widgets here.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/speech.h"

namespace tools_daily2::speech_file {

inline constexpr std::string_view SAVED = "✔ اتحفظ: ";

// True when the path ends with ".mp3" in any letter case.
bool is_mp3(std::string_view chosen);

// Where the engine writes the WAV for an MP3: the chosen path with its last
// four characters replaced by ".wav", or, when a file of that name exists,
// "<name> (2).wav", "<name> (3).wav", ... beside it: a file of the user's
// is never overwritten or deleted.
std::filesystem::path intermediate_wav(std::string_view chosen);

// FFmpeg's arguments for turning `wav` into `mp3`, after the fixed leading
// ones of tools_video::run_ffmpeg ("-y", "-nostdin", "-loglevel" "error", ...).
std::vector<std::string> mp3_args(const std::filesystem::path& wav,
                                  const std::filesystem::path& mp3);

// Converts with FFmpeg through tools_video::run_ffmpeg, waiting as long as
// it takes; `total` (the WAV's length in seconds, 0 when unknown) makes
// `progress` see percentages. Throws tools_video::FfmpegError (FFmpeg's
// last error line, or "ffmpeg failed") or platform::ProcessError.
void convert_to_mp3(const std::filesystem::path& wav, const std::filesystem::path& mp3,
                    double total = 0, const std::function<void(double)>& progress = {});

// Writes `text` as speech to `chosen` with the engine's current voice and
// rate: WAV data for any name not ending in ".mp3", else an MP3 whose
// intermediate WAV is deleted once the conversion succeeded (and left on
// disk when it did not). Throws on any failure.
void write(platform::SpeechEngine& engine, const std::string& text, const std::string& chosen);

}  // namespace tools_daily2::speech_file
