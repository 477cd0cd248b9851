/*
 * Checks, without running FFmpeg, how the extractor builds its command lines. A chosen rate gives
 * MP3 arguments; the last choice copies the sound into the file type that copy_extension finds for
 * its codec, or has a note explain the MP3 made instead.
 */
#include "tools/tools_video/audio_extract_logic.h"

#include <gtest/gtest.h>

#include "text/utf8_path.h"
#include "tools/tools_video.h"

using namespace tools_video;

namespace {

// An absolute folder on every system (C:\v on Windows), so the
// paths stay as given.
const std::string V = utext::utf8_of(std::filesystem::absolute(utext::path_from_utf8("/v")));

TEST(AudioExtractLogic, Mp3AtTheChosenRateBesideTheSource) {
    EXPECT_EQ(audio_extract::QUALITIES[0], "192k");
    for (auto q : {"192k", "128k", "320k"}) {
        auto job = audio_extract::args(V + "/clip.mov", q);
        EXPECT_EQ(job.args,
                  (std::vector<std::string>{"-i", V + "/clip.mov", "-vn", "-c:a", "libmp3lame",
                                            "-b:a", q, V + "/clip - صوت.mp3"}));
        EXPECT_EQ(job.output, V + "/clip - صوت.mp3");
    }
    // With no extension to cut off, the suffix goes after the whole name.
    EXPECT_EQ(audio_extract::args(V + "/noext", "128k").output, V + "/noext - صوت.mp3");
}

TEST(AudioExtractLogic, TheOriginalSoundGoesIntoTheFileTypeOfItsCodec) {
    EXPECT_EQ(audio_extract::QUALITIES.back(), "زي الأصل");
    struct Case {
        const char* codec;
        std::optional<std::string_view> ext;
    };
    const Case cases[] = {
        {"aac", ".m4a"},
        {"mp3", ".mp3"},
        {"opus", ".opus"},
        {"vorbis", ".ogg"},
        {"flac", ".flac"},
        {"ac3", std::nullopt},
        {"pcm_s16le", std::nullopt},
        {"AAC", std::nullopt},
        {"", std::nullopt},
    };
    // Codec names match exactly: "AAC" finds nothing although "aac" does, and an empty name gives
    // no type either.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        EXPECT_EQ(audio_extract::copy_extension(c.codec), c.ext);
    }
    // 0:a:0 takes the first sound stream alone, which also keeps the picture out without -vn.
    EXPECT_EQ(audio_extract::copy_args(V + "/clip.mov", V + "/clip - صوت.m4a"),
              (std::vector<std::string>{"-i", V + "/clip.mov", "-map", "0:a:0", "-c:a", "copy",
                                        V + "/clip - صوت.m4a"}));
}

TEST(AudioExtractLogic, ASoundWithoutAFileOfItsOwnBecomesTheBestMp3WithANote) {
    EXPECT_EQ(audio_extract::highest_rate(), "320k");
    // U+2068 and U+2069 isolate the Latin names, so that they do not upset the order of the
    // right-to-left sentence around them.
    EXPECT_EQ(audio_extract::re_encoded_note("ac3"),
              "ملحوظة: الصوت في الفيديو ده نوعه \u2068ac3\u2069 ومالوش ملف لوحده، فطلّعناه "
              "\u2068MP3 320k\u2069 بدل ما ننسخه زي ما هو");
}

}  // namespace
