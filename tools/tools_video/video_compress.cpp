// The video compressor's page: wanted size and height limit on the video
// tool base.
#include "blocks/helpers.h"
#include "tools/tools_video.h"
#include "tools/tools_video/video_compress_logic.h"

namespace tools_video {

VideoCompress::VideoCompress() : VideoBase(button) {}

void VideoCompress::build(const tk::Widget& p) {
    helpers::header(p, name, description);
    base_ui(p);
    target.emplace(tk::Value("16"));

    auto r = helpers::row(options);
    helpers::labeled(r, "الحجم المطلوب (ميجا):", *target, 6);
    tk::make(r, "ttk::label", {{"-text", "أقصى جودة:"}}).pack({{"-side", "right"}});
    res = helpers::drop_down(r, compress::RES, 7);
}

FfmpegJob VideoCompress::ffmpeg_args(const std::string& source) const {
    auto limit = compress::RES[helpers::chosen_index(res, compress::RES.size()).value_or(0)];
    return compress::args(source, helpers::num(*target, compress::DEFAULT_MB), secs, limit);
}

}  // namespace tools_video
