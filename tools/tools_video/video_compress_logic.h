// The video compressor's bit rates, FFmpeg arguments and refusals.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tools_video.h"

namespace tools_video::compress {

inline constexpr std::string_view SUFFIX = "مضغوط";

// Height limits in display order; the entry without its "p" is the most
// pixels the output may be high.
inline constexpr std::array<std::string_view, 3> RES = {"720p", "480p", "1080p"};
inline constexpr double DEFAULT_MB = 16;

inline constexpr double BITS_PER_MB = 8.0 * 1024 * 1024;
inline constexpr double BUDGET_SHARE = 0.93;     // of the wanted size, for both streams
inline constexpr double AUDIO_BPS = 96000;       // taken from the budget
inline constexpr double MIN_VIDEO_BPS = 120000;  // below this the picture is not worth it
inline constexpr double MAXRATE_FACTOR = 1.4;
inline constexpr double BUFSIZE_FACTOR = 2;

inline constexpr std::string_view NO_DURATION = "مقدرناش نعرف مدة الفيديو";
// The refusal for a size too small for a video of `secs` seconds.
std::string too_small(double secs);

// The video bit rate for a wanted size over a duration, truncated toward
// zero (not yet checked against MIN_VIDEO_BPS). A source without sound
// leaves the picture the whole budget.
double video_bps(double size_mb, double secs, bool with_audio = true);

// ---- holding the size ----

// A second pass aims this far below the room its picture has, so that the
// encoder's own error does not carry it over the wanted size again.
inline constexpr double SECOND_PASS_AIM = 0.95;

inline double wanted_bytes(double size_mb) { return size_mb * 1024 * 1024; }
// A finished pass over the wanted size gets one more pass.
inline bool needs_second_pass(double output_bytes, double wanted) { return output_bytes > wanted; }
// The second pass's video bit rate: the first's, scaled by how far its
// picture overshot the room the sound (`audio_bytes`, fixed) leaves it,
// and aimed at SECOND_PASS_AIM of that room; truncated toward zero.
double second_pass_bps(double first_bps, double output_bytes, double wanted, double audio_bytes);

// Asked before converting a source already no larger than the wanted size.
inline constexpr std::string_view SMALL_ALREADY_TITLE = "الفيديو صغير أصلاً";
std::string small_already(double source_bytes, double size_mb);
inline bool small_already_at(double source_bytes, double size_mb) {
    return source_bytes <= wanted_bytes(size_mb);
}

// The first line of the result: a warning when the output is larger than
// the source or (after both passes) than the wanted size; "" for the plain
// success line.
inline constexpr std::string_view LARGER_THAN_SOURCE =
    "⚠ خلصنا، بس الملف الجديد طلع أكبر من الأصلي — ابعت الأصلي أحسن";
inline constexpr std::string_view OVER_WANTED =
    "⚠ خلصنا، بس الملف طلع أكبر من الحجم المطلوب — صغّر الجودة أو زوّد الحجم";
std::string_view headline(double source_bytes, double output_bytes, double wanted);

// The conversion of `src` to about `size_mb` megabytes at a height of at
// most `res` (an entry of RES). Throws Refusal when the duration is
// unknown (0), the size is not a finite number, or the budget leaves the
// picture less than MIN_VIDEO_BPS.
FfmpegJob args(const std::string& src, double size_mb, double secs, std::string_view res);
// The arguments that encode `src` into `output` at `video_bps` and a height
// of at most `res`.
std::vector<std::string> encode_args(const std::string& src, const std::string& output,
                                     double video_bps, std::string_view res);

// ---- the run (worker thread) ----

struct Settings {
    std::string src;
    double size_mb = DEFAULT_MB;
    double secs = 0;
    std::string res;  // an entry of RES
};
struct Compressed {
    Converted result;
    int passes = 0;
};
// Looks at the source's streams, converts into `run.output`, and converts
// once more when the file came out over the wanted size; only the pass that
// is kept becomes the output, once complete.
Compressed convert(const Settings& s, ConvertRun& run);

}  // namespace tools_video::compress
