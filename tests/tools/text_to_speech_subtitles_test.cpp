/*
 * Checks how a text and the times of its spoken words turn into subtitle cues, and how cues turn
 * into an SRT file. words_of plays the speech engine: it gives the words as code point offsets,
 * lengths and seconds, which build_cues takes together with the length of the sound. The expected
 * cues are compared field by field in the first test, and expect_sound_cues then checks rules that
 * hold whatever the exact cut is. The later tests cover long sentences, offsets that refer to a
 * differently worded text, and the SRT formatting.
 */
#include "tools/tools_daily2/text_to_speech_subtitles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "text/utext.h"

using namespace tools_daily2::subtitles;

namespace {

// The words of `text` as an engine reports them: each run of non-blank
// characters with the next time of `times`; a negative time is a run the
// engine says nothing of (punctuation alone).
std::vector<Word> words_of(std::string_view text, const std::vector<double>& times) {
    // The offsets count code points, not bytes: utext::next moves the byte index i on by a whole
    // character while cp grows by one. An Arabic letter takes two bytes in UTF-8, so the two
    // counts soon differ.
    std::vector<Word> out;
    std::size_t cp = 0, k = 0, start = 0;
    bool in_word = false;
    auto end_word = [&](std::size_t at) {
        if (!in_word) return;
        in_word = false;
        // Runs beyond the end of `times` get 0 seconds. The index moves on for a skipped run as
        // well, so {0.1, -1, 1.0} gives the third run its 1.0 although only two words come out.
        double t = k < times.size() ? times[k] : 0;
        ++k;
        if (t >= 0) out.push_back({start, at - start, t});
    };
    for (std::size_t i = 0; i < text.size(); ++cp) {
        char32_t c = utext::next(text, i);
        if (utext::is_space(c)) {
            end_word(cp);
        } else if (!in_word) {
            in_word = true;
            start = cp;
        }
    }
    // A text that does not end in a blank still has an open word here; without this call its last
    // word would be lost.
    end_word(cp);
    return out;
}

// Cues drop the blanks and line ends between them, so joined cues equal the source text only once
// the blanks are taken out of both.
std::string without_blanks(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = utext::next(s, i);
        if (!utext::is_space(c)) utext::append(out, c);
    }
    return out;
}

// Every cue in order, none overlapping, none empty, the last ending with
// the audio, and all of them together the whole text.
void expect_sound_cues(const std::vector<Cue>& cues, std::string_view text, double seconds) {
    // A failed ASSERT leaves only this helper, not the test that called it; here it keeps
    // cues.back() below from running on an empty list.
    ASSERT_FALSE(cues.empty());
    std::string joined;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        EXPECT_LT(cues[i].start_ms, cues[i].end_ms) << i;
        if (i > 0) {
            // Equality is allowed: a cue may start in the very millisecond the one before it ends,
            // as neighbouring cues in the cases below do.
            EXPECT_LE(cues[i - 1].end_ms, cues[i].start_ms) << i;
        }
        EXPECT_FALSE(cues[i].text.empty()) << i;
        joined += cues[i].text;
    }
    EXPECT_EQ(cues.back().end_ms, std::llround(seconds * 1000));
    EXPECT_EQ(without_blanks(joined), without_blanks(text));
}

