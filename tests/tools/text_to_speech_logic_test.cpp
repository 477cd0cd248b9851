#include "tools/tools_daily2/text_to_speech_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tools_daily2::reader;
using platform::Voice;

namespace {

TEST(TextToSpeechLogic, ArabicTestAndLabels) {
    struct Case {
        Voice voice;
        bool arabic;
    };
    const Case cases[] = {
        {{"ar", "Arabic", {"ar"}}, true},
        {{"AR-eg", "Voice One", {}}, true},     // capitals in the identifier
        {{"v1", "Voice Two", {"ar"}}, true},    // only the languages say so
        {{"qarz", "Voice Three", {}}, true},    // inside a longer word
        {{"v4", "my ARABIC voice", {}}, true},  // display name, any case
        {{"v5", "Arabella", {}}, true},         // "arab" as a plain substring
        {{"v6", "صوت عربي", {}}, false},        // Arabic script is no part of the test
        {{"en", "English", {"en"}}, false},
        {{"eo", "Esperanto", {"eo"}}, false},
        {{"hy", "Armenian", {"hy"}}, false},  // "Ar" in the name alone is not enough
        {{"", "", {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voice.id + " / " + c.voice.name);
        EXPECT_EQ(is_arabic(c.voice), c.arabic);
        EXPECT_EQ(voice_label(c.voice),
                  c.arabic ? "🗣 عربي — " + c.voice.name : c.voice.name);
    }
}

TEST(TextToSpeechLogic, DefaultVoiceAndWarning) {
    struct Case {
        std::vector<Voice> voices;
        std::optional<size_t> index;
        bool warn;
    };
    const Case cases[] = {
        {{}, std::nullopt, true},
        {{{"en", "English", {}}, {"de", "German", {}}}, 0, true},
        {{{"en", "English", {}}, {"ar", "Arabic", {}}, {"x", "Arabic 2", {}}}, 1, false},
        // "عربي" in a display name that fails the test: no prefix, yet the
        // default, and no warning.
        {{{"en", "English", {}}, {"v", "صوت عربي", {}}}, 1, false},
    };
    for (const auto& c : cases) {
        auto labels = voice_labels(c.voices);
        ASSERT_EQ(labels.size(), c.voices.size());
        EXPECT_EQ(default_index(labels), c.index);
        EXPECT_EQ(lacks_arabic(labels), c.warn);
    }
    EXPECT_EQ(voice_labels({{"v", "صوت عربي", {}}})[0], "صوت عربي");
}

TEST(TextToSpeechLogic, RateFromSlider) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int> cases[] = {
        {-8, 79},      {0, 175},     {8, 271},   {0.6, 175},  {-0.6, 175},
        {-0.999, 175}, {1, 187},     {-1, 163},  {7.99, 259}, {-7.99, 91},
        {100, 271},    {-1e300, 79}, {inf, 175}, {-inf, 175}, {std::nan(""), 175},
    };
    for (auto [s, wpm] : cases) EXPECT_EQ(rate_for(s), wpm) << s;
}

// The identifiers and languages this machine's engine gives: only its
// Arabic voices may pass, though "art/", "hy-arevela", "Aragonese" or
// "Marathi" hold the two letters in other text forms.
TEST(TextToSpeechLogic, OnlyArabicVoicesOfTheRealEnginePass) {
    auto voices = platform::make_speech_engine()->voices();
    ASSERT_FALSE(voices.empty());
    std::vector<std::string> passed;
    for (const auto& v : voices)
        if (is_arabic(v)) passed.push_back(v.id);
    EXPECT_EQ(passed, std::vector<std::string>{"ar"});
}

TEST(TextToSpeechLogic, ChosenVoiceOnlyForAnIndexInTheList) {
    std::vector<Voice> voices{{"a", "A", {}}, {"b", "B", {}}};
    EXPECT_EQ(chosen_voice(0, voices), "a");
    EXPECT_EQ(chosen_voice(1, voices), "b");
    EXPECT_EQ(chosen_voice(2, voices), std::nullopt);
    EXPECT_EQ(chosen_voice(-1, voices), std::nullopt);
    EXPECT_EQ(chosen_voice(0, {}), std::nullopt);
}

TEST(TextToSpeechLogic, SaveProgressInWholePercents) {
    struct Case {
        bool converting;
        double percent;
        const char* shown;
    };
    const Case cases[] = {
        {false, 0, "بيحفظ الصوت... 0%"},      {false, 37.9, "بيحفظ الصوت... 37%"},
        {false, 100, "بيحفظ الصوت... 100%"},  {true, 0.4, "بيحوّل لـ MP3... 0%"},
        {true, 99.99, "بيحوّل لـ MP3... 99%"}, {true, 250, "بيحوّل لـ MP3... 100%"},
        {true, -3, "بيحوّل لـ MP3... 0%"},     {false, std::nan(""), "بيحفظ الصوت... 0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools_daily2::reader::save_progress(c.converting, c.percent), c.shown)
            << c.percent;
}

TEST(TextToSpeechLogic, WriteFailuresNameTheChosenFileAndTheCause) {
    struct Case {
        std::errc cause;
        std::string reason;
    };
    const Case cases[] = {
        {std::errc::no_space_on_device, "مفيش مساحة كفاية على القرص"},
        {std::errc::file_too_large, "مفيش مساحة كفاية على القرص"},
        {std::errc::permission_denied, "مفيش صلاحية للكتابة في الفولدر ده"},
        {std::errc::read_only_file_system, "مفيش صلاحية للكتابة في الفولدر ده"},
        {std::errc::no_such_file_or_directory, "الفولدر ده مش موجود"},
        {std::errc::io_error, std::make_error_code(std::errc::io_error).message()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools_daily2::reader::write_failure("/د/صوت.wav", std::make_error_code(c.cause)),
                  "مقدرتش أحفظ «/د/صوت.wav»: " + c.reason);
}

TEST(TextToSpeechLogic, StripRemovesUnicodeWhiteSpaceAtBothEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"  نص  \n", "نص"},
        {" \t\r\n", ""},
        {"", ""},
        {"\u00a0\u3000\u2028word one\u2003\n",
         "word one"},  // no-break, ideographic, line separator
        {"a  b", "a  b"},
        {"\u200bx\u200b", "\u200bx\u200b"},  // a zero-width space is not white space
        {"[x] $y {z} \\ \"q\"\n", "[x] $y {z} \\ \"q\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(strip(in), out) << in;
}

}  // namespace
