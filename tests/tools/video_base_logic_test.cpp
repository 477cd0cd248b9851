/*
 * Checks the plain functions behind the video tools: output names, the Arabic lines shown to the
 * user, the time-left estimate, number texts for FFmpeg, file identity and the swap of an output
 * path. No window is opened and no FFmpeg runs. Several tests walk a table of inputs beside their
 * exact results, so a change of wording, rounding or clamping has to be made in the table as well.
 * The tests share no state, and the file identity test alone needs the disk.
 */
#include "tools/tools_video/video_base_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "tests/support/scratch.h"
#include "tools/tools_video.h"

namespace fs = std::filesystem;
using namespace tools_video::video_base;
using testing_support::ScratchDir;
using testing_support::write_file;

namespace {

// The extension is looked for in the last path component, so the dot in /my.folder/noext is left
// alone. Leading dots belong to the name (.hidden has no extension), while a lone trailing dot is
// dropped. The free function and the class's own out_path must agree.
TEST(VideoBaseLogic, OutputNameReplacesOnlyTheFileNamesExtension) {
    struct Case {
        const char* src;
        const char* suffix;
        const char* ext;
        const char* out;
    };
    const Case cases[] = {
        {"/clips/trip.mov", "ريلز", ".mp4", "/clips/trip - ريلز.mp4"},
        {"/v/clip.mp4", "ريلز", ".mp4", "/v/clip - ريلز.mp4"},
        {"/v/clip.mov", "صوت", ".mp3", "/v/clip - صوت.mp3"},
        {"/v/a.b.c.mkv", "مضغوط", ".mp4", "/v/a.b.c - مضغوط.mp4"},
        {"/v/noext", "صوت", ".mp3", "/v/noext - صوت.mp3"},
        {"/my.folder/noext", "صوت", ".mp3", "/my.folder/noext - صوت.mp3"},
        {"/v/.hidden", "صوت", ".mp3", "/v/.hidden - صوت.mp3"},
        {"/v/..hidden", "صوت", ".mp3", "/v/..hidden - صوت.mp3"},
        {"/v/.hidden.mkv", "صوت", ".mp3", "/v/.hidden - صوت.mp3"},
        {"/v/trailing.", "صوت", ".mp3", "/v/trailing - صوت.mp3"},
        {"clip.webm", "صوت", ".mp3", "clip - صوت.mp3"},
        // A Windows-looking name is one file name here; its last dot still
        // starts the extension.
        {"D:\\clips\\trip.mov", "ريلز", ".mp4", "D:\\clips\\trip - ريلز.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        EXPECT_EQ(out_path(c.src, c.suffix, c.ext), c.out);
        EXPECT_EQ(tools_video::VideoBase::out_path(c.src, c.suffix, c.ext), c.out);
    }
}

TEST(VideoBaseLogic, InfoShowsWholeMinutesAndSeconds) {
    struct Case {
        double secs, bytes;
        const char* text;
    };
    const Case cases[] = {
        {75.9, 5242880, "المدة: 1:15 — الحجم: \u20685.0 MB\u2069"},
        {7200, 0, "المدة: 120:00 — الحجم: \u20680.0 B\u2069"},
        {59.9, 1536, "المدة: 0:59 — الحجم: \u20681.5 KB\u2069"},
        {0, 100, "المدة: 0:00 — الحجم: \u2068100.0 B\u2069"},
        {605, 1024, "المدة: 10:05 — الحجم: \u20681.0 KB\u2069"},
        {-3, 0, "المدة: 0:00 — الحجم: \u20680.0 B\u2069"},
        {std::numeric_limits<double>::infinity(), 0, "المدة: 0:00 — الحجم: \u20680.0 B\u2069"},
    };
    for (const auto& c : cases) EXPECT_EQ(info_text(c.secs, c.bytes), c.text) << c.secs;
}

TEST(VideoBaseLogic, ResultLines) {
    // The source size comes first, then the output's. The path sits in a left-to-right isolate,
    // U+2066, which holds its direction even when it contains Arabic.
    EXPECT_EQ(
        done_text(10485760, 1536, "/v/a - صوت.mp3"),
        "خلصنا ✔\nالحجم: \u206810.0 MB\u2069 ← \u20681.5 KB\u2069\n\u2066/v/a - صوت.mp3\u2069");
    EXPECT_EQ(finished_text(75.9, 10485760, 1536),
              "خلص في 1:15 — \u206810.0 MB\u2069 ← \u20681.5 KB\u2069");
}

// The percentage is cut to a whole number and held within 0 to 100, with NaN shown as 0. Without
// an estimate the time part is left out.
TEST(VideoBaseLogic, ProgressBesideTheBar) {
    struct Case {
        double pct;
        std::optional<double> left;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, std::nullopt, "0%"},      {42.9, 83.4, "42% — فاضل 1:23"},
        {100, 0, "100% — فاضل 0:00"}, {-3, std::nullopt, "0%"},  // FFmpeg's start can read below 0
        {140, std::nullopt, "100%"},  {nan, 3600, "0% — فاضل 60:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pct);
        EXPECT_EQ(progress_text(c.pct, c.left), c.text);
    }
}

TEST(VideoBaseLogic, TimeLeftFollowsThePaceSmoothly) {
    TimeLeft t;
    // Arguments are the percentage, then the elapsed seconds. Neither too small a percentage nor
    // too short a time yields a figure.
    t.add(0.5, 10);  // too early to tell
    t.add(10, 0.5);
    EXPECT_FALSE(t.seconds());
    t.add(10, 10);  // 10 % in 10 s: 90 s to go
    ASSERT_TRUE(t.seconds());
    EXPECT_DOUBLE_EQ(*t.seconds(), 90);
    // At an even pace the figure runs down with the clock.
    for (int s = 11; s <= 50; ++s) t.add(s, s);
    // At 50 % after 50 s the pace gives 50 s to go; the tolerance leaves room for smoothing.
    EXPECT_NEAR(*t.seconds(), 50, 1);
    // One sudden stall moves it only part of the way.
    t.add(50, 60);
    // The stall alone would give 60 s (60 s for 50 %, 50 % left), so a smoothed figure must stay
    // below that.
    EXPECT_LT(*t.seconds(), 60 * 50 / 50.0);
    EXPECT_GT(*t.seconds(), 40);
    // Figures that are not numbers change nothing.
    const double before = *t.seconds();
    t.add(std::numeric_limits<double>::quiet_NaN(), 61);
    t.add(60, std::numeric_limits<double>::infinity());
    EXPECT_EQ(*t.seconds(), before);
    t.add(100, 70);
    // Smoothing may keep the figure above 0 even at 100 %, so only a fall is asked for.
    EXPECT_LT(*t.seconds(), before);
}

// The seconds text has a decimal point and no exponent, even for 1e-5 or 1e16. The whole text cuts
// towards zero: 12.5 gives 12, and -0.5 gives 0 without a minus sign.
TEST(VideoBaseLogic, NumbersForFfmpeg) {
    struct Case {
        double v;
        const char* seconds;
        const char* whole;
    };
    const Case cases[] = {
        {5, "5.0", "5"},
        {12.5, "12.5", "12"},
        {10, "10.0", "10"},
        {0.1, "0.1", "0"},
        {1e-5, "0.00001", "0"},
        {1e16, "10000000000000000.0", "10000000000000000"},
        {2778123.6, "2778123.6", "2778123"},
        {-0.5, "-0.5", "0"},
        {-3, "-3.0", "-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(seconds_text(c.v), c.seconds);
        EXPECT_EQ(whole_text(c.v), c.whole);
        // The time reads back as the very same number.
        EXPECT_EQ(std::stod(seconds_text(c.v)), c.v);
    }
}

TEST(VideoBaseLogic, SameFileFollowsLinksAndPaths) {
    ScratchDir dir;
    write_file(dir / "clip.mp4", "video");
    write_file(dir / "other.mp4", "video");
    fs::create_directories(dir / "sub");
    struct Case {
        fs::path a, b;
        bool same;
    };
    const Case cases[] = {
        {dir / "clip.mp4", dir / "clip.mp4", true},
        {dir / "clip.mp4", dir / "sub" / ".." / "clip.mp4", true},
        {dir / "clip.mp4", dir / "other.mp4", false},         // same content, another file
        {dir / "clip.mp4", dir / "clip - مضغوط.mp4", false},  // not there yet
        {dir / "missing.mp4", dir / "missing.mp4", true},
        {dir / "missing.mp4", dir / "clip.mp4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.string() + " | " + c.b.string());
        EXPECT_EQ(same_file(c.a, c.b), c.same);
    }
    // With an error code, a system that refuses links skips the rest instead of throwing; the
    // table above has been checked by then.
    std::error_code ec;
    fs::create_symlink(dir / "clip.mp4", dir / "clip - مضغوط.mp4", ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    EXPECT_TRUE(same_file(dir / "clip.mp4", dir / "clip - مضغوط.mp4"));
    EXPECT_TRUE(same_file(dir / "clip - مضغوط.mp4", dir / "clip.mp4"));
    // This link exists but its target does not, which must read as a different file.
    fs::create_symlink(dir / "gone.mp4", dir / "dangling.mp4", ec);
    EXPECT_FALSE(same_file(dir / "clip.mp4", dir / "dangling.mp4"));
}

TEST(VideoBaseLogic, PartFileTakesTheOutputsPlaceInTheArguments) {
    const std::vector<std::string> args = {"-i", "/v/a.mp4", "-c", "copy", "/v/a - x.mp4"};
    EXPECT_EQ(
        writing_to(args, "/v/a - x.mp4", "/v/.a - x.mp4.1.part.mp4"),
        (std::vector<std::string>{"-i", "/v/a.mp4", "-c", "copy", "/v/.a - x.mp4.1.part.mp4"}));
    // When no argument equals the output path, the list comes back unchanged.
    EXPECT_EQ(writing_to(args, "/v/elsewhere.mp4", "/p"), args);
}

}  // namespace
