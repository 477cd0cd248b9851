/*
 * Picks the file a video's sound goes into and builds the FFmpeg arguments that put it there. A
 * codec listed in COPY_INTO can be copied by copy_args into the type copy_extension gives; for
 * another, re_encoded_note words the explanation and mp3_args encodes at highest_rate. args is the
 * plain MP3 job: it names the output after the source and hands that name to mp3_args.
 */
#include "tools/tools_video/audio_extract_logic.h"

#include <algorithm>
#include <cstdlib>

#include "text/bidi.h"
#include "text/utf8_path.h"
#include "tools/tools_video/video_base_logic.h"

namespace tools_video::audio_extract {

std::string_view highest_rate() {
    std::string_view best = QUALITIES[0];
    for (auto q : QUALITIES) {
        // atoi stops at the "k", so "192k" compares as 192: "128k" does not replace it, "320k"
        // does. ORIGINAL is a label without a number and must not be returned as a bit rate.
        if (q != ORIGINAL &&
            std::atoi(std::string(q).c_str()) > std::atoi(std::string(best).c_str()))
            best = q;
    }
    return best;
}

std::optional<std::string_view> copy_extension(std::string_view codec) {
    auto at = std::find_if(COPY_INTO.begin(), COPY_INTO.end(),
                           [&](const CopyInto& c) { return c.codec == codec; });
    if (at == COPY_INTO.end()) return std::nullopt;
    return at->ext;
}

std::string re_encoded_note(std::string_view codec) {
    using bidi::isolate;
    return "ملحوظة: الصوت في الفيديو ده نوعه " + isolate(codec) + " ومالوش ملف لوحده، فطلّعناه " +
           isolate("MP3 " + std::string(highest_rate())) + " بدل ما ننسخه زي ما هو";
}

std::vector<std::string> mp3_args(const std::string& src, const std::string& output,
                                  std::string_view bit_rate) {
    return {"-i",
            media_arg(utext::path_from_utf8(src)),
            "-vn",
            "-c:a",
            "libmp3lame",
            "-b:a",
            std::string(bit_rate),
            media_arg(utext::path_from_utf8(output))};
}

std::vector<std::string> copy_args(const std::string& src, const std::string& output) {
    // Only the first sound stream: pictures, subtitles and other sounds
    // have no place in these files.
    return {"-i",   media_arg(utext::path_from_utf8(src)),   "-map", "0:a:0", "-c:a",
            "copy", media_arg(utext::path_from_utf8(output))};
}

FfmpegJob args(const std::string& src, std::string_view bit_rate) {
    FfmpegJob job;
    job.output = video_base::out_path(src, SUFFIX, ".mp3");
    // The output goes in as the same path that job.output holds, so the page can find that
    // argument and swap in another file.
    job.args = mp3_args(src, job.output, bit_rate);
    return job;
}

}  // namespace tools_video::audio_extract
