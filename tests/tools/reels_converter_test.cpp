/*
 * Drives the converter through its page: sets the option fields, starts conversions on generated
 * clips, and checks the files, messages and progress that result. The first test needs no clip and
 * compares the page's job with the one built directly from the same numbers. The others choose a
 * clip before starting, since the conversion works on the chosen file, and the refusal test makes
 * sure nothing was started or written.
 */
#include <gtest/gtest.h>

#include "tests/tools/video_fixture.h"
#include "tools/tools_video/reels_converter_logic.h"
#include "tools/tools_video/video_base_logic.h"

using namespace video_testing;
namespace vb = tools_video::video_base;

namespace {

using Reels = ToolPage<tools_video::ReelsConverter>;

TEST_F(Reels, OptionsAndTheirDefaults) {
    EXPECT_EQ(tool->page()->btn.cget("-text"), "حوّل");
    EXPECT_EQ(tool->options()->t0->get(), "0");
    EXPECT_EQ(tool->options()->t1->get(), "");
    EXPECT_EQ(tool->options()->mode.call({"current"}).integer(), 0);
    EXPECT_EQ(tool->options()->mode.cget("-state"), "readonly");
    EXPECT_EQ(tool->options()->mode.cget("-width"), "28");
    EXPECT_EQ(tk::obj(std::string_view(tool->options()->mode.cget("-values"))).list(),
              std::vector<std::string>(tools_video::reels::MODES.begin(),
                                       tools_video::reels::MODES.end()));
    // The time fields read like every number field: commas are dropped.
    tool->options()->t0->set("1,5");
    // Arabic-Indic digits are read as numbers too, so this is 20. With "1,5" read as 15, the job
    // must equal one built from 15 and 20.
    tool->options()->t1->set("٢٠");
    tool->options()->mode.call({"current", 1});
    EXPECT_EQ(tool->page()->job("/v/a.mp4"), tools_video::reels::args("/v/a.mp4", 1, 15, 20));
    tool->page()->secs = 100;
    // The end is given, so the length is 20 - 15 = 5 and the clip's 100 seconds play no part.
    EXPECT_EQ(tool->page()->output_secs(), 5);
}

TEST_F(Reels, EveryModeGivesAFullHdVerticalVideoOfTheTrimmedSpan) {
    start_file_manager();
    struct Source {
        const char* name;
        Clip clip;
    };
    const Source sources[] = {
        {"عرضي بصوت.mp4", {.width = 320, .height = 180, .seconds = 4, .audio = true}},
        {"طولي بدون صوت.mov", {.width = 180, .height = 320, .seconds = 4, .audio = false}},
    };
    struct Span {
        const char *t0, *t1;
        double seconds;
    };
    const Span spans[] = {{"0", "", 4}, {"1", "2.5", 1.5}, {"1.5", "", 2.5}};
    int run_no = 0;
    for (const auto& s : sources) {
        auto clip = make_clip(dir / s.name, s.clip);
        choose(clip);
        for (long long mode = 0; mode < 3; ++mode) {
            // The counter runs on across both sources, 0 to 5, so mode 1 is tried with 1 to 2.5 on
            // the wide clip and again on the tall silent one.
            const Span& span = spans[run_no++ % 3];
            SCOPED_TRACE(testing::Message()
                         << s.name << ", mode " << mode << ", " << span.t0 << " .. " << span.t1);
            tool->options()->mode.call({"current", mode});
            tool->options()->t0->set(span.t0);
            tool->options()->t1->set(span.t1);
            std::vector<double> bars;
            ASSERT_TRUE(run(&bars));
            auto out = fs::path(vb::out_path(clip.string(), "ريلز", ".mp4"));
            EXPECT_EQ(result(), vb::done_text(double(fs::file_size(clip)),
                                              double(fs::file_size(out)), out.string()));
            auto p = probe(out);
            EXPECT_EQ(p.width, 1080);
            EXPECT_EQ(p.height, 1920);
            EXPECT_EQ(p.audio, s.clip.audio);
            // Encoded streams end on whole frames, so the length can miss the requested span
            // slightly.
            EXPECT_NEAR(p.seconds, span.seconds, 0.15);
            EXPECT_EQ(bars.back(), 100);
            EXPECT_NE(file_manager->requests().find(".mp4"), std::string::npos);
        }
    }
}

TEST_F(Reels, EndNotAfterStartIsRefused) {
    auto clip = make_clip(dir / "a.mp4", {});
    choose(clip);
    tool->options()->t0->set("10");
    for (const char* end : {"10", "5", "inf"}) {
        // Emptied before each start, so the list compared below holds this round's message alone.
        tk::call({"set", "::boxes", ""});
        tool->options()->t1->set(end);
        start();
        EXPECT_EQ(boxes(), (std::vector<std::pair<std::string, std::string>>{
                               {"غلط", std::string(tools_video::reels::END_BEFORE_START)}}))
            << end;
        EXPECT_FALSE(running());
    }
    // Checked after all three attempts: a refusal must come before any output file is created.
    EXPECT_FALSE(fs::exists(dir / "a - ريلز.mp4"));
}

}  // namespace
