/*
 * Runs the extractor's page on real clips and probes the MP3 files it writes. Each test makes a
 * clip, chooses it on the page, runs the tool and then compares the file, the progress values and
 * the result text. One clip has a known length and the other has none, which changes what the
 * progress bar can show.
 */
#include <gtest/gtest.h>

#include "tests/tools/video_fixture.h"
#include "tools/tools_video/video_base_logic.h"

using namespace video_testing;
namespace vb = tools_video::video_base;

namespace {

using Extract = ToolPage<tools_video::AudioExtract>;

TEST_F(Extract, Mp3AtTheChosenBitRateShownInTheFileManager) {
    start_file_manager();
    // Read before anything is selected, so this is the page's own starting choice.
    EXPECT_EQ(tool->options()->q.call({"get"}).str(), "192k");
    auto clip = make_clip(dir / "درس (1).mkv", {.seconds = 5});
    choose(clip);
    auto out = fs::path(vb::out_path(clip.string(), "صوت", ".mp3"));
    // Both rates write to the same path, so the second pass also shows that an existing output is
    // replaced: its rate has to be 320k, not the 128k left by the first.
    for (const char* q : {"128k", "320k"}) {
        SCOPED_TRACE(q);
        select(tool->options()->q, q);
        std::vector<double> bars;
        ASSERT_TRUE(run(&bars));
        auto p = probe(out);
        EXPECT_EQ(p.audio_codec, "mp3");
        EXPECT_FALSE(p.video);
        // stod stops at the k, so "128k" gives 128 and the expected rate is 128000.
        EXPECT_NEAR(p.audio_bit_rate, std::stod(q) * 1000, 1000);
        EXPECT_NEAR(p.seconds, 5, 0.1);
        // Rising percentages, ending at 100.
        EXPECT_EQ(bars.back(), 100);
        // The first value is the bar as the last run left it.
        EXPECT_TRUE(std::is_sorted(bars.begin() + 1, bars.end()));
        EXPECT_EQ(result(), vb::done_text(double(fs::file_size(clip)), double(fs::file_size(out)),
                                          out.string()));
    }
    EXPECT_NE(file_manager->requests().find(".mp3"), std::string::npos) << file_manager->requests();
}

TEST_F(Extract, VideoWithoutADurationStillGivesItsSound) {
    // Matroska written to a pipe carries no duration.
    auto made = platform::run({"ffmpeg",
                               "-hide_banner",
                               "-nostdin",
                               "-loglevel",
                               "error",
                               "-f",
                               "lavfi",
                               "-i",
                               "sine=duration=2",
                               "-f",
                               "lavfi",
                               "-i",
                               "testsrc2=size=64x48:rate=10:duration=2",
                               "-c:a",
                               "aac",
                               "-c:v",
                               "libx264",
                               "-preset",
                               "ultrafast",
                               "-f",
                               "matroska",
                               "-"},
                              60);
    // Without these bytes there is no clip to choose, so the test stops here.
    ASSERT_EQ(made.status, 0) << made.err;
    auto clip = dir / "بث.mkv";
    testing_support::write_file(clip, made.out);
    choose(clip);
    // 0 is how the page holds an unknown length; the bar has nothing to measure against.
    EXPECT_EQ(tool->page()->secs, 0);
    std::vector<double> bars;
    ASSERT_TRUE(run(&bars));
    // No total: the bar stays empty until the end, then shows 100.
    EXPECT_EQ(bars, (std::vector<double>{0, 100}));
    auto p = probe(dir / "بث - صوت.mp3");
    EXPECT_EQ(p.audio_codec, "mp3");
    EXPECT_NEAR(p.seconds, 2, 0.1);
}

}  // namespace
