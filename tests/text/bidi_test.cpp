#include "text/bidi.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utext.h"

namespace {

// Expected display strings are written as code points so the test reads
// what the screen gets, glyph form by glyph form, left to right.
std::u32string cps(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) out += utext::next(s, i);
    return out;
}

struct Case {
    const char* what;
    const char* logical;
    std::u32string visual;
};

// عربي: ain initial, reh final, beh initial, yeh final; shown reversed.
const std::u32string kArabi = U"\uFEF2\uFE91\uFEAE\uFECB";

const Case kCases[] = {
    {"pure Arabic", "عربي", kArabi},
    {"lam-alef joins into one final-form ligature", "سلام", U"\uFEE1\uFEFC\uFEB3"},
    {"isolated lam-alef", "لا", U"\uFEFB"},
    {"Latin word and digits stay left to right inside the Arabic line", "ملف MP3 رقم 12",
     U"12 \uFEE2\uFED7\uFEAD MP3 \uFED2\uFEE0\uFEE3"},
    {"Arabic-Indic digits keep their order", "الساعة ١٢",
     U"\u0661\u0662 \uFE94\uFECB\uFE8E\uFEB4\uFEDF\uFE8D"},
    {"punctuation at both ends follows the line's direction", "- نعم.", U".\uFEE2\uFECC\uFEE7 -"},
    {"brackets are mirrored", "الصوت (عربي)", U"(" + kArabi + U") \uFE95\uFEEE\uFEBC\uFEDF\uFE8D"},
    {"bracketed Latin name after Arabic", "صوت (Hoda)", U"(Hoda) \uFE95\uFEEE\uFEBB"},
    {"guillemets are mirrored", "قال «نعم»", U"\u00AB\uFEE2\uFECC\uFEE7\u00BB \uFEDD\uFE8E\uFED7"},
    {"emoji stays one character at the far end", "🗣 عربي — ",
     U" — " + kArabi + U" \U0001F5E3"},
    {"voice label with the emoji prefix", "🗣 عربي — Microsoft Hoda",
     U"Microsoft Hoda — " + kArabi + U" \U0001F5E3"},
    // A mark is drawn over the glyph after it on the pen: it comes just
    // before its letter, and stays a combining mark, not a spacing form.
    {"combining marks sit on their letter", "كَتَبَ", U"\u064E\uFE90\u064E\uFE98\u064E\uFEDB"},
    {"Latin paragraph with an Arabic word", "Voice: عربي", U"Voice: " + kArabi},
    {"each line is its own paragraph", "عربي\nVoice 1\r\nسلام",
     kArabi + U"\nVoice 1\r\n\uFEE1\uFEFC\uFEB3"},
    // The slash between the colon and "tmp" is neutral between an Arabic
    // and a Latin run, so it takes the line's direction and shows at the
    // path's right end, as every bidi-aware screen shows it.
    {"status line with a path", "✔ اتحفظ: /tmp/a.mp3",
     U"tmp/a.mp3/ :\uFEC6\uFED4\uFEA4\uFE97\uFE8D \u2714"},
};

TEST(Bidi, VisualOrderTable) {
    for (const auto& c : kCases) {
        EXPECT_EQ(cps(bidi::visual(c.logical)), c.visual) << c.what;
    }
}

TEST(Bidi, TextWithoutRightToLeftPassesUnchanged) {
    const char* same[] = {"",         "Hello (world) «quoted» 123", "١٢٣ 456",  "🗣 — ✔ done",
                          "a\u200Eb", "line one\nline two\r\n",     "tab\there"};
    for (const char* s : same) {
        EXPECT_FALSE(bidi::has_rtl(s)) << s;
        EXPECT_EQ(bidi::visual(s), s);
        EXPECT_EQ(bidi::visual_line(s, true), s);
        EXPECT_EQ(bidi::shaped(s), s);
    }
}

TEST(Bidi, InvalidUtf8DoesNotBreakIt) {
    std::string bad = "عربي \xFF\xFE end";
    std::string out = bidi::visual(bad);
    EXPECT_NE(out.find("end"), std::string::npos);
    EXPECT_NE(cps(out).find(kArabi), std::u32string::npos);
}

// A measure of one unit per code point keeps the expected breaks plain.
double count_cps(std::string_view s) { return static_cast<double>(cps(std::string(s)).size()); }

TEST(Bidi, WrapBreaksInReadingOrder) {
    // Each word is four letters; at most two words fit on a line.
    auto lines = bidi::wrap("عربي عربي عربي عربي سلام", 9, count_cps);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "عربي عربي");
    EXPECT_EQ(lines[1], "عربي عربي");
    // سلام measures three once lam-alef is joined.
    EXPECT_EQ(bidi::wrap("عربي سلام", 8, count_cps).size(), 1u);
    EXPECT_EQ(bidi::wrap("عربي سلام", 7, count_cps).size(), 2u);
    // A word wider than the line stands alone instead of vanishing.
    auto long_word = bidi::wrap("أ بببببببببب ت", 4, count_cps);
    ASSERT_EQ(long_word.size(), 3u);
    EXPECT_EQ(long_word[1], "بببببببببب");
    EXPECT_EQ(bidi::wrap("", 10, count_cps), std::vector<std::string>{""});
}

TEST(Bidi, WrappedLinesKeepTheParagraphDirection) {
    // The second line starts with a Latin word but belongs to an Arabic
    // paragraph, so it still reads right to left.
    std::string out = bidi::visual_wrapped("عربي عربي MP3 عربي", 9, count_cps);
    EXPECT_EQ(cps(out), kArabi + U" " + kArabi + U"\n" + kArabi + U" MP3");
    // Explicit lines are wrapped each on their own.
    EXPECT_EQ(cps(bidi::visual_wrapped("سلام\nعربي عربي", 9, count_cps)),
              U"\uFEE1\uFEFC\uFEB3\n" + kArabi + U" " + kArabi);
}

TEST(Bidi, ParagraphDirection) {
    EXPECT_TRUE(bidi::rtl_paragraph("123 عربي Voice"));
    EXPECT_FALSE(bidi::rtl_paragraph("Voice عربي"));
    EXPECT_FALSE(bidi::rtl_paragraph("123"));
}

}  // namespace
