// The reels converter's modes, FFmpeg arguments and progress total.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "tools/tools_video.h"

namespace tools_video::reels {

inline constexpr std::string_view DESCRIPTION =
    "حوّل أي فيديو عرضي لطولي 9:16 جاهز لريلز وتيكتوك وشورتس، وتقدر تقص جزء منه بس.";
inline constexpr std::string_view SUFFIX = "ريلز";

// The conversion modes in display order; the index selects the filter graph.
inline constexpr std::array<std::string_view, 3> MODES = {
    "الفيديو كامل + خلفية مموّهة",
    "قص من النص (يملا الشاشة)",
    "الفيديو كامل + خلفية سودا",
};

inline constexpr std::string_view END_BEFORE_START = "وقت النهاية لازم يكون بعد البداية";

// The filter graph of a mode, its output labelled [v]; any index other
// than 0 and 1 is the black-background mode.
std::string_view filter_graph(long long mode);

// The conversion of `src` with the mode and the span [start, end] in
// seconds (start <= 0: from the beginning; end <= 0: to the end). Throws
// Refusal when end is not after start or a time is not a finite number.
FfmpegJob args(const std::string& src, long long mode, double start, double end);

// Seconds of output that count as 100 %: end (or the video's length when
// end is 0) minus start, never below 1.
double effective_secs(double start, double end, double secs);

}  // namespace tools_video::reels
