#include "tools/tools_daily2/text_to_speech_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "platform/files.h"
#include "text/utf8_path.h"
#include "tools/ffmpeg.h"
#include "tools/tools_daily2/text_to_speech_logic.h"

namespace tools_daily2::speech_file {

namespace fs = std::filesystem;

namespace {

void speak_to(platform::SpeechEngine& engine, const std::string& text, const fs::path& wav,
              helpers::BgControl& control) {
    auto hook = control.on_cancel([&engine] { stop_quietly(engine); });
    engine.queue_file(text, utext::utf8_of(wav));
    // A cancel whose stop came before the text was queued has not reached
    // it.
    if (control.cancelled()) {
        stop_quietly(engine);
        throw Cancelled();
    }
    engine.run_with_progress([&control](double share) { control.progress = share * 100; });
    if (control.cancelled()) throw Cancelled();
}

}  // namespace

void stop_quietly(platform::SpeechEngine& e) {
    try {
        e.stop();
    } catch (...) {
        // A failed stop request changes nothing the user could act on; the
        // run then ends on its own.
    }
}

bool is_mp3(std::string_view chosen) {
    if (chosen.size() < 4) return false;
    std::string_view end = chosen.substr(chosen.size() - 4);
    return std::equal(end.begin(), end.end(), ".mp3", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

std::optional<std::string> unusable_target(const fs::path& chosen) {
    std::error_code ec;
    auto st = fs::status(chosen, ec);
    if (ec || !fs::exists(st) || fs::is_regular_file(st)) return std::nullopt;
    return "مينفعش أحفظ في «" + utext::utf8_of(chosen) +
           "»: ده مش ملف عادي (فولدر أو pipe أو جهاز). اختار اسم ملف تاني.";
}

fs::path intermediate_wav(std::string_view chosen) {
    std::string base(chosen.substr(0, chosen.size() >= 4 ? chosen.size() - 4 : 0));
    fs::path p = utext::path_from_utf8(base + ".wav");
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(p, ec)); ++n)
        p = utext::path_from_utf8(base + " (" + std::to_string(n) + ").wav");
    return p;
}

std::vector<std::string> mp3_args(const fs::path& wav, const fs::path& mp3) {
    // Absolute paths: a name that starts with "-" or holds ":" stays a file.
    return {"-i", ffmpeg::media_arg(wav), "-b:a", "160k", ffmpeg::media_arg(mp3)};
}

double wav_seconds(const fs::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    unsigned char h[44] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return 0;
    auto u32 = [&](int at) {
        return std::uint32_t(h[at]) | std::uint32_t(h[at + 1]) << 8 |
               std::uint32_t(h[at + 2]) << 16 | std::uint32_t(h[at + 3]) << 24;
    };
    std::uint32_t byte_rate = u32(28), data = u32(40);
    return byte_rate ? double(data) / byte_rate : 0;
}

namespace {

void write_parts(platform::SpeechEngine& engine, const std::string& text, const std::string& chosen,
                 helpers::BgControl& control, std::atomic<Step>& step) {
    const fs::path target = utext::path_from_utf8(chosen);
    // Part files of a copy that was killed midway go now.
    platform::remove_stale_parts(target);
    step = Step::speech;
    platform::PartFile wav(target, ".wav");
    speak_to(engine, text, wav.path(), control);
    if (!is_mp3(chosen)) return wav.commit();

    step = Step::conversion;
    control.progress = 0;
    // The ".mp3" ending tells FFmpeg the format.
    platform::PartFile mp3(target, ".mp3");
    try {
        ffmpeg::FfmpegStop ffmpeg_stop;
        auto hook = control.on_cancel([&ffmpeg_stop] { ffmpeg_stop.stop(); });
        ffmpeg::run_ffmpeg(
            mp3_args(wav.path(), mp3.path()), wav_seconds(wav.path()),
            [&control](double pct) { control.progress = pct; }, ffmpeg_stop);
    } catch (...) {
        if (control.cancelled()) throw Cancelled();
        // The speech itself is kept for the user to convert otherwise.
        wav.commit(intermediate_wav(chosen));
        throw;
    }
    if (control.cancelled()) throw Cancelled();
    mp3.commit();
}

}  // namespace

void write(platform::SpeechEngine& engine, const std::string& text, const std::string& chosen,
           helpers::BgControl& control, std::atomic<Step>& step) {
    // Failures to write tell the user the chosen name and why, never the
    // name of a part file they did not choose.
    try {
        write_parts(engine, text, chosen, control, step);
    } catch (const platform::WavWriteError& e) {
        throw std::runtime_error(reader::write_failure(chosen, e.code));
    } catch (const std::system_error& e) {
        throw std::runtime_error(reader::write_failure(chosen, e.code()));
    }
}

}  // namespace tools_daily2::speech_file