TEST(TextToSpeechSubtitles, SentencesBecomeCuesTimedByTheirWords) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<double> times;  // per run of non-blanks
        double audio;
        std::vector<Cue> cues;
    };
    // A cue starts with its first timed word and lasts until the next cue starts; the last one
    // lasts until the sound ends. In the first case the fourth word comes at 1.947 s, so the first
    // cue is 0 to 1947 ms, and the fourth cue runs from 5200 to the 6 s of audio. Where a word
    // lies past the sound, as 9 s in a sound of 1 s, its sentence is left with no time and joins
    // the one before: one cue, 200 to 1000.
    const Case cases[] = {
        {"Arabic with each ending mark",
         "مرحبا يا صديقي. كيف حالك؟ أنا بخير، شكرا! وانت؟",
         {0, 0.58, 0.83, 1.947, 2.335, 3.636, 3.848, 4.404, 5.2},
         6,
         {{0, 1947, "مرحبا يا صديقي."},
          {1947, 3636, "كيف حالك؟"},
          {3636, 5200, "أنا بخير، شكرا!"},
          {5200, 6000, "وانت؟"}}},
        {"mixed Arabic and English, ASCII marks",
         "Hello world. مرحبا بالعالم! Is it ok? تمام.",
         {0.1, 0.5, 1.2, 1.6, 2.3, 2.5, 2.7, 3.4},
         4.25,
         {{100, 1200, "Hello world."},
          {1200, 2300, "مرحبا بالعالم!"},
          {2300, 3400, "Is it ok?"},
          {3400, 4250, "تمام."}}},
        {"marks inside numbers and names end nothing",
         "نسبة 3.5% على example.com النهارده... وبعدين",
         {0, 0.4, 1.0, 1.3, 2.0, 3.0},
         3.5,
         {{0, 3000, "نسبة 3.5% على example.com النهارده..."}, {3000, 3500, "وبعدين"}}},
        {"closing quotes stay with their sentence",
         "قال «خلصت.» وبعدين مشي",
         {0, 0.3, 1.0, 1.5},
         2,
         {{0, 1000, "قال «خلصت.»"}, {1000, 2000, "وبعدين مشي"}}},
        {"each line its own cue, blank lines dropped",
         "  سطر أول\n\n\nسطر تاني\r\nوتالت  ",
         {0.2, 0.6, 1.1, 1.5, 2.2},
         3,
         {{200, 1100, "سطر أول"}, {1100, 2200, "سطر تاني"}, {2200, 3000, "وتالت"}}},
        {"Tcl and format characters are only text",
         "قول [$ {x}] يا \\\"عم\\\". %s {}",
         {0, 0.5, 0.9, 1.2, 1.5, 2.0, 2.4},
         3,
         {{0, 2000, "قول [$ {x}] يا \\\"عم\\\"."}, {2000, 3000, "%s {}"}}},
        {"a sentence the engine says nothing of joins the one before",
         "خلاص. !!! تمام",
         {0.1, -1, 1.0},
         2,
         {{100, 1000, "خلاص. !!!"}, {1000, 2000, "تمام"}}},
        {"and at the start joins the one after",
         "... أهلا. تمام",
         {-1, 0.3, 1.0},
         2,
         {{300, 1000, "... أهلا."}, {1000, 2000, "تمام"}}},
        {"a cue that would last no time joins the one before",
         "أ. ب. ج.",
         {0.5, 0.5, 1.0},
         1.5,
         {{500, 1000, "أ. ب."}, {1000, 1500, "ج."}}},
        {"words past the end of the sound end with it",
         "أول. تاني.",
         {0.2, 9},
         1,
         {{200, 1000, "أول. تاني."}}},
        {"no word at all: the whole text over the whole sound",
         "؟؟ !!",
         {-1, -1},
         0.8,
         {{0, 800, "؟؟ !!"}}},
        {"empty text", "", {}, 1, {}},
        {"blanks only", " \n\t ", {}, 1, {}},
        {"no sound", "كلام", {0}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cues = build_cues(c.text, words_of(c.text, c.times), c.audio);
        // Stops before the loop if the counts differ, since the loop indexes both lists with the
        // same i.
        ASSERT_EQ(cues.size(), c.cues.size());
        for (std::size_t i = 0; i < cues.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cues[i].text, c.cues[i].text);
            EXPECT_EQ(cues[i].start_ms, c.cues[i].start_ms);
            EXPECT_EQ(cues[i].end_ms, c.cues[i].end_ms);
        }
        // Cases that expect no cue are left out, because expect_sound_cues takes an empty list as
        // a failure.
        if (!cues.empty()) expect_sound_cues(cues, c.text, c.audio);
    }
}

TEST(TextToSpeechSubtitles, ALongSentenceIsCutBetweenWordsPreferablyAtAComma) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t cues;
        std::string first_ends;  // what the first cue ends with
    };
    // The expected cut is given by the words that end the first cue, so a failure shows where the
    // sentence was split. The 100-letter word is longer than a cue may be, yet it is not broken:
    // it takes the middle one of three cues.
    const Case cases[] = {
        {"a comma near the middle",
         "الجو النهارده حلو قوي والشمس طالعة من بدري، والناس كلها في الشارع بتتمشى وبتضحك "
         "وبتشتري حاجات كتير من المحلات.",
         2, "بدري،"},
        {"no comma: even halves",
         "الجو النهارده حلو قوي والشمس طالعة من بدري والناس كلها في الشارع بتتمشى وبتضحك "
         "وبتشتري حاجات كتير من المحلات.",
         2, "كلها"},
        {"three cues' worth",
         "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
         "fifteen sixteen seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three "
         "twenty-four twenty-five twenty-six.",
         3, "thirteen"},
        {"one word longer than a cue stays whole", "كلمة " + std::string(100, 'x') + " وبعدها", 3,
         "كلمة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> times;
        // Forty times, 0.3 s apart, are more than the longest case needs with its 26 words; the
        // spare ones go unused.
        for (int i = 0; i < 40; ++i) times.push_back(0.3 * i);
        auto words = words_of(c.text, times);
        // The sound ends half a second after the last word starts, which leaves the last cue some
        // time of its own.
        const double audio = words.back().seconds + 0.5;
        auto cues = build_cues(c.text, words, audio);
        ASSERT_EQ(cues.size(), c.cues);
        EXPECT_TRUE(cues.front().text.ends_with(c.first_ends)) << cues.front().text;
        for (const auto& cue : cues) {
            // The cue holding the unbreakable word is the one exception to the length limit.
            if (cue.text.find(std::string(100, 'x')) == std::string::npos) {
                EXPECT_LE(utext::length(cue.text), CUE_MAX_CHARS) << cue.text;
            }
        }
        expect_sound_cues(cues, c.text, audio);
    }
}

