/*
 * Turns a wanted file size into FFmpeg bit rates and arguments, and words the refusals and
 * warnings around them. args checks the duration and rate before building a job, while convert
 * calls video_bps and encode_args itself, then second_pass_bps if the first pass came out too
 * large. Nothing here keeps state or touches the output file.
 */
#include "tools/tools_video/video_compress_logic.h"

#include <cmath>

#include "blocks/helpers.h"
#include "text/bidi.h"
#include "text/utf8_path.h"
#include "tools/tools_video/video_base_logic.h"

namespace tools_video::compress {

std::string too_small(double secs) {
    return "الحجم ده صغير قوي على فيديو طوله " + video_base::whole_text(secs) +
           " ثانية — زوّد الحجم المطلوب";
}

double video_bps(double size_mb, double secs, bool with_audio) {
    // In this order, in real arithmetic: the figures users compare against
    // depend on it to the last bit.
    double budget = size_mb * 8 * 1024 * 1024 * BUDGET_SHARE;
    // 16 MB over 60 s with sound: 124822487.04 / 60 - 96000 gives 1984374.
    return std::trunc(budget / secs - (with_audio ? AUDIO_BPS : 0));
}

double second_pass_bps(double first_bps, double output_bytes, double wanted, double audio_bytes) {
    double room = wanted - audio_bytes, used = output_bytes - audio_bytes;
    // Sound that took more than the whole output (a clip of almost no
    // picture): scale the lot.
    if (room <= 0 || used <= 0) room = wanted, used = output_bytes;
    // With 15 MB of room, 20 MB used and a first rate of 1000000, this gives 712500.
    return std::trunc(first_bps * room / used * SECOND_PASS_AIM);
}

std::string small_already(double source_bytes, double size_mb) {
    using bidi::isolate;
    return "الفيديو ده حجمه " + isolate(helpers::human(source_bytes)) +
           "، ومش أكبر من الحجم المطلوب (" + isolate(helpers::human(wanted_bytes(size_mb))) +
           "). ضغطه ممكن يطلّع ملف أكبر منه.\nتضغطه برضه؟";
}

std::string_view headline(double source_bytes, double output_bytes, double wanted) {
    // Tested first, so an output over both sizes gets this warning; equal sizes give none.
    if (output_bytes > source_bytes) return LARGER_THAN_SOURCE;
    if (output_bytes > wanted) return OVER_WANTED;
    return {};
}

FfmpegJob args(const std::string& src, double size_mb, double secs, std::string_view res) {
    // Must come before video_bps, which divides by the duration.
    if (secs == 0) throw Refusal(std::string(NO_DURATION));
    // Sound is assumed here, so a silent source is also judged with the audio share taken off.
    double v = video_bps(size_mb, secs);
    // A size of "inf" or "nan" gives no bit rate at all.
    if (!std::isfinite(v) || v < MIN_VIDEO_BPS) throw Refusal(too_small(secs));
    FfmpegJob job;
    job.output = video_base::out_path(src, SUFFIX, ".mp4");
    job.args = encode_args(src, job.output, v, res);
    return job;
}

std::vector<std::string> encode_args(const std::string& src, const std::string& output, double v,
                                     std::string_view res) {
    // Drops the final "p": "720p" becomes "720". In the filter below, min with ih prevents
    // upscaling, its quotes keep the comma from splitting the filter, and -2 keeps the proportions
    // with an even width.
    std::string height(res.substr(0, res.size() - 1));
    return {"-i",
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
            media_arg(utext::path_from_utf8(output))};
}

}  // namespace tools_video::compress
