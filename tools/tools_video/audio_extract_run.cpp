// The audio extractor's run on the worker thread: the source's sound is
// looked at before FFmpeg converts anything.
#include <filesystem>

#include "platform/files.h"
#include "text/utf8_path.h"
#include "tools/tools_video/audio_extract_logic.h"
#include "tools/tools_video/video_base_logic.h"

namespace tools_video::audio_extract {

namespace fs = std::filesystem;

Converted extract(const std::string& src, std::string_view quality, double total, ConvertRun& run) {
    const ffmpeg::MediaInfo info = ffmpeg::probe(utext::path_from_utf8(src));
    // A picture without sound is told so; a file FFmpeg found nothing in
    // goes on to the conversion, whose failure says what is wrong with it.
    if (info.audio_codecs.empty() && info.video)
        throw ffmpeg::FfmpegError("no audio stream", platform::Problem::no_audio_stream);

    std::string_view ext = ".mp3", rate = quality;
    Converted done;
    if (quality == ORIGINAL && info.audio_codecs.empty()) {
        rate = highest_rate();
    } else if (quality == ORIGINAL) {
        const std::string& codec = info.audio_codecs.front();
        if (auto fits = copy_extension(codec)) {
            ext = *fits;
            rate = {};
        } else {
            rate = highest_rate();
            done.note = re_encoded_note(codec);
        }
    }
    // The tool's name or the user's, with the extension of what it holds.
    done.output = utext::utf8_of(utext::path_from_utf8(run.output)
                                     .replace_extension(utext::path_from_utf8(std::string(ext))));

    const fs::path target = utext::path_from_utf8(media_arg(utext::path_from_utf8(done.output)));
    platform::remove_stale_parts(target);
    // The part file ends in the output's own extension: FFmpeg picks the
    // file type by it.
    platform::PartFile part(target, ext);
    const std::string into = utext::utf8_of(part.path());
    ffmpeg::run_ffmpeg(rate.empty() ? copy_args(src, into) : mp3_args(src, into, rate), total,
                       run.progress, run.stop);
    part.commit();
    return done;
}

}  // namespace tools_video::audio_extract
