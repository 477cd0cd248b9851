// The reels converter's page: mode and span rows on the video tool base.
#include "blocks/helpers.h"
#include "tools/tools_video.h"
#include "tools/tools_video/reels_converter_logic.h"
#include "tools/tools_video/video_page.h"

namespace tools_video {

ReelsConverter::ReelsConverter() : VideoBase(button) {}

void ReelsConverter::build(const tk::Widget& p) {
    helpers::header(p, name, description);
    // Shared by the two callbacks below and by options_. The callbacks read the fields at the
    // moment they are called, so a change on the page counts without rebuilding anything.
    auto o = std::make_shared<Options>();
    options_ = o;
    // The page holds the options; they hold no page.
    auto rows = base_ui(
        p, {.job =
                [o](const std::string& source, double) {
                    return reels::args(
                        source,
                        static_cast<long long>(
                            helpers::chosen_index(o->mode, reels::MODES.size()).value_or(0)),
                        helpers::num(*o->t0), helpers::num(*o->t1));
                },
            .output_secs =
                [o](double secs) {
                    return reels::effective_secs(helpers::num(*o->t0), helpers::num(*o->t1), secs);
                }});
    // The callbacks above dereference both fields, so these must be filled before a job is asked
    // for; base_ui stores the callbacks without calling them. A start of 0 adds no "-ss" to the
    // arguments.
    o->t0.emplace(tk::Value("0"));
    o->t1.emplace(tk::Value(""));

    auto how = helpers::row(rows);
    tk::make(how, "ttk::label", {{"-text", "الطريقة:"}}).pack({{"-side", "right"}});
    o->mode = helpers::drop_down(how, reels::MODES, 28, 0, {{"-justify", "right"}});

    auto span = helpers::row(rows);
    helpers::labeled(span, "من ثانية:", *o->t0, 7, {}, helpers::Direction::Ltr);
    helpers::labeled(span, "لحد ثانية (فاضي = للآخر):", *o->t1, 7, {}, helpers::Direction::Ltr);
}

}  // namespace tools_video
