// The FFmpeg layer: every audio and video conversion of every tool module
// starts FFmpeg through here (the video tools and the reader's MP3 save).
// It sits below both modules, in a namespace of its own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_stop.h"
#include "platform/problem.h"

namespace platform {
class Child;
}

namespace ffmpeg {

// The environment variable that names the FFmpeg executable to use.
inline constexpr const char* FFMPEG_ENV = "QRN_FFMPEG";

// A failed FFmpeg run, or no FFmpeg to run. `problem()` is what FFmpeg's
// error output says in words the program recognises (failure_problem),
// or no_ffmpeg; the message is FFmpeg's own last line.
class FfmpegError : public platform::ProblemError {
  public:
    explicit FfmpegError(const std::string& what,
                         platform::Problem problem = platform::Problem::other)
        : ProblemError(problem, what) {}
};

// The full path of the FFmpeg executable: the one FFMPEG_ENV names, else
// the one beside our own program, else the first in PATH. Looked up afresh
// on every call; throws FfmpegError telling the user FFmpeg is needed.
std::string ffmpeg();

// How long a media file plays, in seconds; 0 when FFmpeg reports no
// duration. Waits at most 60 seconds (platform::TimeoutError after that).
double duration(const std::filesystem::path& p);

// One conversion. `args` follow FFmpeg's fixed leading arguments; `total`
// is the output length in seconds that counts as 100 % (0: no progress);
// `progress` is called on this thread with each percentage. Throws
// FfmpegError with FFmpeg's last error line, or "ffmpeg failed".
void run_ffmpeg(const std::vector<std::string>& args, double total,
                const std::function<void(double)>& progress);

// Stops a conversion from another thread: `stop` kills the running FFmpeg
// with its whole process group, and a conversion that has not started yet
// never starts.
using FfmpegStop = platform::ChildStop;

// A conversion that was stopped through its FfmpegStop.
class FfmpegStopped : public FfmpegError {
  public:
    using FfmpegError::FfmpegError;
};

// run_ffmpeg that `stop` can end early; throws FfmpegStopped when it did.
void run_ffmpeg(const std::vector<std::string>& args, double total,
                const std::function<void(double)>& progress, FfmpegStop& stop);

// What a media file holds, as FFmpeg reads it.
struct MediaInfo {
    double seconds = 0;                     // 0: no duration reported
    bool video = false;                     // a picture stream
    std::vector<std::string> audio_codecs;  // FFmpeg's codec name of each sound stream, in order
    bool operator==(const MediaInfo&) const = default;
};
// The length and streams of `p`, read the way `duration` reads it (same
// time limit, same errors). A file FFmpeg cannot read gives an empty info.
MediaInfo probe(const std::filesystem::path& p);

// A path as an FFmpeg argument: made absolute when it is not, so a name
// such as "-x.mp3" or "a:b.wav" is read as a file, never as an option or a
// protocol. An absolute path is passed unchanged.
std::string media_arg(const std::filesystem::path& p);

// The seconds in FFmpeg's "Duration: HH:MM:SS.ss" line; 0 when absent.
double parse_duration(std::string_view ffmpeg_text);
// The length and the streams of the first input in FFmpeg's "-i" listing.
MediaInfo parse_media(std::string_view ffmpeg_text);
// The percentage a progress line stands for, when it is an "out_time_us="
// line with a whole number and `total` is not 0.
std::optional<double> progress_percent(std::string_view line, double total);
// The message of a failed run: the last line of the trimmed error text, or
// "ffmpeg failed" when there is none.
std::string failure_text(std::string_view error_text);
// The problem FFmpeg's error output names, from the lines it prints for
// it (any line, not only the last); Problem::other when none.
platform::Problem failure_problem(std::string_view error_text);

}  // namespace ffmpeg
