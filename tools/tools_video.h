// The video tools module: the video tools, on the FFmpeg layer of
// tools/ffmpeg.h.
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
#include "tools/ffmpeg.h"

namespace tools_video {

inline constexpr std::string_view CAT = "السوشيال ميديا";

// The open-file dialog's filter list of the video tools.
inline const helpers::FileTypes VIDEO_TYPES = {
    {"فيديو", "*.mp4 *.mov *.mkv *.avi *.wmv *.webm *.m4v *.3gp"},
    {"كل الملفات", "*.*"},
};

// ---- video tools ----

// One conversion as a video tool asks for it: the arguments for
// run_ffmpeg and the file it writes.
struct FfmpegJob {
    std::vector<std::string> args;
    std::string output;
    bool operator==(const FfmpegJob&) const = default;
};

// What a conversion finished with, for the result box.
struct Converted {
    std::string output;    // the file written
    std::string headline;  // the first line when not the plain success line
    std::string note;      // a last line, when there is something to add
};

// A conversion as it runs on the worker thread: everything it needs is
// held by value, so the page may go while it runs. It reports progress
// through `progress`, passes `stop` to every FFmpeg run, and removes what
// it wrote when it is stopped or fails.
struct ConvertRun {
    FfmpegStop& stop;
    std::function<void(double)> progress;
};
using Conversion = std::function<Converted(ConvertRun&)>;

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
    // Asks the user about settings that may not be what they want (UI
    // thread); false: do not convert.
    virtual bool confirm(const std::string& source);
    // The work of one run on the worker thread; by default `job` as one
    // FFmpeg run measured against `total` seconds.
    virtual Conversion conversion(const std::string& source, const FfmpegJob& job,
                                  double total) const;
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
    // `done` is the finished conversion, or null when it failed with `error`.
    void finish(const Run& run, const std::string& source, const Converted* done,
                const std::string& error);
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
    static constexpr std::string_view description =
        "حوّل أي فيديو عرضي لطولي 9:16 جاهز لريلز وتيكتوك وشورتس، وتقدر تقص جزء منه بس.";
    static constexpr std::string_view generic_name = "Vertical video converter";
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
    static constexpr std::string_view description =
        "صغّر حجم الفيديو عشان يتبعت بسرعة على الواتساب أو يترفع على أي موقع، من غير ما الجودة "
        "تبوظ.";
    static constexpr std::string_view generic_name = "Video compressor";
    static constexpr std::string_view button = "اضغط";

    VideoCompress();
    void build(const tk::Widget& p);
    FfmpegJob ffmpeg_args(const std::string& source) const override;
    // A source already no larger than the wanted size is converted only
    // when the user says so.
    bool confirm(const std::string& source) override;
    // Converts, then once more at a lower rate when the file came out over
    // the wanted size.
    Conversion conversion(const std::string& source, const FfmpegJob& job,
                          double total) const override;

    std::optional<tk::Var> target;  // wanted size in megabytes
    tk::Widget res;                 // index into compress::RES
};

// Writes the sound of a video to an MP3 file, or copies it untouched into
// the file type that fits it.
class AudioExtract : public VideoBase {
  public:
    static constexpr std::string_view product_id = "AudioExtract";
    static constexpr std::string_view name = "استخراج الصوت من الفيديو";
    static constexpr std::string_view category = CAT;
    static constexpr std::string_view description =
        "طلّع الصوت من أي فيديو عندك كملف MP3 (درس، بودكاست، مقطع).";
    static constexpr std::string_view generic_name = "Audio extractor";
    static constexpr std::string_view button = "استخرج الصوت";

    AudioExtract();
    void build(const tk::Widget& p);
    FfmpegJob ffmpeg_args(const std::string& source) const override;
    // Looks at the source's sound first: none stops the run with a message,
    // and a copy goes into the file type of its codec.
    Conversion conversion(const std::string& source, const FfmpegJob& job,
                          double total) const override;

    tk::Widget q;  // index into audio_extract::QUALITIES
};

// The module's tool classes, in display order.
using TOOLS = std::tuple<ReelsConverter, VideoCompress, AudioExtract>;

}  // namespace tools_video
