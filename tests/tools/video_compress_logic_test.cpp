#include "tools/tools_video/video_compress_logic.h"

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

TEST(CompressLogic, BitRatesFromTheWantedSize) {
    struct Case {
        double mb, secs;
        const char *res, *filter, *video, *maxrate, *bufsize;
    };
    const Case cases[] = {
        {16, 60, "720p", "scale=-2:'min(720,ih)'", "1984374", "2778123", "3968748"},
        {16, 577.88, "480p", "scale=-2:'min(480,ih)'", "120000", "168000", "240000"},
        {1024, 3600, "1080p", "scale=-2:'min(1080,ih)'", "2123066", "2972292", "4246132"},
        {0.5, 2, "720p", "scale=-2:'min(720,ih)'", "1854351", "2596091", "3708702"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mb << " MB, " << c.secs << " s");
        auto job = compress::args(V + "/clip.mov", c.mb, c.secs, c.res);
        EXPECT_EQ(job.args, (Strings{"-i",        V + "/clip.mov", "-vf",
                                     c.filter,    "-c:v",          "libx264",
                                     "-preset",   "medium",        "-b:v",
                                     c.video,     "-maxrate",      c.maxrate,
                                     "-bufsize",  c.bufsize,       "-c:a",
                                     "aac",       "-b:a",          "96000",
                                     "-movflags", "+faststart",    V + "/clip - مضغوط.mp4"}));
        EXPECT_EQ(job.output, V + "/clip - مضغوط.mp4");
    }
    EXPECT_DOUBLE_EQ(compress::video_bps(16, 60), 1984374);
}

TEST(CompressLogic, Refusals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double mb, secs;
        std::string message;
    };
    const Case cases[] = {
        {16, 0, "مقدرناش نعرف مدة الفيديو"},
        {16, 600, "الحجم ده صغير قوي على فيديو طوله 600 ثانية — زوّد الحجم المطلوب"},
        {16, 577.9, "الحجم ده صغير قوي على فيديو طوله 577 ثانية — زوّد الحجم المطلوب"},
        {0, 30.7, "الحجم ده صغير قوي على فيديو طوله 30 ثانية — زوّد الحجم المطلوب"},
        {-4, 30, "الحجم ده صغير قوي على فيديو طوله 30 ثانية — زوّد الحجم المطلوب"},
        {nan, 30, "الحجم ده صغير قوي على فيديو طوله 30 ثانية — زوّد الحجم المطلوب"},
        {inf, 30, "الحجم ده صغير قوي على فيديو طوله 30 ثانية — زوّد الحجم المطلوب"},
        {-inf, 30, "الحجم ده صغير قوي على فيديو طوله 30 ثانية — زوّد الحجم المطلوب"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mb << " MB, " << c.secs << " s");
        try {
            compress::args(V + "/clip.mov", c.mb, c.secs, "720p");
            ADD_FAILURE() << "converted";
        } catch (const Refusal& r) {
            EXPECT_EQ(std::string(r.what()), c.message);
        }
    }
}

}  // namespace
