// The reels converter's page: mode and span rows on the video tool base.
#include "blocks/helpers.h"
#include "tools/tools_video.h"
#include "tools/tools_video/reels_converter_logic.h"

namespace tools_video {

ReelsConverter::ReelsConverter() : VideoBase(button) {}

void ReelsConverter::build(const tk::Widget& p) {
    helpers::header(p, name, description);
    base_ui(p);
    t0.emplace(tk::Value("0"));
    t1.emplace(tk::Value(""));

    auto how = helpers::row(options);
    tk::make(how, "ttk::label", {{"-text", "الطريقة:"}}).pack({{"-side", "right"}});
    mode = helpers::drop_down(how, reels::MODES, 28, 0, {{"-justify", "right"}});

    auto span = helpers::row(options);
    helpers::labeled(span, "من ثانية:", *t0, 7);
    helpers::labeled(span, "لحد ثانية (فاضي = للآخر):", *t1, 7);
}

double ReelsConverter::effective_secs() const {
    return reels::effective_secs(helpers::num(*t0), helpers::num(*t1), secs);
}

FfmpegJob ReelsConverter::ffmpeg_args(const std::string& source) const {
    return reels::args(
        source,
        static_cast<long long>(helpers::chosen_index(mode, reels::MODES.size()).value_or(0)),
        helpers::num(*t0), helpers::num(*t1));
}

}  // namespace tools_video
