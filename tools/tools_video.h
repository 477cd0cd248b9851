// The video tools module: the FFmpeg layer every audio and video
// conversion goes through, and the video tools.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "blocks/helpers.h"

namespace platform {
class Child;
}

namespace tools_video {

inline constexpr std::string_view CAT = "السوشيال ميديا";

// The open-file dialog's filter list of the video tools.
inline const helpers::FileTypes VIDEO_TYPES = {
    {"فيديو", "*.mp4 *.mov *.mkv *.avi *.wmv *.webm *.m4v *.3gp"},
    {"كل الملفات", "*.*"},
};

// ---- FFmpeg ----

// The environment variable that names the FFmpeg executable to use.
inline constexpr const char* FFMPEG_ENV = "QRN_FFMPEG";

// A failed FFmpeg run, or no FFmpeg to run; the message is for the user.
class FfmpegError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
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
class FfmpegStop {
  public:
    void stop();  // any thread
    bool stopped() const;

  private:
    friend class FfmpegStopScope;
    mutable std::mutex m_;
    bool stopped_ = false;
    platform::Child* child_ = nullptr;  // while FFmpeg runs and is not yet reaped
};

// A conversion that was stopped through its FfmpegStop.
class FfmpegStopped : public FfmpegError {
  public:
    using FfmpegError::FfmpegError;
};

// run_ffmpeg that `stop` can end early; throws FfmpegStopped when it did.
void run_ffmpeg(const std::vector<std::string>& args, double total,
                const std::function<void(double)>& progress, FfmpegStop& stop);

// A path as an FFmpeg argument: made absolute when it is not, so a name
// such as "-x.mp3" or "a:b.wav" is read as a file, never as an option or a
// protocol. An absolute path is passed unchanged.
std::string media_arg(const std::filesystem::path& p);

// The seconds in FFmpeg's "Duration: HH:MM:SS.ss" line; 0 when absent.
double parse_duration(std::string_view ffmpeg_text);
// The percentage a progress line stands for, when it is an "out_time_us="
// line with a whole number and `total` is not 0.
std::optional<double> progress_percent(std::string_view line, double total);
// The message of a failed run: the last line of the trimmed error text, or
// "ffmpeg failed" when there is none.
std::string failure_text(std::string_view error_text);

// ---- video tools ----

// One conversion as a video tool asks for it: the arguments for
// run_ffmpeg and the file it writes.
struct FfmpegJob {
    std::vector<std::string> args;
    std::string output;
    bool operator==(const FfmpegJob&) const = default;
};

// Settings a tool will not convert with; the message is for the user.
class Refusal : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The page skeleton and the flow every video tool shares: pick a video,
// see its length and size, convert it on a worker thread behind a progress
// bar, read the result. Closing the page during a run stops FFmpeg and
// removes the half-written output.
class VideoBase {
  public:
    static constexpr std::string_view button = "ابدأ";

    explicit VideoBase(std::string_view button_text = button);
    virtual ~VideoBase();
    VideoBase(const VideoBase&) = delete;
    VideoBase& operator=(const VideoBase&) = delete;

    // The shared part of the page, below the tool's header.
    void base_ui(const tk::Widget& p);
    void choose();
    void start();
    // The seconds of output that count as 100 %.
    virtual double effective_secs() const;
    // The tool's conversion of `source`; throws Refusal.
    virtual FfmpegJob ffmpeg_args(const std::string& source) const = 0;
    // `src` without its file name's extension, " - ", `suffix`, `ext`.
    static std::string out_path(const std::string& src, std::string_view suffix,
                                std::string_view ext);

    // ---- page fields (UI thread) ----
    std::optional<tk::Var> src;  // the source video's path
    tk::Widget info;             // its duration and size
    tk::Widget options;          // the tool's option rows
    tk::Widget btn;              // the start button
    tk::Widget prog;             // the progress bar, 0 to 100
    tk::Widget out;              // the result box
    double secs = 0;             // the chosen video's duration; 0: none
    // The latest percentage of the current (or last) conversion.
    double progress() const;

  private:
    struct Run;
    void show(std::string_view text) const;
    void refuse(std::string_view message) const;
    void finish(const Run& run, const std::string& source, const std::optional<std::string>& error);
    // Stops a conversion still running and waits for its clean-up.
    void stop_run();

    std::string button_text_;
    std::shared_ptr<Run> run_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Turns any video into a 1080x1920 vertical one, optionally a span of it.
class ReelsConverter : public VideoBase {
  public:
    static constexpr std::string_view product_id = "ReelsConverter";
    static constexpr std::string_view name = "تحويل الفيديو لمقاس ريلز";
    static constexpr std::string_view category = CAT;
    static constexpr std::string_view button = "حوّل";

    ReelsConverter();
    void build(const tk::Widget& p);
    double effective_secs() const override;
    FfmpegJob ffmpeg_args(const std::string& source) const override;

    tk::Widget mode;                // index into reels::MODES
    std::optional<tk::Var> t0, t1;  // span start and end in seconds; empty end: to the end
};

// Re-encodes a video to about a wanted size at a height limit.
class VideoCompress : public VideoBase {
  public:
    static constexpr std::string_view product_id = "VideoCompress";
    static constexpr std::string_view name = "ضغط الفيديو للواتساب";
    static constexpr std::string_view category = CAT;
    static constexpr std::string_view button = "اضغط";

    VideoCompress();
    void build(const tk::Widget& p);
    FfmpegJob ffmpeg_args(const std::string& source) const override;

    std::optional<tk::Var> target;  // wanted size in megabytes
    tk::Widget res;                 // index into compress::RES
};

// Writes the sound of a video to an MP3 file.
class AudioExtract : public VideoBase {
  public:
    static constexpr std::string_view product_id = "AudioExtract";
    static constexpr std::string_view name = "استخراج الصوت من الفيديو";
    static constexpr std::string_view category = CAT;
    static constexpr std::string_view button = "استخرج الصوت";

    AudioExtract();
    void build(const tk::Widget& p);
    FfmpegJob ffmpeg_args(const std::string& source) const override;

    tk::Widget q;  // index into audio_extract::QUALITIES
};

// The module's tool classes, in display order.
using TOOLS = std::tuple<ReelsConverter, VideoCompress, AudioExtract>;

}  // namespace tools_video
