// The video compressor's page: wanted size and height limit on the video
// tool base.
#include "blocks/helpers.h"
#include "tools/tools_video.h"
#include "tools/tools_video/video_compress_logic.h"

namespace tools_video {

VideoCompress::VideoCompress() : VideoBase(button) {}

void VideoCompress::build(const tk::Widget& p) {
    helpers::header(p, name, description);
    auto o = std::make_shared<Options>();
    options_ = o;
    auto rows = base_ui(
        p, {.job =
                [o](const std::string& source, double secs) {
                    auto limit = compress::RES[helpers::chosen_index(o->res, compress::RES.size()).value_or(0)];
                    return compress::args(source, helpers::num(*o->target, compress::DEFAULT_MB),
                                          secs, limit);
                },
            .output_secs = {}});
    o->target.emplace(tk::Value("16"));

    auto r = helpers::row(rows);
    helpers::labeled(r, "الحجم المطلوب (ميجا):", *o->target, 6);
    tk::make(r, "ttk::label", {{"-text", "أقصى جودة:"}}).pack({{"-side", "right"}});
    o->res = helpers::drop_down(r, compress::RES, 7);
}

}  // namespace tools_video
