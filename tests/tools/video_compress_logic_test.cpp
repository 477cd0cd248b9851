/*
 * Checks the compressor's arithmetic and wording through direct calls, with no FFmpeg run, no
 * window and no clip on disk. The wanted size and the duration become a picture bit rate, which
 * either goes into FFmpeg's arguments or ends in a Refusal. After a pass, the output's size
 * decides whether another is needed and at what rate, and the source, output and wanted sizes
 * together pick the headline. The tests share only constants, so they can run in any order.
 */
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
    // The rate is 93 % of the wanted bits spread over the duration, less 96000 for sound, cut to a
    // whole number. For 16 MB and 60 s: 134217728 * 0.93 / 60 gives 2080374, less 96000 leaves
    // 1984374; maxrate is 1.4 times that and bufsize twice. The 577.88 s row lands on 120000, and
    // 577.9 s is already refused in the next test.
    const Case cases[] = {
        {16, 60, "720p", "scale=-2:'min(720,ih)'", "1984374", "2778123", "3968748"},
        {16, 577.88, "480p", "scale=-2:'min(480,ih)'", "120000", "168000", "240000"},
        {1024, 3600, "1080p", "scale=-2:'min(1080,ih)'", "2123066", "2972292", "4246132"},
        {0.5, 2, "720p", "scale=-2:'min(720,ih)'", "1854351", "2596091", "3708702"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mb << " MB, " << c.secs << " s");
        auto job = compress::args(V + "/clip.mov", c.mb, c.secs, c.res);
        // The whole list is compared, so order counts too: FFmpeg applies options to the file that
        // follows them, which is why the output path must stay last. In the filter, min() with ih
        // prevents upscaling, its quotes keep the comma from splitting the filter, and -2 keeps
        // the width even.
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
    // A zero duration has its own message, since no rate can be worked out from it. The other rows
    // share the too-small message, whose seconds are cut, not rounded: 577.9 shows 577. NaN needs
    // its row because every ordered comparison with it is false, so a bare "below the minimum"
    // check would let it through.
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
            // Reached only when args returns normally; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << "converted";
        } catch (const Refusal& r) {
            EXPECT_EQ(std::string(r.what()), c.message);
        }
    }
}

// The two 60 s rates differ by exactly the 96000 reserved for sound.
TEST(CompressLogic, ASourceWithoutSoundGivesThePictureTheWholeBudget) {
    EXPECT_DOUBLE_EQ(compress::video_bps(16, 60, false), 2080374);
    EXPECT_DOUBLE_EQ(compress::video_bps(16, 60, true), 1984374);
    EXPECT_DOUBLE_EQ(compress::video_bps(1, 10, false), 780140);
}

constexpr double MB = 1024 * 1024;

TEST(CompressLogic, SecondPassRate) {
    struct Case {
        double first, output, wanted, audio, second;
    };
    // The new rate is first * 0.95 * (wanted - audio) / (output - audio), cut to a whole number.
    // Second row: 684140 * 0.95 * 928576 / 1033434 gives 583987.
    const Case cases[] = {
        // 10 % over without sound: scaled by 1/1.1, aimed at 95 %.
        {1000000, 1.1 * MB, MB, 0, 863636},
        // The sound's fixed share stays out of the scaling.
        {684140, 1153434, MB, 120000, 583987},
        {229000, 6 * MB, 5 * MB, 1440000, 170529},
        // Sound larger than the wanted size: the whole file is scaled.
        {500000, 3 * MB, MB, 2 * MB, 158333},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " bps, " << c.output << " bytes");
        EXPECT_DOUBLE_EQ(compress::second_pass_bps(c.first, c.output, c.wanted, c.audio), c.second);
    }
}

TEST(CompressLogic, AnEncoderOffByAFixedFactorLandsUnderTheWantedSizeOnTheSecondPass) {
    // An encoder whose picture takes `factor` times the bits asked of it:
    // whatever the factor, the second pass ends at or below the wanted size.
    const double secs = 60, wanted = compress::wanted_bytes(16);
    const double audio = compress::AUDIO_BPS * secs / 8;
    for (double factor : {1.001, 1.03, 1.2, 2.0, 5.0}) {
        SCOPED_TRACE(factor);
        auto size = [&](double bps) { return audio + bps * factor * secs / 8; };
        double first = compress::video_bps(16, secs);
        double out1 = size(first);
        // Factors 1.001 and 1.03 stop here, because the 7 % held back by the first rate absorbs
        // them; 1.2 and above go on.
        if (!compress::needs_second_pass(out1, wanted)) continue;
        // The factor cancels out, so the second size is about 720000 + 0.95 * 16057216 = 15974355
        // bytes whichever factor got here, some 95 % of the wanted 16777216.
        double out2 = size(compress::second_pass_bps(first, out1, wanted, audio));
        EXPECT_LE(out2, wanted);
        EXPECT_GE(out2, wanted * 0.9);
    }
}

TEST(CompressLogic, WhenToPassAgainAndWhatTheResultSays) {
    const double wanted = compress::wanted_bytes(2);
    EXPECT_EQ(wanted, 2 * MB);
    EXPECT_FALSE(compress::needs_second_pass(wanted, wanted));
    EXPECT_TRUE(compress::needs_second_pass(wanted + 1, wanted));
    struct Case {
        double source, output;
        std::string_view headline;
    };
    // Both limits are strict: an output equal to the wanted size or to its source gets no warning.
    // An empty headline means there is nothing to warn about.
    const Case cases[] = {
        {10 * MB, wanted, ""},
        {10 * MB, 1.5 * MB, ""},
        {10 * MB, wanted + 1, compress::OVER_WANTED},
        {MB, 1.5 * MB, compress::LARGER_THAN_SOURCE},
        // Larger than both: being larger than the source says more.
        {MB, 3 * MB, compress::LARGER_THAN_SOURCE},
        {1.5 * MB, 1.5 * MB, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.output);
        EXPECT_EQ(compress::headline(c.source, c.output, wanted), c.headline);
    }
    EXPECT_TRUE(compress::LARGER_THAN_SOURCE.starts_with("⚠"));
    EXPECT_TRUE(compress::OVER_WANTED.starts_with("⚠"));
}

TEST(CompressLogic, ASourceNoLargerThanTheWantedSizeIsAskedAbout) {
    EXPECT_TRUE(compress::small_already_at(16 * MB, 16));
    EXPECT_FALSE(compress::small_already_at(16 * MB + 1, 16));
    EXPECT_TRUE(compress::small_already_at(79360, 16));
    EXPECT_EQ(compress::small_already(79360, 16),
              "الفيديو ده حجمه \u206877.5 KB\u2069، ومش أكبر من الحجم المطلوب (\u206816.0 "
              "MB\u2069). ضغطه ممكن يطلّع ملف أكبر منه.\nتضغطه برضه؟");
}

}  // namespace
