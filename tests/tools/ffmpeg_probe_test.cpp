/*
 * Checks how FFmpeg's listing of a file turns into a MediaInfo, first with parse_media on fixed
 * texts and then with probe on clips that are really encoded. The fixed texts cover stream kinds
 * that the clips do not have; the clips add the run of FFmpeg itself. Both tests compare with a
 * default MediaInfo when the input is no media at all.
 */
#include <gtest/gtest.h>

#include "tests/tools/video_fixture.h"
#include "tools/ffmpeg.h"

namespace {

using ffmpeg::MediaInfo;
using Codecs = std::vector<std::string>;

// A duration of N/A counts as 0 seconds, and data and attachment streams leave both the video flag
// and the codec list alone. A codec name stops before its profile: "aac (LC) (mp4a" gives "aac".
TEST(FfmpegProbe, StreamsFromTheListing) {
    struct Case {
        const char* name;
        std::string text;
        MediaInfo info;
    };
    const Case cases[] = {
        {"video and sound",
         "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a.mp4':\n"
         "  Duration: 00:00:10.02, start: 0.000000, bitrate: 7932 kb/s\n"
         "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p, 320x240\n"
         "    Metadata:\n"
         "      handler_name    : VideoHandler\n"
         "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp\n"
         "At least one output file must be specified\n",
         {10.02, true, {"aac"}}},
        {"no sound",
         "  Duration: 00:01:00.00\n  Stream #0:0: Video: vp8, yuv420p\n",
         {60, true, {}}},
        {"sound only, two streams, names in the way",
         "  Duration: N/A\n  Stream #0:0(eng): Audio: opus, 48000 Hz, stereo\n"
         "  Stream #0:1(ara): Audio: pcm_s16le, 48000 Hz\n  Stream #0:2: Data: none\n"
         "  Stream #0:3: Attachment: ttf\n",
         {0, false, {"opus", "pcm_s16le"}}},
        {"not a media file", "a.txt: Invalid data found when processing input\n", {}},
        // A file name that looks like a stream line is quoted on the Input
        // line, never at the start of one.
        {"odd name", "Input #0, matroska, from 'Stream #0:0: Audio: mp3.mkv':\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ffmpeg::parse_media(c.text), c.info);
    }
}

TEST(FfmpegProbe, RealFiles) {
    testing_support::ScratchDir dir;
    auto with = video_testing::make_clip(dir / "صوت وصورة.mp4", {.width = 64, .height = 48});
    auto without =
        video_testing::make_clip(dir / "بس صورة.mp4", {.width = 64, .height = 48, .audio = false});
    auto a = ffmpeg::probe(with);
    EXPECT_TRUE(a.video);
    EXPECT_EQ(a.audio_codecs, Codecs{"aac"});
    // No length is passed to make_clip, so 2 seconds is its default; the tolerance leaves room for
    // whole frames and audio packets.
    EXPECT_NEAR(a.seconds, 2, 0.1);
    auto b = ffmpeg::probe(without);
    EXPECT_TRUE(b.video);
    EXPECT_EQ(b.audio_codecs, Codecs{});
    testing_support::write_file(dir / "x.mp4", "not a video");
    EXPECT_EQ(ffmpeg::probe(dir / "x.mp4"), MediaInfo{});
}

}  // namespace
