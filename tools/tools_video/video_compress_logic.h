// The video compressor's bit rates, FFmpeg arguments and refusals.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "tools/tools_video.h"

namespace tools_video::compress {

inline constexpr std::string_view DESCRIPTION =
    "صغّر حجم الفيديو عشان يتبعت بسرعة على الواتساب أو يترفع على أي موقع، من غير ما الجودة "
    "تبوظ.";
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
// zero (not yet checked against MIN_VIDEO_BPS).
double video_bps(double size_mb, double secs);

// The conversion of `src` to about `size_mb` megabytes at a height of at
// most `res` (an entry of RES). Throws Refusal when the duration is
// unknown (0), the size is not a finite number, or the budget leaves the
// picture less than MIN_VIDEO_BPS.
FfmpegJob args(const std::string& src, double size_mb, double secs, std::string_view res);

}  // namespace tools_video::compress
