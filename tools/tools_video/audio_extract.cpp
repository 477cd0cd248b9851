// The audio extractor's page: the bit rate row on the video tool base.
#include "blocks/helpers.h"
#include "tools/tools_video.h"
#include "tools/tools_video/audio_extract_logic.h"

namespace tools_video {

AudioExtract::AudioExtract() : VideoBase(button) {}

void AudioExtract::build(const tk::Widget& p) {
    helpers::header(p, name, description);
    base_ui(p);

    auto r = helpers::row(options);
    tk::make(r, "ttk::label", {{"-text", "الجودة:"}}).pack({{"-side", "right"}});
    q = helpers::drop_down(r, audio_extract::QUALITIES, 7);
}

FfmpegJob AudioExtract::ffmpeg_args(const std::string& source) const {
    const auto& all = audio_extract::QUALITIES;
    return audio_extract::args(source, all[helpers::chosen_index(q, all.size()).value_or(0)]);
}

}  // namespace tools_video
