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
    auto quality = all[helpers::chosen_index(q, all.size()).value_or(0)];
    // A copy's file type is known once the worker has looked at the sound;
    // until then the job is the MP3 that a sound without a file of its own
    // becomes.
    if (quality == audio_extract::ORIGINAL) quality = audio_extract::highest_rate();
    return audio_extract::args(source, quality);
}

Conversion AudioExtract::conversion(const std::string& source, const FfmpegJob&,
                                    double total) const {
    const auto& all = audio_extract::QUALITIES;
    return [source, quality = all[helpers::chosen_index(q, all.size()).value_or(0)],
            total](ConvertRun& r) { return audio_extract::extract(source, quality, total, r); };
}

}  // namespace tools_video
