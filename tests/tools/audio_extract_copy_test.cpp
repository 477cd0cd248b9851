// The audio extractor's "as in the source" choice with real FFmpeg: the
// sound copied untouched, the file type that fits it, and a video without
// sound.
#include <gtest/gtest.h>

#include "blocks/helpers/user_error.h"
#include "tests/tools/video_fixture.h"
#include "tools/tools_video/audio_extract_logic.h"
#include "tools/tools_video/video_base_logic.h"

using namespace video_testing;
namespace vb = tools_video::video_base;
namespace ae = tools_video::audio_extract;

namespace {

using ExtractCopy = ToolPage<tools_video::AudioExtract>;

// A 3-second clip whose sound FFmpeg encodes with `encoder`; no sound when
// `encoder` is empty.
fs::path make_source(const fs::path& p, const std::string& encoder) {
    // With these arguments alone the picture is the sole input. The sound, when asked for, becomes
    // a second input of the same 3 seconds, which is the length checked after extraction.
    std::vector<std::string> argv{"ffmpeg",   "-hide_banner",
                                  "-nostdin", "-loglevel",
                                  "error",    "-y",
                                  "-f",       "lavfi",
                                  "-i",       "testsrc2=size=64x48:rate=10:duration=3"};
    // -c:a and -ac stand after the second -i, so FFmpeg applies them to the output file and not to
    // an input.
    if (!encoder.empty())
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=330:duration=3", "-c:a",
                                 encoder, "-ac", "2"});
    argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                             "-shortest", tools_video::media_arg(p)});
    auto out = platform::run(argv, 120);
    // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a
    // function that returns a path.
    EXPECT_EQ(out.status, 0) << out.err;
    return p;
}

// The MD5 of the packets of every sound stream of `p`, as FFmpeg reads
// them without decoding.
std::string sound_md5(const fs::path& p) {
    // -map 0:a leaves the picture out, so a clip and the sound file made from it can be compared.
    // With -c copy the sum covers the coded packets, and a re-encoded sound would differ even if
    // it sounded the same.
    auto out =
        platform::run({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i",
                       tools_video::media_arg(p), "-map", "0:a", "-c", "copy", "-f", "md5", "-"},
                      60);
    EXPECT_EQ(out.status, 0) << out.err;
    return out.out;
}

TEST_F(ExtractCopy, TheSoundIsCopiedUntouchedIntoTheFileTypeOfItsCodec) {
    start_file_manager();
    // Set once, before the loop: the choice has to hold for all five clips.
    select(tool->options()->q, "زي الأصل");
    struct Case {
        const char *encoder, *source, *ext, *codec;
    };
    const Case cases[] = {
        {"aac", "درس.mp4", ".m4a", "aac"},
        {"libmp3lame", "درس.mkv", ".mp3", "mp3"},
        {"libopus", "درس.webm.mkv", ".opus", "opus"},
        {"libvorbis", "درس (2).mkv", ".ogg", "vorbis"},
        {"flac", "درس [3].mkv", ".flac", "flac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoder);
        auto clip = make_source(dir / c.source, c.encoder);
        choose(clip);
        ASSERT_TRUE(run());
        auto out = fs::path(vb::out_path(clip.string(), "صوت", c.ext));
        ASSERT_TRUE(fs::exists(out)) << result();
        auto p = probe(out);
        EXPECT_EQ(p.audio_codec, c.codec);
        EXPECT_FALSE(p.video);
        // Coded sound comes in whole frames, so the length may miss 3 seconds by a little.
        EXPECT_NEAR(p.seconds, 3, 0.15);
        const std::string md5 = sound_md5(out);
        // Two empty outputs would compare equal below, so the text must first look like a real
        // sum.
        EXPECT_TRUE(md5.starts_with("MD5=")) << md5;
        EXPECT_EQ(md5, sound_md5(clip));
        EXPECT_EQ(result(), vb::done_text(double(fs::file_size(clip)), double(fs::file_size(out)),
                                          out.string()));
        // No MP3 was made on the way, and no part file is left.
        EXPECT_FALSE(fs::exists(vb::out_path(clip.string(), "صوت", ".mp3")) &&
                     std::string_view(c.ext) != ".mp3");
    }
    for (const auto& name : testing_support::names_in(dir.path()))
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    // No source name holds .opus, so a match can only come from the extracted file.
    EXPECT_NE(file_manager->requests().find(".opus"), std::string::npos)
        << file_manager->requests();
}

TEST_F(ExtractCopy, ASoundNoFileHoldsAloneBecomesTheBestMp3WithANote) {
    start_file_manager();
    select(tool->options()->q, "زي الأصل");
    // ac3 is a codec for which copy_extension names no file type, so the copy choice has to fall
    // back to encoding.
    auto clip = make_source(dir / "فيلم.mkv", "ac3");
    choose(clip);
    ASSERT_TRUE(run());
    auto out = fs::path(vb::out_path(clip.string(), "صوت", ".mp3"));
    auto p = probe(out);
    EXPECT_EQ(p.audio_codec, "mp3");
    // 320k is 320000 bits a second, the highest of the offered rates.
    EXPECT_NEAR(p.audio_bit_rate, 320000, 1000);
    EXPECT_EQ(result(), vb::done_text(double(fs::file_size(clip)), double(fs::file_size(out)),
                                      out.string(), vb::FINISHED, ae::re_encoded_note("ac3")));
}

TEST_F(ExtractCopy, AVideoWithoutSoundIsToldSoAndNothingIsWritten) {
    auto clip = make_source(dir / "صامت.mp4", "");
    choose(clip);
    // One choice copies and the other encodes to MP3; both have to report the missing sound in the
    // same words.
    for (const char* q : {"زي الأصل", "192k"}) {
        SCOPED_TRACE(q);
        select(tool->options()->q, q);
        // run() is expected to be true here as well: the failure shows in the result text, not in
        // this value.
        ASSERT_TRUE(run());
        EXPECT_EQ(result(), std::string(vb::FAILED) + std::string(helpers::problem_sentence(
                                                          platform::Problem::no_audio_stream)));
        // The whole folder is compared, so a leftover of any name would fail the test, not just an
        // output file.
        EXPECT_EQ(testing_support::names_in(dir.path()), std::vector<std::string>{"صامت.mp4"});
        EXPECT_TRUE(boxes().empty());
    }
}

}  // namespace
