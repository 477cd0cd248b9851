#include "tools/tools_daily2/text_to_speech_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "blocks/helpers/data_store.h"
#include "text/json_text.h"
#include "tools/tools_daily2/text_to_speech_settings.h"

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
        {std::errc::io_error,
         "\u2068" + std::make_error_code(std::errc::io_error).message() + "\u2069"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools_daily2::reader::write_failure("/د/صوت.wav", std::make_error_code(c.cause)),
                  "مقدرتش أحفظ «\u2066/د/صوت.wav\u2069»: " + c.reason);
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

TEST(TextToSpeechLogic, WhatReadAndSaveTake) {
    // Offsets count code points; the selection's white space at both ends
    // is not read, and one of only white space means the whole text.
    const std::string all = "  سلام عليكم\n يا  ناس ";  // 2 + 4 + 1 + 5 + 2 + 2 + 2 + 3 + 1
    struct Case {
        const char* what;
        std::size_t from, to;
        std::string text;
        std::size_t base, end;
        bool partial;
    };
    const Case cases[] = {
        {"no selection", 0, 0, "سلام عليكم\n يا  ناس", 2, 21, false},
        {"one word", 2, 6, "سلام", 2, 6, true},
        {"word with blanks around", 6, 13, "عليكم", 7, 12, true},
        {"across the line end", 10, 17, "كم\n يا", 10, 16, true},
        {"blanks only", 12, 14, "سلام عليكم\n يا  ناس", 2, 21, false},
        {"past the end", 18, 500, "ناس", 18, 21, true},
        {"all selected", 0, 22, "سلام عليكم\n يا  ناس", 2, 21, false},
        {"all but blanks selected", 1, 21, "سلام عليكم\n يا  ناس", 2, 21, false},
        {"one letter", 20, 21, "س", 20, 21, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = reading_choice(all, c.from, c.to);
        EXPECT_EQ(got.part.text, c.text);
        EXPECT_EQ(got.part.base, c.base);
        EXPECT_EQ(got.part.end, c.end);
        EXPECT_EQ(got.partial, c.partial);
    }
    // Whatever is read, it is the box's text from `base` to `end`.
    EXPECT_EQ(reading_choice("", 0, 0).part.text, "");
    EXPECT_EQ(reading_choice(" \n\t", 0, 3).part.text, "");
    // An emoji beyond U+FFFF is one code point, as the box counts it.
    auto emoji = part_of("😀 كلمة", 1, 7);
    EXPECT_EQ(emoji.text, "كلمة");
    EXPECT_EQ(emoji.base, 2u);
    EXPECT_EQ(emoji.end, 6u);
    // From a paused word to the reading's end: what resuming reads.
    auto rest = part_of(all, 13, 21);
    EXPECT_EQ(rest.text, "يا  ناس");
    EXPECT_EQ(rest.base, 14u);
}

TEST(TextToSpeechLogic, SpeedTextFollowsTheRate) {
    const std::pair<double, std::string> cases[] = {
        {0, "175 كلمة/دقيقة"},   {-8, "79 كلمة/دقيقة"},   {8, "271 كلمة/دقيقة"},
        {2.9, "199 كلمة/دقيقة"}, {NAN, "175 كلمة/دقيقة"}, {1e9, "271 كلمة/دقيقة"}};
    for (const auto& [slider, text] : cases) EXPECT_EQ(speed_text(slider), text) << slider;
}

TEST(TextToSpeechLogic, RememberedChoicesReadBack) {
    using helpers::Json;
    struct Case {
        const char* what;
        Json data;
        Remembered expected;
    };
    const Case cases[] = {
        {"all there", Json::parse(R"({"voice":"ar","speed":-3,"text":"نص"})"), {"ar", -3, "نص"}},
        {"nothing", Json::object(), {"", 0, std::nullopt}},
        {"not an object", Json::array({1, 2}), {"", 0, std::nullopt}},
        {"wrong types",
         Json::parse(R"({"voice":5,"speed":"fast","text":["x"]})"),
         {"", 0, std::nullopt}},
        {"speed out of range", Json::parse(R"({"speed":9})"), {"", 0, std::nullopt}},
        {"speed not whole", Json::parse(R"({"speed":2.5})"), {"", 0, std::nullopt}},
        {"huge speed", Json::parse(R"({"speed":1e300})"), {"", 0, std::nullopt}},
        {"lowest speed", Json::parse(R"({"speed":-8})"), {"", -8, std::nullopt}},
        {"empty text", Json::parse(R"({"text":""})"), {"", 0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(remembered_from(c.data), c.expected);
    }
    // What is written reads back the same.
    Remembered r{"ar-eg", 4, "سطر\nتاني \"x\" {y}"};
    EXPECT_EQ(remembered_from(Json::parse(helpers::json_text(remembered_json(r)))), r);
}

TEST(TextToSpeechLogic, TheKeptTextIsBounded) {
    // Cut at a character's start, never inside one.
    EXPECT_EQ(kept_text("abcdef", 4), "abcd");
    EXPECT_EQ(kept_text("سلام", 3), "س");  // 2-byte letters
    EXPECT_EQ(kept_text("سلام", 4), "سل");
    EXPECT_EQ(kept_text("😀😀", 7), "😀");
    EXPECT_EQ(kept_text("abc", 3), "abc");
    EXPECT_EQ(kept_text("", 0), "");

    const std::string big(TEXT_KEEP_BYTES + 500, 'x');
    auto j = remembered_json({"ar", 0, big});
    EXPECT_EQ(j["text"].get<std::string>().size(), TEXT_KEEP_BYTES);
    // Arabic text (two bytes a letter) cut on a letter.
    std::string arabic;
    while (arabic.size() <= TEXT_KEEP_BYTES) arabic += "ب";
    auto kept = remembered_json({"", 0, "x" + arabic})["text"].get<std::string>();
    EXPECT_EQ(kept.size(), TEXT_KEEP_BYTES - 1);
    // Control characters are escaped six bytes each: the text would make a
    // file the store does not read back, so it is left out.
    const std::string controls(TEXT_KEEP_BYTES, '\x01');
    auto without = remembered_json({"ar", 2, controls});
    EXPECT_FALSE(without.contains("text"));
    EXPECT_EQ(without["speed"], 2);
    EXPECT_LE(helpers::json_text(remembered_json({"ar", 0, big})).size(),
              text::JSON_FILE_MAX_BYTES);
}

TEST(TextToSpeechLogic, ARememberedVoiceIsFoundOnlyWhileInstalled) {
    const std::vector<Voice> voices = {{"en", "English", {}}, {"ar", "Arabic", {}}};
    EXPECT_EQ(voice_index(voices, "ar"), 1u);
    EXPECT_EQ(voice_index(voices, "en"), 0u);
    EXPECT_EQ(voice_index(voices, "de"), std::nullopt);  // removed since
    EXPECT_EQ(voice_index(voices, ""), std::nullopt);
    EXPECT_EQ(voice_index({}, "ar"), std::nullopt);
}

}  // namespace
