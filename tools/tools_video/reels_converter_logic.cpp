/*
 * Turns a video into a 1080x1920 one by building a complete FFmpeg command. args checks the span,
 * adds the seek options, and takes the picture's filter graph from filter_graph. effective_secs
 * gives the matching length of the output, against which progress is measured.
 */
#include "tools/tools_video/reels_converter_logic.h"

#include <algorithm>
#include <cmath>

#include "text/utf8_path.h"
#include "tools/tools_video/video_base_logic.h"

namespace tools_video::reels {

std::string_view filter_graph(long long mode) {
    // In "(W-w)/2:(H-h)/2" the letters are the overlay filter's own sizes.
    switch (mode) {
        // The picture is used twice: one copy covers the frame and is cropped and blurred, the
        // other fits inside it whole. A 1920x1080 source gives a front picture 1080 wide and about
        // 608 high, laid about 656 pixels from the top.
        case 0:
            return "[0:v]split=2[a][b];"
                   "[a]scale=1080:1920:force_original_aspect_ratio=increase,crop=1080:1920,"
                   "boxblur=25:5[bg];"
                   "[b]scale=1080:1920:force_original_aspect_ratio=decrease[fg];"
                   "[bg][fg]overlay=(W-w)/2:(H-h)/2,setsar=1[v]";
        // Scaled until it covers the frame, then cropped around the centre: a 1920x1080 source
        // grows to about 3413x1920 and keeps 1080 of those columns, roughly a third.
        case 1:
            return "[0:v]scale=1080:1920:force_original_aspect_ratio=increase,crop=1080:1920,"
                   "setsar=1[v]";
        default:
            return "[0:v]scale=1080:1920:force_original_aspect_ratio=decrease,"
                   "pad=1080:1920:(ow-iw)/2:(oh-ih)/2:black,setsar=1[v]";
    }
}

FfmpegJob args(const std::string& src, long long mode, double start, double end) {
    // "inf" and "nan" read as numbers but are no time FFmpeg could seek to.
    if (!std::isfinite(start) || !std::isfinite(end)) throw Refusal(std::string(END_BEFORE_START));
    FfmpegJob job;
    // Before "-i", so they apply to reading the source: -to is a position
    // in the source, not a length.
    if (start > 0) job.args.insert(job.args.end(), {"-ss", video_base::seconds_text(start)});
    if (end > 0) {
        // Checked only when an end is given. Start 10 and end 25 give "-ss 10.0 -to 25.0", 15
        // seconds of video; start 10 and end 10 are refused.
        if (end <= start) throw Refusal(std::string(END_BEFORE_START));
        job.args.insert(job.args.end(), {"-to", video_base::seconds_text(end)});
    }
    job.output = video_base::out_path(src, SUFFIX, ".mp4");
    // "[v]" must match the label that ends each filter graph. The "?" in "0:a?" makes sound
    // optional, so a silent video still converts.
    job.args.insert(job.args.end(), {"-i",
                                     media_arg(utext::path_from_utf8(src)),
                                     "-filter_complex",
                                     std::string(filter_graph(mode)),
                                     "-map",
                                     "[v]",
                                     "-map",
                                     "0:a?",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "veryfast",
                                     "-crf",
                                     "21",
                                     "-c:a",
                                     "aac",
                                     "-b:a",
                                     "160k",
                                     "-movflags",
                                     "+faststart",
                                     media_arg(utext::path_from_utf8(job.output))});
    return job;
}

double effective_secs(double start, double end, double secs) {
    double stop = end != 0 ? end : secs;
    // Start 10, end 0 and a 60-second video give 50. A length still unknown (0) would give -10, so
    // the floor of 1 keeps the progress total positive.
    return std::max(stop - start, 1.0);
}

}  // namespace tools_video::reels
