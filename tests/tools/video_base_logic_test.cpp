#include "tools/tools_video/video_base_logic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "tests/support/scratch.h"
#include "tools/tools_video.h"

namespace fs = std::filesystem;
using namespace tools_video::video_base;
using testing_support::ScratchDir;
using testing_support::write_file;

namespace {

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
        {75.9, 5242880, "المدة: 1:15 — الحجم: 5.0 MB"},
        {7200, 0, "المدة: 120:00 — الحجم: 0.0 B"},
        {59.9, 1536, "المدة: 0:59 — الحجم: 1.5 KB"},
        {0, 100, "المدة: 0:00 — الحجم: 100.0 B"},
        {605, 1024, "المدة: 10:05 — الحجم: 1.0 KB"},
        {-3, 0, "المدة: 0:00 — الحجم: 0.0 B"},
        {std::numeric_limits<double>::infinity(), 0, "المدة: 0:00 — الحجم: 0.0 B"},
    };
    for (const auto& c : cases) EXPECT_EQ(info_text(c.secs, c.bytes), c.text) << c.secs;
}

TEST(VideoBaseLogic, ResultLines) {
    EXPECT_EQ(done_text(10485760, 1536, "/v/a - صوت.mp3"),
              "خلصنا ✔\nالحجم: 10.0 MB ← 1.5 KB\n/v/a - صوت.mp3");
}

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

TEST(VideoBaseLogic, StoppedRunRemovesOnlyWhatItWrote) {
    ScratchDir dir;
    auto untouched = dir / "old - ريلز.mp4";
    write_file(untouched, "a finished output of an earlier run");
    auto before = stamp(untouched);
    ASSERT_TRUE(before);
    remove_partial(untouched, before);
    EXPECT_TRUE(fs::exists(untouched));

    // FFmpeg replacing the file (truncated, then written) makes it partial.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    write_file(untouched, "half");
    remove_partial(untouched, before);
    EXPECT_FALSE(fs::exists(untouched));

    auto fresh = dir / "new - ريلز.mp4";
    remove_partial(fresh, std::nullopt);  // never written: nothing to do
    write_file(fresh, "half");
    remove_partial(fresh, std::nullopt);
    EXPECT_FALSE(fs::exists(fresh));
}

}  // namespace
