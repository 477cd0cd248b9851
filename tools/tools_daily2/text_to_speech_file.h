// Writing speech to a sound file: WAV straight from the engine, MP3 through
// an intermediate WAV that FFmpeg converts. No widgets here; runs on a
// worker.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/helpers/run_bg.h"
#include "platform/speech.h"
#include "tools/tools_daily2/text_to_speech_subtitles.h"

namespace tools_daily2::speech_file {

inline constexpr std::string_view SAVED = "✔ اتحفظ: ";
// After SAVED and the sound file's path when subtitles were written too.
inline constexpr std::string_view SUBTITLES_SAVED = " والترجمة في: ";

// The save was cancelled; nothing was written at the target.
class Cancelled : public std::runtime_error {
  public:
    Cancelled() : std::runtime_error("cancelled") {}
};

// Asks the engine to stop, ignoring a failure to (used by every cancel).
void stop_quietly(platform::SpeechEngine& e);

// True when the path ends with ".mp3" in any letter case.
bool is_mp3(std::string_view chosen);

// Why `chosen` cannot take a saved file: it exists and is not a regular
// file (a folder, a pipe, a device), which a save would hang on or fail
// at. Nothing for a regular file or a free name.
std::optional<std::string> unusable_target(const std::filesystem::path& chosen);

// Where a failed MP3 conversion leaves its WAV: the chosen path with its
// last four characters replaced by ".wav", or, when a file of that name
// exists, "<name> (2).wav", "<name> (3).wav", ... beside it: a file of the
// user's is never overwritten or deleted.
std::filesystem::path intermediate_wav(std::string_view chosen);

// FFmpeg's arguments after the FFmpeg layer's fixed ones for turning `wav`
// into `mp3`.
std::vector<std::string> mp3_args(const std::filesystem::path& wav,
                                  const std::filesystem::path& mp3);

// How long the WAV file the engine wrote plays, from its header; 0 when
// it cannot be read.
double wav_seconds(const std::filesystem::path& wav);

// Subtitles to write beside the sound: the text as the user wrote it, and
// where the engine's offsets fall in it.
struct SubtitleRequest {
    std::string original;
    subtitles::OffsetMap to_original;  // empty: the engine was given `original`
};

// The subtitle file of a sound saved at `chosen`: the same name with
// ".srt" for its extension, or with ".srt" added to a name that already
// ends so, so the two never share a file.
std::filesystem::path subtitle_path(std::string_view chosen);

// The status line after a save: SAVED and the path, and where the
// subtitles went when they were written; the paths read left to right.
std::string saved_text(std::string_view chosen, bool with_subtitles);

// The two steps of a save, as the page's status line tells them.
enum class Step { speech, conversion };

// Writes `text` as speech with the engine's current voice and rate: WAV
// data for any name not ending in ".mp3", else an MP3 made by FFmpeg. The
// new file goes to a part file beside `chosen` and replaces it only once
// complete and on the disk, so `chosen` holds its old content until then,
// whatever happens. `control` receives the percentage of the current step
// (`step` tells which) and its cancel stops the engine and FFmpeg: then
// Cancelled is thrown and no part file is left. When FFmpeg fails, its
// WAV stays at intermediate_wav(chosen). Throws on any failure
// (platform::WavTooLong when the speech would pass the WAV format's size).
// With a subtitle `request`, and an engine that reports the words it writes, an SRT
// file goes to subtitle_path(chosen) the same way, replaced together with
// the sound and never left behind without it.
void write(platform::SpeechEngine& engine, const std::string& text, const std::string& chosen,
           helpers::BgControl& control, std::atomic<Step>& step,
           const std::optional<SubtitleRequest>& request = std::nullopt);

}  // namespace tools_daily2::speech_file
