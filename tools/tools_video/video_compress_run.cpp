// The compressor's run on the worker thread: one pass, and a second one
// when the first came out over the wanted size.
#include <filesystem>

#include "platform/files.h"
#include "text/utf8_path.h"
#include "tools/tools_video/video_base_logic.h"
#include "tools/tools_video/video_compress_logic.h"

namespace tools_video::compress {

namespace fs = std::filesystem;

namespace {

double size_of(const fs::path& p) {
    std::error_code ec;
    auto n = fs::file_size(p, ec);
    return ec ? 0 : static_cast<double>(n);
}

}  // namespace

Compressed convert(const Settings& s, ConvertRun& run) {
    const fs::path target = utext::path_from_utf8(media_arg(utext::path_from_utf8(run.output)));
    // Without sound the picture may take the sound's share of the budget.
    const bool audio = !ffmpeg::probe(utext::path_from_utf8(s.src)).audio_codecs.empty();
    const double wanted = wanted_bytes(s.size_mb);
    const double first_bps = video_bps(s.size_mb, s.secs, audio);

    platform::remove_stale_parts(target);
    // Each pass writes a part file; only the pass that is kept becomes the
    // output, so a stop or a failure leaves the earlier file as it was.
    std::optional<platform::PartFile> kept;
    kept.emplace(target, ".mp4");
    ffmpeg::run_ffmpeg(encode_args(s.src, utext::utf8_of(kept->path()), first_bps, s.res), s.secs,
                       run.progress, run.stop);
    Compressed c;
    c.passes = 1;
    double bytes = size_of(kept->path());
    if (needs_second_pass(bytes, wanted)) {
        const double audio_bytes = audio ? AUDIO_BPS * s.secs / 8 : 0;
        const double bps = second_pass_bps(first_bps, bytes, wanted, audio_bytes);
        kept.reset();
        kept.emplace(target, ".mp4");
        ffmpeg::run_ffmpeg(encode_args(s.src, utext::utf8_of(kept->path()), bps, s.res), s.secs,
                           run.progress, run.stop);
        c.passes = 2;
        bytes = size_of(kept->path());
    }
    kept->commit();
    c.result.output = run.output;
    c.result.headline = headline(size_of(utext::path_from_utf8(s.src)), bytes, wanted);
    return c;
}

}  // namespace tools_video::compress
