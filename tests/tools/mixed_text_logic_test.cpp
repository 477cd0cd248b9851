// Lines the tools build by putting a path, a size, a signed number or an
// English phrase inside Arabic. Each must read on screen with that part in
// its own order, the parts in the line's reading order (right to left), on
// X11 (where `bidi::visual` lays the line out) as on Windows (whose shaper
// follows the same rules and the same isolates).
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "blocks/helpers/user_error.h"
#include "platform/os.h"
#include "text/bidi.h"
#include "tools/tools_daily2/text_to_speech_file.h"
#include "tools/tools_daily2/text_to_speech_logic.h"
#include "tools/tools_daily2/world_clock_logic.h"
#include "tools/tools_daily2/zakat_calc_logic.h"
#include "tools/tools_video/audio_extract_logic.h"
#include "tools/tools_video/video_base_logic.h"
#include "tools/tools_video/video_compress_logic.h"

namespace {

using namespace tools_daily2;
using namespace tools_video;

struct Part {
    std::string text;
    bool path = false;  // reads left to right whatever its letters
};

struct Case {
    const char* what;
    std::string built;
    std::size_t line;         // which line of `built` holds the parts
    std::vector<Part> parts;  // in reading order
};

std::string line_of(const std::string& s, std::size_t n) {
    std::size_t start = 0;
    for (; n > 0; --n) start = s.find('\n', start) + 1;
    return s.substr(start, s.find('\n', start) - start);
}

TEST(MixedText, EveryPartReadsInItsOwnOrderAndTheLineRightToLeft) {
    const std::string arabic_path = "/home/سارة/رحلة الصيف - صوت.mp3";
    const auto failure = [](const char* what) {
        return helpers::user_error("✖ ", std::runtime_error(what));
    };
    const std::vector<Part> voice_hint =
        platform::OS == platform::Os::windows
            ? std::vector<Part>{{"Settings"}, {"Time & Language"}, {"Speech"}, {"Add voices"}}
            : std::vector<Part>{{"espeak-ng-data"}};
    const std::vector<Case> cases = {
        {"a video's result: sizes, then the output's path",
         video_base::done_text(10.0 * 1024 * 1024, 1536, arabic_path),
         1,
         {{"10.0 MB"}, {"1.5 KB"}}},
        {"the output's path on its own line",
         video_base::done_text(1, 1, arabic_path),
         2,
         {{arabic_path, true}}},
        {"beside the bar after a run",
         video_base::finished_text(75, 10.0 * 1024 * 1024, 1536),
         0,
         {{"1:15"}, {"10.0 MB"}, {"1.5 KB"}}},
        {"a chosen video's size",
         video_base::info_text(75, 120.8 * 1024),
         0,
         {{"1:15"}, {"120.8 KB"}}},
        {"the compressor's question",
         compress::small_already(77.5 * 1024, 16),
         0,
         {{"77.5 KB"}, {"16.0 MB"}}},
        {"the extractor's note on a codec it cannot copy",
         audio_extract::re_encoded_note("ac3"),
         0,
         {{"ac3"}, {"MP3 320k"}}},
        {"hours ahead", world_clock::diff_text(world_clock::HERE + 2), 0, {{"+2"}}},
        {"hours behind", world_clock::diff_text(world_clock::HERE - 10), 0, {{"-10"}}},
        {"a sound saved with its subtitles",
         speech_file::saved_text("/tmp/ملفات/test_save.mp3", true),
         0,
         {{"/tmp/ملفات/test_save.mp3", true}, {"/tmp/ملفات/test_save.srt", true}}},
        {"a save refused",
         reader::write_failure("/tmp/ملفات/a.wav", {}),
         0,
         {{"/tmp/ملفات/a.wav", true}}},
        {"debts above the wealth",
         zakat::calc({"1000", "0", "0", "0", "6000"}, "4000").text,
         0,
         {{"-5,000"}}},
        {"an error the program has no sentence for",
         failure("Invalid data found when processing input."),
         0,
         {{"Invalid data found when processing input."}}},
        {"no Arabic voice", std::string(reader::NO_ARABIC), 0, voice_hint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.built);
        const std::string logical = line_of(c.built, c.line);
        // A line of a path alone reads left to right, as a result box shows it.
        const bool rtl = bidi::rtl_paragraph(logical);
        const std::string shown = bidi::visual_line(logical, rtl);
        std::size_t right_of_next = std::string::npos;
        for (const auto& p : c.parts) {
            const std::string own =
                bidi::visual_line(p.text, !p.path && bidi::rtl_paragraph(p.text));
            const std::size_t at = shown.find(own);
            ASSERT_NE(at, std::string::npos) << "not in its own order: " << p.text;
            // Reading right to left, each part stands left of the one before.
            if (right_of_next != std::string::npos) {
                EXPECT_LT(at, right_of_next) << p.text;
            }
            right_of_next = at;
        }
    }
}

}  // namespace
