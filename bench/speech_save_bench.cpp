// Saving a long Arabic text as speech, against espeak-ng's own program
// doing the same work: WAV straight from the engine, and MP3 through an
// intermediate WAV converted by FFmpeg at 160 kb/s. Same voice ("ar") and
// rate (175 words per minute) on both sides.
//
// Run: build/bench/speech_save_bench --benchmark_repetitions=3
// The ratios saved/espeak of the WAV and of the MP3 pairs are the figures
// that matter; bench/speech_save_ratios.sh prints them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "platform/speech.h"
#include "tools/tools_daily2/text_to_speech_file.h"
#include "tools/tools_video.h"

namespace {

namespace fs = std::filesystem;

constexpr int RATE = 175;
const char* const VOICE = "ar";

// About 5,000 characters of Arabic prose.
std::string arabic_text() {
    const std::string sentence =
        "السلام عليكم، النهارده هنتكلم عن أهمية القراءة في حياتنا اليومية وإزاي تخلينا نفهم الدنيا "
        "أحسن. ";
    std::string text;
    size_t chars = 0;
    while (chars < 5000) {
        text += sentence;
        // Code points, not bytes: every Arabic letter is two bytes of UTF-8.
        for (unsigned char c : sentence) chars += (c & 0xC0) != 0x80;
    }
    return text;
}

fs::path out_dir() {
    fs::path d = fs::temp_directory_path() / "qrn-speech-bench";
    fs::create_directories(d);
    return d;
}

std::shared_ptr<platform::SpeechEngine> engine() {
    static auto e = [] {
        auto made = platform::make_speech_engine();
        made->select_voice(VOICE);
        made->set_rate(RATE);
        return made;
    }();
    return e;
}

void save(const std::string& text, const std::string& path) {
    helpers::BgControl control;
    std::atomic<tools_daily2::speech_file::Step> step;
    tools_daily2::speech_file::write(*engine(), text, path, control, step);
}

void espeak_wav(const std::string& text, const fs::path& wav) {
    auto out = platform::run(
        {"espeak-ng", "-v", VOICE, "-s", std::to_string(RATE), "-w", wav.string(), text});
    if (out.status != 0) throw std::runtime_error("espeak-ng failed");
}

void BM_SaveWav(benchmark::State& state) {
    const auto text = arabic_text();
    const auto path = (out_dir() / "saved.wav").string();
    for (auto _ : state) save(text, path);
}
BENCHMARK(BM_SaveWav)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EspeakWav(benchmark::State& state) {
    const auto text = arabic_text();
    const auto path = out_dir() / "espeak.wav";
    for (auto _ : state) espeak_wav(text, path);
}
BENCHMARK(BM_EspeakWav)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveMp3(benchmark::State& state) {
    const auto text = arabic_text();
    const auto path = (out_dir() / "saved.mp3").string();
    for (auto _ : state) save(text, path);
}
BENCHMARK(BM_SaveMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EspeakMp3(benchmark::State& state) {
    const auto text = arabic_text();
    const auto wav = out_dir() / "espeak-mid.wav";
    const auto mp3 = out_dir() / "espeak.mp3";
    for (auto _ : state) {
        espeak_wav(text, wav);
        auto out = platform::run({"ffmpeg", "-y", "-nostdin", "-loglevel", "error", "-i",
                                  wav.string(), "-b:a", "160k", mp3.string()});
        if (out.status != 0) throw std::runtime_error("ffmpeg failed");
        fs::remove(wav);
    }
}
BENCHMARK(BM_EspeakMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
