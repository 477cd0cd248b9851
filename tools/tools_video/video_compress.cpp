// The video compressor's page: wanted size and height limit on the video
// tool base.
#include <filesystem>

#include "blocks/helpers.h"
#include "blocks/helpers/shell.h"
#include "text/utf8_path.h"
#include "tools/tools_video.h"
#include "tools/tools_video/video_compress_logic.h"
#include "tools/tools_video/video_page.h"

namespace tools_video {

namespace fs = std::filesystem;

VideoCompress::VideoCompress() : VideoBase(button) {}

void VideoCompress::build(const tk::Widget& p) {
    helpers::header(p, name, description);
    auto o = std::make_shared<Options>();
    options_ = o;
    auto wanted = [o] { return helpers::num(*o->target, compress::DEFAULT_MB); };
    auto limit = [o] {
        return compress::RES[helpers::chosen_index(o->res, compress::RES.size()).value_or(0)];
    };
    auto rows = base_ui(
        p,
        {.job = [=](const std::string& source,
                    double secs) { return compress::args(source, wanted(), secs, limit()); },
         .output_secs = {},
         // A source already no larger than the wanted size is converted
         // only when the user says so.
         .confirm =
             [=](const std::string& source) {
                 std::error_code ec;
                 auto bytes = fs::file_size(utext::path_from_utf8(source), ec);
                 const double mb = wanted();
                 if (ec || !compress::small_already_at(static_cast<double>(bytes), mb)) return true;
                 return helpers::ask(compress::SMALL_ALREADY_TITLE,
                                     compress::small_already(static_cast<double>(bytes), mb));
             },
         // Converts, then once more at a lower rate when the file came
         // out over the wanted size.
         .work =
             [=](const std::string& source, double secs) {
                 compress::Settings s{source, wanted(), secs, std::string(limit())};
                 return ConvertWork([s](ConvertRun& r) { return compress::convert(s, r).result; });
             }});
    o->target.emplace(tk::Value("16"));

    auto r = helpers::row(rows);
    helpers::labeled(r, "الحجم المطلوب (ميجا):", *o->target, 6, {}, helpers::Direction::Ltr);
    tk::make(r, "ttk::label", {{"-text", "أقصى جودة:"}}).pack({{"-side", "right"}});
    o->res = helpers::drop_down(r, compress::RES, 7);
}

}  // namespace tools_video
