// The compressor's size with real FFmpeg, one case of the table per test
// so the cases run side by side: the output never exceeds the wanted
// size, and comes near it when the source is larger.
#include <gtest/gtest.h>

#include "tests/tools/compress_cases.h"
#include "tests/tools/video_fixture.h"
#include "tools/tools_video/video_base_logic.h"
#include "tools/tools_video/video_compress_logic.h"

using namespace video_testing;
namespace compress = tools_video::compress;
namespace vb = tools_video::video_base;

namespace {

using compress_cases::Case;
using compress_cases::make_source;

}  // namespace

namespace compress_cases {
// A case's name in test output, instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
}  // namespace compress_cases

namespace {

// The compressor's page with its questions answered by ::reply.
class CompressAsk : public ToolPage<tools_video::VideoCompress> {
  protected:
    void SetUp() override {
        ToolPage::SetUp();
        // Questions are answered with ::reply.
        tk::call({"proc", "tk_messageBox", "args",
                  "lappend ::boxes [list [dict get $args -title] [dict get $args -message]]; "
                  "if {[dict exists $args -type]} {return $::reply}; return ok"});
        tk::call({"set", "::reply", "yes"});
    }
};

class CompressSize : public CompressAsk, public ::testing::WithParamInterface<Case> {};

TEST_P(CompressSize, NeverOverTheWantedSize) {
    const Case& c = GetParam();
    auto clip = make_source(dir / "مصدر.mp4", c.source);
    const double source = double(fs::file_size(clip));
    const double wanted = compress::wanted_bytes(c.mb);
    choose(clip);
    tool->options()->target->set(std::to_string(c.mb));
    ASSERT_TRUE(run(nullptr, 280000));
    auto out = fs::path(vb::out_path(clip.string(), "مضغوط", ".mp4"));
    ASSERT_TRUE(fs::exists(out)) << result();
    const double bytes = double(fs::file_size(out));
    RecordProperty("output_over_wanted", std::to_string(bytes / wanted));
    EXPECT_LE(bytes, wanted);
    if (source > wanted) {
        EXPECT_GE(bytes, 0.85 * wanted);
        EXPECT_TRUE(boxes().empty());
    } else {
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].first, compress::SMALL_ALREADY_TITLE);
    }
    auto p = probe(out);
    EXPECT_EQ(p.audio, c.source.channels > 0);
    EXPECT_NEAR(p.seconds, c.source.seconds, 0.5);
    // A file larger than its source is never called a success.
    auto head = compress::headline(source, bytes, wanted);
    EXPECT_EQ(result(),
              vb::done_text(source, bytes, out.string(), head.empty() ? vb::FINISHED : head));
    EXPECT_EQ(bytes > source, result().starts_with("⚠")) << result();
    for (const auto& name : testing_support::names_in(dir.path()))
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Table, CompressSize, ::testing::ValuesIn(compress_cases::CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompressAsk, ASourceAlreadySmallEnoughIsConvertedOnlyWhenTheUserSaysSo) {
    auto clip = make_source(dir / "صغير.mp4", {64, 48, 10, 2, 1, false});
    choose(clip);
    const std::string before = result();
    tool->options()->target->set("16");
    tk::call({"set", "::reply", "no"});
    start();
    auto asked = boxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair<std::string, std::string>{
                            std::string(compress::SMALL_ALREADY_TITLE),
                            compress::small_already(double(fs::file_size(clip)), 16)}));
    EXPECT_FALSE(running());
    EXPECT_EQ(result(), before);
    EXPECT_EQ(testing_support::names_in(dir.path()), std::vector<std::string>{"صغير.mp4"});

    tk::call({"set", "::reply", "yes"});
    ASSERT_TRUE(run());
    EXPECT_EQ(boxes().size(), 2u);
    EXPECT_TRUE(fs::exists(vb::out_path(clip.string(), "مضغوط", ".mp4"))) << result();
}

}  // namespace
