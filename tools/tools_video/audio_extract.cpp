// The audio extractor's page: the bit rate row on the video tool base.
#include "blocks/helpers.h"
#include "tools/tools_video.h"
#include "tools/tools_video/audio_extract_logic.h"

namespace tools_video {

AudioExtract::AudioExtract() : VideoBase(button) {}

// The job is handed over before the drop-down exists, because base_ui returns the frame the
// drop-down sits in. Sharing `o` lets the job read o->q when it is called, after build has filled
// it.
void AudioExtract::build(const tk::Widget& p) {
    helpers::header(p, name, description);
    auto o = std::make_shared<Options>();
    options_ = o;
    auto rows =
        base_ui(p, {.job =
                        [o](const std::string& source, double) {
                            const auto& all = audio_extract::QUALITIES;
                            // With no choice to read, the first quality is used.
                            return audio_extract::args(source, all[helpers::chosen_index(o->q, all.size()).value_or(0)]);
                        },
                    .output_secs = {}});

    auto r = helpers::row(rows);
    tk::make(r, "ttk::label", {{"-text", "الجودة:"}}).pack({{"-side", "right"}});
    o->q = helpers::drop_down(r, audio_extract::QUALITIES, 7);
}

}  // namespace tools_video
