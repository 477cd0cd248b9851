#include "tools/tools_video/video_compress_logic.h"

#include <cmath>

#include "text/utf8_path.h"
#include "tools/tools_video/video_base_logic.h"

namespace tools_video::compress {

std::string too_small(double secs) {
    return "الحجم ده صغير قوي على فيديو طوله " + video_base::whole_text(secs) +
           " ثانية — زوّد الحجم المطلوب";
}

double video_bps(double size_mb, double secs) {
    // In this order, in real arithmetic: the figures users compare against
    // depend on it to the last bit.
    double budget = size_mb * 8 * 1024 * 1024 * BUDGET_SHARE;
    return std::trunc(budget / secs - AUDIO_BPS);
}

FfmpegJob args(const std::string& src, double size_mb, double secs, std::string_view res) {
    if (secs == 0) throw Refusal(std::string(NO_DURATION));
    double v = video_bps(size_mb, secs);
    // A size of "inf" or "nan" gives no bit rate at all.
    if (!std::isfinite(v) || v < MIN_VIDEO_BPS) throw Refusal(too_small(secs));
    std::string height(res.substr(0, res.size() - 1));
    FfmpegJob job;
    job.output = video_base::out_path(src, SUFFIX, ".mp4");
    job.args = {"-i",
                media_arg(utext::path_from_utf8(src)),
                "-vf",
                "scale=-2:'min(" + height + ",ih)'",
                "-c:v",
                "libx264",
                "-preset",
                "medium",
                "-b:v",
                video_base::whole_text(v),
                "-maxrate",
                video_base::whole_text(v * MAXRATE_FACTOR),
                "-bufsize",
                video_base::whole_text(v * BUFSIZE_FACTOR),
                "-c:a",
                "aac",
                "-b:a",
                video_base::whole_text(AUDIO_BPS),
                "-movflags",
                "+faststart",
                media_arg(utext::path_from_utf8(job.output))};
    return job;
}

}  // namespace tools_video::compress
