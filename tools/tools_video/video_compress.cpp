// The video compressor's page: wanted size and height limit on the video
// tool base.
#include <filesystem>

#include "blocks/helpers.h"
#include "blocks/shell.h"
#include "text/utf8_path.h"
#include "tools/tools_video.h"
#include "tools/tools_video/video_compress_logic.h"

namespace tools_video {

namespace fs = std::filesystem;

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

bool VideoCompress::confirm(const std::string& source) {
    const double mb = helpers::num(*target, compress::DEFAULT_MB);
    std::error_code ec;
    auto bytes = fs::file_size(utext::path_from_utf8(source), ec);
    if (ec || !compress::small_already_at(static_cast<double>(bytes), mb)) return true;
    return helpers::ask(compress::SMALL_ALREADY_TITLE,
                        compress::small_already(static_cast<double>(bytes), mb));
}

Conversion VideoCompress::conversion(const std::string& source, const FfmpegJob& job,
                                     double) const {
    compress::Settings s{
        source, job.output, helpers::num(*target, compress::DEFAULT_MB), secs,
        std::string(compress::RES[helpers::chosen_index(res, compress::RES.size()).value_or(0)])};
    return [s = std::move(s)](ConvertRun& r) { return compress::convert(s, r).result; };
}

}  // namespace tools_video
