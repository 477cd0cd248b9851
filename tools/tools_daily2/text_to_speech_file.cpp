#include "tools/tools_daily2/text_to_speech_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "platform/files.h"
#include "text/bidi.h"
#include "text/utext.h"
#include "text/utf8_path.h"
#include "tools/ffmpeg.h"
#include "tools/tools_daily2/text_to_speech_logic.h"

namespace tools_daily2::speech_file {

namespace fs = std::filesystem;

namespace {

// Writes `text` as speech to `wav`; with `words`, collects the words the
// engine wrote (its listener runs on this thread, inside the run).
void speak_to(platform::SpeechEngine& engine, const std::string& text, const fs::path& wav,
              helpers::BgControl& control, std::vector<subtitles::Word>* words) {
    auto hook = control.on_cancel([&engine] { stop_quietly(engine); });
    if (words)
        engine.queue_file_with_words(text, utext::utf8_of(wav),
                                     [words](const platform::SpeechEngine::WrittenWord& w) {
                                         words->push_back({w.offset, w.length, w.seconds()});
                                     });
    else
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
    return "مينفعش أحفظ في «" + bidi::ltr(utext::utf8_of(chosen)) +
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
    // The chunks before the samples: "fmt " and whatever else a writer
    // puts there (a longer "fmt ", "fact", "LIST"), within a bounded head.
    std::ifstream in(wav, std::ios::binary);
    std::string h(4096, '\0');
    in.read(h.data(), static_cast<std::streamsize>(h.size()));
    h.resize(static_cast<std::size_t>(in.gcount()));
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(h[at + i]);
        return v;
    };
    if (h.size() < 12 || h.compare(0, 4, "RIFF") != 0 || h.compare(8, 4, "WAVE") != 0) return 0;
    std::uint32_t byte_rate = 0;
    for (std::size_t at = 12; at + 8 <= h.size();) {
        const std::uint32_t size = u32(at + 4);
        if (h.compare(at, 4, "fmt ") == 0 && at + 20 <= h.size()) byte_rate = u32(at + 16);
        if (h.compare(at, 4, "data") == 0) return byte_rate ? double(size) / byte_rate : 0;
        at += 8 + std::size_t(size) + (size & 1);
    }
    return 0;
}

fs::path subtitle_path(std::string_view chosen) {
    fs::path p = utext::path_from_utf8(chosen);
    // A sound saved under a ".srt" name in any letter case keeps it.
    const std::string ext = utext::to_lower(utext::utf8_of(p.extension()));
    if (ext == ".srt") return utext::path_from_utf8(std::string(chosen) + ".srt");
    return p.replace_extension(".srt");
}

namespace {

void write_parts(platform::SpeechEngine& engine, const std::string& text, const std::string& chosen,
                 helpers::BgControl& control, std::atomic<Step>& step,
                 const std::optional<SubtitleRequest>& request) {
    const fs::path target = utext::path_from_utf8(chosen);
    const bool with_subtitles = request && engine.reports_written_words();
    // Part files of a copy that was killed midway go now.
    platform::remove_stale_parts(target);
    if (with_subtitles) platform::remove_stale_parts(subtitle_path(chosen));
    step = Step::speech;
    platform::PartFile wav(target, ".wav");
    std::vector<subtitles::Word> words;
    speak_to(engine, text, wav.path(), control, with_subtitles ? &words : nullptr);
    // The subtitles are timed against the samples as written, and wait as
    // a part file until the sound they belong to is in place.
    std::optional<platform::PartFile> srt;
    if (with_subtitles) {
        srt.emplace(subtitle_path(chosen), ".srt");
        srt->write(subtitles::srt(subtitles::build_cues(
            request->original, words, wav_seconds(wav.path()), request->to_original)));
    }
    if (!is_mp3(chosen)) {
        wav.commit();
        if (srt) srt->commit();
        return;
    }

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
    if (srt) srt->commit();
}

}  // namespace

void write(platform::SpeechEngine& engine, const std::string& text, const std::string& chosen,
           helpers::BgControl& control, std::atomic<Step>& step,
           const std::optional<SubtitleRequest>& request) {
    // Failures to write tell the user the chosen name and why, never the
    // name of a part file they did not choose.
    try {
        write_parts(engine, text, chosen, control, step, request);
    } catch (const platform::WavWriteError& e) {
        throw std::runtime_error(reader::write_failure(chosen, e.code));
    } catch (const std::system_error& e) {
        throw std::runtime_error(reader::write_failure(chosen, e.code()));
    }
}

std::string saved_text(std::string_view chosen, bool with_subtitles) {
    std::string out = std::string(SAVED) + bidi::ltr(chosen);
    if (with_subtitles)
        out += std::string(SUBTITLES_SAVED) + bidi::ltr(utext::utf8_of(subtitle_path(chosen)));
    return out;
}

}  // namespace tools_daily2::speech_file
