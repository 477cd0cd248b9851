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

// The tools name their files for FFmpeg as the FFmpeg layer does.
using ffmpeg::media_arg;

// One conversion as a video tool asks for it: the arguments for
// run_ffmpeg and the file it writes. The argument that names the output
// is media_arg(output); the page puts its part file in that place.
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
// bar, read the result. The output is written to a part file beside it
// and takes the output's name only once FFmpeg has succeeded; closing the
// page during a run stops FFmpeg and removes the part.
class VideoBase {
  public:
    static constexpr std::string_view button = "ابدأ";

    virtual ~VideoBase();
    VideoBase(const VideoBase&) = delete;
    VideoBase& operator=(const VideoBase&) = delete;

    // `src` without its file name's extension, " - ", `suffix`, `ext`.
    static std::string out_path(const std::string& src, std::string_view suffix,
                                std::string_view ext);

    // The shared page's widgets and flow (tools/tools_video/video_page.h).
    struct Page;
    const std::shared_ptr<Page>& page() const { return page_; }

  protected:
    explicit VideoBase(std::string_view button_text = button);

    // What a tool adds to the shared flow; both are called on the UI
    // thread while the page lives, with the chosen video's duration (0:
    // none).
    struct Conversion {
        // The tool's conversion of `source`; throws Refusal.
        std::function<FfmpegJob(const std::string& source, double secs)> job;
        // The seconds of output that count as 100 %; empty: `secs`.
        std::function<double(double secs)> output_secs;
    };
    // Lays out the shared part of the page below the tool's header and
    // returns the frame for the tool's option rows.
    tk::Widget base_ui(const tk::Widget& p, Conversion conversion);

  private:
    std::string button_text_;
    std::shared_ptr<Page> page_;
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

    // The tool's option widgets (tools/tools_video/video_page.h).
    struct Options;
    const std::shared_ptr<Options>& options() const { return options_; }

  private:
    std::shared_ptr<Options> options_;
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

    // The tool's option widgets (tools/tools_video/video_page.h).
    struct Options;
    const std::shared_ptr<Options>& options() const { return options_; }

  private:
    std::shared_ptr<Options> options_;
};

// Writes the sound of a video to an MP3 file.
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

    // The tool's option widgets (tools/tools_video/video_page.h).
    struct Options;
    const std::shared_ptr<Options>& options() const { return options_; }

  private:
    std::shared_ptr<Options> options_;
};

// The module's tool classes, in display order.
using TOOLS = std::tuple<ReelsConverter, VideoCompress, AudioExtract>;

}  // namespace tools_video
