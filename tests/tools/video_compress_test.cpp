/*
 * Drives the compressor's page as a user would: fields are filled, start is pressed, and the
 * message boxes, the progress bar and the result text are read back. The first test only compares
 * the arguments the page builds with those from compress::args, the second expects refusals before
 * any conversion runs, and the last converts a real clip with FFmpeg. Each test gets a freshly
 * built page from the fixture, but the cases inside a test share one, so whatever a case depends
 * on has to be set again.
 */
#include <gtest/gtest.h>

#include "tests/tools/video_fixture.h"
#include "tools/tools_video/video_base_logic.h"
#include "tools/tools_video/video_compress_logic.h"

using namespace video_testing;
namespace compress = tools_video::compress;
namespace vb = tools_video::video_base;

namespace {

using Compress = ToolPage<tools_video::VideoCompress>;

TEST_F(Compress, OptionsAndHowTheSizeFieldReads) {
    EXPECT_EQ(tool->page()->btn.cget("-text"), "اضغط");
    EXPECT_EQ(tool->options()->target->get(), "16");
    EXPECT_EQ(tool->options()->res.call({"get"}).str(), "720p");
    EXPECT_EQ(tool->options()->res.cget("-state"), "readonly");
    // Set by hand because no clip is chosen here, and job needs a duration to work out a rate.
    tool->page()->secs = 60;
    struct Case {
        const char* typed;
        double mb;
        const char* res;
    };
    // Empty or unreadable text falls back to 16, while a thousands comma, surrounding spaces and
    // Arabic-Indic digits are all read as numbers.
    const Case cases[] = {{"", 16, "720p"},
                          {"abc", 16, "480p"},
                          {"1,024", 1024, "1080p"},
                          {" 7.5 ", 7.5, "720p"},
                          {"٢٠", 20, "720p"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        tool->options()->target->set(c.typed);
        select(tool->options()->res, c.res);
        EXPECT_EQ(tool->page()->job("/v/clip.mov"), compress::args("/v/clip.mov", c.mb, 60, c.res));
    }
}

TEST_F(Compress, RefusalsComeInAMessageBox) {
    auto clip = make_clip(dir / "a.mp4", {.seconds = 3});
    choose(clip);
    struct Case {
        const char* typed;
        std::string message;
    };
    // These count as numbers, unlike "abc": a fallback to 16 MB would be plenty for 3 s and
    // nothing would be refused. 0.01 MB gives about 26004 bits per second, less than the sound
    // alone takes.
    const Case cases[] = {{"0", compress::too_small(3)},
                          {"-2", compress::too_small(3)},
                          {"nan", compress::too_small(3)},
                          {"0.01", compress::too_small(3)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        tk::call({"set", "::boxes", ""});
        tool->options()->target->set(c.typed);
        start();
        EXPECT_EQ(boxes(), (std::vector<std::pair<std::string, std::string>>{{"غلط", c.message}}));
        EXPECT_FALSE(running());
    }
    // A file without a duration is refused even after start reads it again.
    testing_support::write_file(dir / "b.mp4", "not a video");
    // The path goes straight into the field, bypassing choose, so the earlier clip's 3 s must be
    // cleared by hand as well.
    tool->page()->src->set((dir / "b.mp4").string());
    tool->page()->secs = 0;
    tk::call({"set", "::boxes", ""});
    tool->options()->target->set("16");
    start();
    EXPECT_EQ(boxes(), (std::vector<std::pair<std::string, std::string>>{
                           {"غلط", std::string(compress::NO_DURATION)}}));
}

TEST_F(Compress, OutputMeetsTheHeightLimitAndTheWantedSize) {
    start_file_manager();
    // Noise on every frame: a picture the encoder cannot make smaller than
    // the budget, so the budget decides the size.
    auto clip = make_clip(dir / "كبير.mp4", {.width = 1280,
                                             .height = 720,
                                             .seconds = 6,
                                             .rate = 15,
                                             .extra_filter = ",noise=alls=40:allf=t"});
    choose(clip);
    auto out = fs::path(vb::out_path(clip.string(), "مضغوط", ".mp4"));
    struct Case {
        const char *res, *mb;
        int height;
    };
    // The source is 720 high, so 480p shrinks it and 1080p leaves it alone. Both cases write to
    // the same path; their heights and sizes differ enough that a file left by the first cannot
    // pass for the second.
    const Case cases[] = {{"480p", "0.75", 480}, {"1080p", "1.5", 720}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.res);
        select(tool->options()->res, c.res);
        tool->options()->target->set(c.mb);
        std::vector<double> bars;
        ASSERT_TRUE(run(&bars));
        ASSERT_TRUE(fs::exists(out)) << result();
        auto p = probe(out);
        EXPECT_EQ(p.height, c.height);  // never scaled up
        EXPECT_TRUE(p.audio);
        double wanted = std::stod(c.mb) * 1024 * 1024;
        // For 0.75 MB this allows 786432 bytes give or take 117964, on either side: a file far
        // below the budget fails too.
        EXPECT_NEAR(double(fs::file_size(out)), wanted, wanted * 0.15);
        EXPECT_EQ(bars.back(), 100);
        // run records the bar only when its value changes, so more than two entries means it
        // stopped somewhere between its first and last values.
        EXPECT_GT(bars.size(), 2u);  // it rose on the way
        EXPECT_EQ(result(), vb::done_text(double(fs::file_size(clip)), double(fs::file_size(out)),
                                          out.string()));
    }
}

}  // namespace
