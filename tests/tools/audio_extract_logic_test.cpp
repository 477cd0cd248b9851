#include "tools/tools_video/audio_extract_logic.h"

#include <gtest/gtest.h>

#include "tools/tools_video.h"

using namespace tools_video;

namespace {

TEST(AudioExtractLogic, Mp3AtTheChosenRateBesideTheSource) {
    EXPECT_EQ(audio_extract::QUALITIES[0], "192k");
    for (auto q : audio_extract::QUALITIES) {
        auto job = audio_extract::args("/v/clip.mov", q);
        EXPECT_EQ(job.args,
                  (std::vector<std::string>{"-i", "/v/clip.mov", "-vn", "-c:a", "libmp3lame",
                                            "-b:a", std::string(q), "/v/clip - صوت.mp3"}));
        EXPECT_EQ(job.output, "/v/clip - صوت.mp3");
    }
    EXPECT_EQ(audio_extract::args("/v/noext", "128k").output, "/v/noext - صوت.mp3");
}

}  // namespace
