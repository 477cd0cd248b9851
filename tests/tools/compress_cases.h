// The compressor's table of sources and wanted sizes, shared by its size
// test and its benchmark (bench/video_size_sound_bench.cpp). No gtest here.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tools/ffmpeg.h"

namespace compress_cases {

// Sources kept small in pixels so that a pass takes seconds; noise on every
// frame, so the encoder spends every bit it is given.
struct Source {
    int width, height, rate;
    double seconds;
    int channels;  // 0: no sound
    bool vfr;      // frames dropped at random: a variable frame rate
};

struct Case {
    const char* name;
    Source source;
    double mb;  // the wanted size
};

inline const Case CASES[] = {
    {"Cfr10s1MB", {320, 240, 25, 10, 1, false}, 1},
    {"Cfr10s5MB", {320, 240, 25, 10, 1, false}, 5},
    {"Vfr10s2MB", {320, 240, 25, 10, 2, true}, 2},
    {"NoSound10s1MB", {320, 240, 25, 10, 0, false}, 1},
    {"Surround10s3MB", {320, 240, 25, 10, 6, false}, 3},
    {"Long2min5MB", {160, 120, 10, 120, 2, false}, 5},
    // Too short for the encoder's rate control to settle: the first pass
    // comes out some 18 % over, the second under.
    {"Short2s1MB", {1280, 720, 30, 2, 1, false}, 1},
    // A source smaller than the wanted size.
    {"Cfr10s25MB", {320, 240, 25, 10, 1, false}, 25},
};

// Writes the source `s` to `p`; throws std::runtime_error when FFmpeg fails.
inline std::filesystem::path make_source(const std::filesystem::path& p, const Source& s) {
    std::string picture = "testsrc2=size=" + std::to_string(s.width) + "x" +
                          std::to_string(s.height) + ":rate=" + std::to_string(s.rate) +
                          ":duration=" + std::to_string(s.seconds) + ",noise=alls=40:allf=t";
    if (s.vfr) picture += ",select='lt(random(0)\\,0.6)'";
    std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error",
                                  "-y",     "-f",           "lavfi",    "-i",        picture};
    if (s.channels)
        argv.insert(argv.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=440:duration=" + std::to_string(s.seconds), "-c:a",
                                 "aac", "-ac", std::to_string(s.channels), "-shortest"});
    if (s.vfr) argv.insert(argv.end(), {"-vsync", "vfr"});
    argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                             ffmpeg::media_arg(p)});
    auto out = platform::run(argv, 300);
    if (out.status != 0) throw std::runtime_error("could not make the source: " + out.err);
    return p;
}

}  // namespace compress_cases
