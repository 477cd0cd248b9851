// The audio extractor's page: the bit rate row on the video tool base.
#include "blocks/helpers.h"
#include "tools/tools_video.h"
#include "tools/tools_video/audio_extract_logic.h"
#include "tools/tools_video/video_page.h"

namespace tools_video {

AudioExtract::AudioExtract() : VideoBase(button) {}

void AudioExtract::build(const tk::Widget& p) {
    helpers::header(p, name, description);
    auto o = std::make_shared<Options>();
    options_ = o;
    auto quality = [o] {
        const auto& all = audio_extract::QUALITIES;
        return all[helpers::chosen_index(o->q, all.size()).value_or(0)];
    };
    auto rows =
        base_ui(p, {.job =
                        [=](const std::string& source, double) {
                            // A copy's file type is known once the worker has looked
                            // at the sound; until then the job is the MP3 that a
                            // sound without a file of its own becomes.
                            auto q = quality();
                            if (q == audio_extract::ORIGINAL) q = audio_extract::highest_rate();
                            return audio_extract::args(source, q);
                        },
                    .output_secs = {},
                    .confirm = {},
                    // Looks at the source's sound first: none stops the run with a
                    // message, and a copy goes into the file type of its codec.
                    .work =
                        [=](const std::string& source, double secs) {
                            return ConvertWork([source, q = quality(), secs](ConvertRun& r) {
                                return audio_extract::extract(source, q, secs, r);
                            });
                        }});

    auto r = helpers::row(rows);
    tk::make(r, "ttk::label", {{"-text", "الجودة:"}}).pack({{"-side", "right"}});
    o->q = helpers::drop_down(r, audio_extract::QUALITIES, 7);
}

}  // namespace tools_video