TEST(TextToSpeechSubtitles, EngineOffsetsMapBackToTheTextAsWritten) {
    // The engine was given the time in words; the cues keep the digits.
    const std::string original = "الميعاد 10:30 بالظبط. وبعدها نمشي.";
    const std::string spoken = "الميعاد عشرة ونص بالظبط. وبعدها نمشي.";
    // Code points of the spoken text -> of the original: the two words for
    // "10:30" (8 .. 16) come from its first digit (8); after them the
    // spoken text is 3 code points longer.
    OffsetMap to_original = [](std::size_t at) -> std::size_t {
        // Traced for the word after the time: it starts at 17 in the spoken text and 17 - 3 = 14
        // in the original, just past "10:30" (8 to 12) and a blank. The second sentence starts at
        // 25 and maps to 22.
        if (at < 8) return at;
        if (at < 17) return 8;
        return at - 3;
    };
    auto cues =
        build_cues(original, words_of(spoken, {0, 0.6, 0.9, 1.2, 2.0, 2.4}), 3, to_original);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].text, "الميعاد 10:30 بالظبط.");
    EXPECT_EQ(cues[1].text, "وبعدها نمشي.");
    EXPECT_EQ(cues[1].start_ms, 2000);
    // A map that runs backwards or past the end is held in order and in
    // the text.
    OffsetMap wild = [](std::size_t at) -> std::size_t { return at < 20 ? 1000 : 0; };
    // Words before offset 20 map far past the end and later ones back to 0. Just the general rules
    // are checked here, as no particular cut is right for such a map.
    cues = build_cues(original, words_of(spoken, {0, 0.6, 0.9, 1.2, 2.0, 2.4}), 3, wild);
    expect_sound_cues(cues, original, 3);
}

TEST(TextToSpeechSubtitles, Timestamps) {
    struct Case {
        std::int64_t ms;
        const char* text;
    };
    // 3'723'456 ms is 1 h, 2 min, 3 s and 456 ms. Hours have at least two digits but may grow to
    // three, as at 100 h, and a negative time is written as zero.
    const Case cases[] = {{0, "00:00:00,000"},
                          {1, "00:00:00,001"},
                          {59'999, "00:00:59,999"},
                          {3'723'456, "01:02:03,456"},
                          {360'000'000, "100:00:00,000"},
                          {-5, "00:00:00,000"}};
    for (const auto& c : cases) EXPECT_EQ(timestamp(c.ms), c.text) << c.ms;
}

TEST(TextToSpeechSubtitles, SrtFile) {
    const std::vector<Cue> cues = {{0, 1947, "مرحبا يا صديقي."},
                                   {1947, 3'723'456, "Hello, [$ {x}]!\nسطر تاني"}};
    // The file starts with the UTF-8 byte order mark, cues are numbered from 1, and line ends are
    // CRLF, also for the "\n" inside the second cue. U+202B, the right-to-left embedding mark, is
    // set line by line: the Arabic lines get it, the Latin line in the same cue does not.
    EXPECT_EQ(srt(cues),
              "\xEF\xBB\xBF"
              "1\r\n00:00:00,000 --> 00:00:01,947\r\n\u202Bمرحبا يا صديقي.\r\n\r\n"
              "2\r\n00:00:01,947 --> 01:02:03,456\r\nHello, [$ {x}]!\r\n\u202Bسطر تاني\r\n\r\n");
    // Without cues the mark alone is written.
    EXPECT_EQ(srt({}), "\xEF\xBB\xBF");
}

}  // namespace
