#include "tools/tools_video/audio_extract_logic.h"

#include "text/utf8_path.h"
#include "tools/tools_video/video_base_logic.h"

namespace tools_video::audio_extract {

FfmpegJob args(const std::string& src, std::string_view bit_rate) {
    FfmpegJob job;
    job.output = video_base::out_path(src, SUFFIX, ".mp3");
    job.args = {"-i",
                media_arg(utext::path_from_utf8(src)),
                "-vn",
                "-c:a",
                "libmp3lame",
                "-b:a",
                std::string(bit_rate),
                media_arg(utext::path_from_utf8(job.output))};
    return job;
}

}  // namespace tools_video::audio_extract
