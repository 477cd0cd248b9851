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
    for (auto q : audio_extract::QUALITIES) {
        auto job = audio_extract::args(V + "/clip.mov", q);
        EXPECT_EQ(job.args,
                  (std::vector<std::string>{"-i", V + "/clip.mov", "-vn", "-c:a", "libmp3lame",
                                            "-b:a", std::string(q), V + "/clip - صوت.mp3"}));
        EXPECT_EQ(job.output, V + "/clip - صوت.mp3");
    }
    EXPECT_EQ(audio_extract::args(V + "/noext", "128k").output, V + "/noext - صوت.mp3");
}

}  // namespace
