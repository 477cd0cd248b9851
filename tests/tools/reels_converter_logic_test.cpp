/*
 * Checks how a source path, a mode and trim times become an FFmpeg command, an output path and an
 * expected length, without running FFmpeg. The filter graphs are spelled out in full, and tail()
 * sets one into the fixed part of the command, so a test adds only the trim options that precede
 * it. Comparisons are on exact strings, so a reordered option fails too.
 */
#include "tools/tools_video/reels_converter_logic.h"

#include <gtest/gtest.h>

#include <limits>

#include "text/utf8_path.h"
#include "tools/tools_video.h"

using namespace tools_video;

namespace {

// An absolute folder on every system (C:\v on Windows), so the
// paths stay as given.
const std::string V = utext::utf8_of(std::filesystem::absolute(utext::path_from_utf8("/v")));

using Strings = std::vector<std::string>;

// One copy of the picture covers the frame, cropped and blurred; the other is fitted whole and
// centred over it. A 1000x1000 source gives a 1080x1080 front with 420 blurred rows above and
// below.
const char* const BLUR =
    "[0:v]split=2[a][b];[a]scale=1080:1920:force_original_aspect_ratio=increase,crop=1080:1920,"
    "boxblur=25:5[bg];[b]scale=1080:1920:force_original_aspect_ratio=decrease[fg];[bg][fg]overlay="
    "(W-w)/2:(H-h)/2,setsar=1[v]";
const char* const CROP =
    "[0:v]scale=1080:1920:force_original_aspect_ratio=increase,crop=1080:1920,setsar=1[v]";
const char* const BLACK =
    "[0:v]scale=1080:1920:force_original_aspect_ratio=decrease,pad=1080:1920:(ow-iw)/2:(oh-ih)/2:"
    "black,setsar=1[v]";

// The question mark in "0:a?" makes the sound optional, so a silent clip still converts.
Strings tail(const std::string& graph, const std::string& src, const std::string& out) {
    return {"-i",   src,       "-filter_complex", graph,        "-map", "[v]", "-map", "0:a?",
            "-c:v", "libx264", "-preset",         "veryfast",   "-crf", "21",  "-c:a", "aac",
            "-b:a", "160k",    "-movflags",       "+faststart", out};
}

TEST(ReelsLogic, ModesPickTheirFilterGraph) {
    EXPECT_EQ(reels::MODES.size(), 3u);
    EXPECT_EQ(reels::filter_graph(0), BLUR);
    EXPECT_EQ(reels::filter_graph(1), CROP);
    EXPECT_EQ(reels::filter_graph(2), BLACK);
    // A mode outside the list falls back to black bars instead of failing.
    EXPECT_EQ(reels::filter_graph(7), BLACK);
}

TEST(ReelsLogic, TrimArgumentsAndTotals) {
    struct Case {
        double start, end, secs;
        Strings trim;  // before "-i"
        double total;
    };
    // An end of 0 means the end of the clip, so 10 to 0 of 42.5 seconds totals 32.5. Otherwise the
    // total is end minus start: -3 to 20 gives 23, though no "-ss" is written. Results below 1 are
    // raised to 1, as for 12.5 to 13.
    const Case cases[] = {
        {0, 0, 42.5, {}, 42.5},
        {0, 0, 0, {}, 1},  // no duration: the total is never 0
        {10, 0, 42.5, {"-ss", "10.0"}, 32.5},
        {10, 0, 5, {"-ss", "10.0"}, 1},
        {10, 25, 42.5, {"-ss", "10.0", "-to", "25.0"}, 15},
        {12.5, 13, 42.5, {"-ss", "12.5", "-to", "13.0"}, 1},
        {0, 20, 42.5, {"-to", "20.0"}, 20},
        {-3, 20, 42.5, {"-to", "20.0"}, 23},
        {0, -5, 42.5, {}, 1},  // no "-to", but the total counts the end
        {15, 0, 0, {"-ss", "15.0"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " .. " << c.end);
        auto job = reels::args(V + "/clip.mp4", 0, c.start, c.end);
        Strings want = c.trim;
        auto rest = tail(BLUR, V + "/clip.mp4", V + "/clip - ريلز.mp4");
        want.insert(want.end(), rest.begin(), rest.end());
        EXPECT_EQ(job.args, want);
        EXPECT_EQ(job.output, V + "/clip - ريلز.mp4");
        EXPECT_DOUBLE_EQ(reels::effective_secs(c.start, c.end, c.secs), c.total);
    }
}

TEST(ReelsLogic, RefusesAnEndNotAfterTheStartAndTimesThatAreNoNumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double start, end;
    };
    // Equal times are refused like reversed ones. NaN and infinities are refused in either field,
    // even beside a 0 that otherwise means no limit.
    const Case cases[] = {{10, 10}, {10, 5},  {0.5, 0.25}, {nan, 0}, {0, nan},
                          {inf, 0}, {0, inf}, {-inf, 5},   {0, -inf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " .. " << c.end);
        try {
            reels::args(V + "/clip.mp4", 1, c.start, c.end);
            ADD_FAILURE() << "converted";
        } catch (const Refusal& r) {
            EXPECT_EQ(std::string(r.what()), reels::END_BEFORE_START);
        }
    }
}

TEST(ReelsLogic, PathsStayFiles) {
    const std::string dir = V + "/a b";
    auto job = reels::args(dir + "/-clip $(x).mov", 2, 0, 0);
    EXPECT_EQ(job.args, tail(BLACK, dir + "/-clip $(x).mov", dir + "/-clip $(x) - ريلز.mp4"));
    // A relative name beginning with "-" is made absolute, never an option.
    auto rel = reels::args("-x.mp4", 1, 0, 0);
    EXPECT_EQ(rel.output, "-x - ريلز.mp4");
    const auto here = std::filesystem::current_path();
    // With no trim options the source follows "-i" at index 1. The output field stays relative
    // while the command gets absolute paths.
    EXPECT_EQ(rel.args[1], utext::utf8_of(here / "-x.mp4"));
    EXPECT_EQ(rel.args.back(), utext::utf8_of(here / utext::path_from_utf8("-x - ريلز.mp4")));
}

}  // namespace
