// Two measures of the video tools' newer choices, on clips made once:
//
// AudioCopyVsEncode: the sound of a 10-minute clip copied untouched (the
// audio extractor's "as in the source") against re-encoding it to MP3 at
// 192k, both through run_ffmpeg. Counters copy_ms, encode_ms and
// speedup (aim: at least 20).
//
// CompressTable/<case>: the compressor's whole run (probe, first pass, a
// second when the first overshoots) on the size test's table
// (tests/tools/compress_cases.h). Counters
// passes and over_wanted (final size ÷ wanted size; must stay at most 1).
//
//   build/bench/video_size_sound_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/tools/compress_cases.h"
#include "tools/tools_video.h"
#include "tools/tools_video/audio_extract_logic.h"
#include "tools/tools_video/video_compress_logic.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path work_dir() {
    fs::path d = fs::temp_directory_path() / "qrn-size-sound-bench";
    fs::create_directories(d);
    return d;
}

void ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"});
    auto out = platform::run(args, 900);
    if (out.status != 0) throw std::runtime_error("ffmpeg: " + out.err);
}

double ms_of(const std::function<void()>& f) {
    auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void AudioCopyVsEncode(benchmark::State& state) {
    static const fs::path clip = [] {
        auto p = work_dir() / "ten-minutes.mp4";
        if (!fs::exists(p))
            ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=2:duration=600", "-f", "lavfi",
                    "-i", "sine=frequency=440:duration=600", "-ac", "2", "-c:v", "libx264",
                    "-preset", "ultrafast", "-c:a", "aac", "-shortest", p.string()});
        return p;
    }();
    namespace ae = tools_video::audio_extract;
    const std::string src = clip.string();
    const std::string copied = (work_dir() / "copy.m4a").string();
    const std::string encoded = (work_dir() / "encode.mp3").string();
    double copy_ms = 0, encode_ms = 0;
    for (auto _ : state) {
        copy_ms = ms_of([&] { ffmpeg::run_ffmpeg(ae::copy_args(src, copied), 0, {}); });
        encode_ms = ms_of([&] { ffmpeg::run_ffmpeg(ae::mp3_args(src, encoded, "192k"), 0, {}); });
    }
    state.counters["copy_ms"] = copy_ms;
    state.counters["encode_ms"] = encode_ms;
    state.counters["speedup"] = encode_ms / copy_ms;
}
BENCHMARK(AudioCopyVsEncode)->Unit(benchmark::kMillisecond)->Iterations(1);

using compress_cases::Case;

void CompressTable(benchmark::State& state, const Case& c) {
    namespace compress = tools_video::compress;
    auto src = work_dir() / (std::string(c.name) + ".mp4");
    if (!fs::exists(src)) compress_cases::make_source(src, c.source);
    const std::string output = (work_dir() / (std::string(c.name) + "-out.mp4")).string();
    compress::Settings s{src.string(), c.mb, ffmpeg::duration(src), "720p"};
    compress::Compressed done;
    for (auto _ : state) {
        ffmpeg::FfmpegStop stop;
        tools_video::ConvertRun run{stop, {}, output};
        done = compress::convert(s, run);
    }
    state.counters["passes"] = done.passes;
    state.counters["over_wanted"] = double(fs::file_size(output)) / compress::wanted_bytes(c.mb);
    state.counters["source_over_wanted"] =
        double(fs::file_size(src)) / compress::wanted_bytes(c.mb);
}

[[maybe_unused]] const bool registered = [] {
    for (const auto& c : compress_cases::CASES)
        benchmark::RegisterBenchmark((std::string("CompressTable/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { CompressTable(s, c); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
