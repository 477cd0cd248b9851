#include "text/ltr_runs.h"

#include <gtest/gtest.h>

#include <string>

#include "text/bidi.h"
#include "text/bidi_line.h"

namespace {

// The fonts of the Windows build under Wine: Tahoma has ASCII, Latin-1
// and Arabic (not the Arabic letter mark), not the arrows, symbols,
// marks or emoji, which Tk draws in other fonts.
int tahoma(char32_t c) {
    const bool has = c < 0x80 || (c >= 0xA0 && c <= 0x131) ||
                     (c >= 0x600 && c <= 0x6FF && c != 0x61C) || (c >= 0x2013 && c <= 0x2014) ||
                     (c >= 0x2018 && c <= 0x201E) || (c >= 0xFB50 && c <= 0xFBFF) ||
                     (c >= 0xFE70 && c <= 0xFEFC);
    return has ? 0 : 1;
}
// A font with every character, the marks too (Segoe UI on Windows has
// what these lines hold).
int one_font(char32_t) { return 0; }

struct Case {
    const char* what;
    const char* logical;
    const char* drawn_tahoma;    // what Tk gets with Tahoma's fallbacks
    const char* drawn_one_font;  // ... when one font draws it all
};

const Case kCases[] = {
    {"closing quote and full stop at the left end", "اكتب أو الصق الكلام هنا، ودوس «اقرأ».",
     ".«اكتب أو الصق الكلام هنا، ودوس «اقرأ", ".«اكتب أو الصق الكلام هنا، ودوس «اقرأ"},
    {"a symbol of another font first, at the right", "▶ اقرأ", "اقرأ ▶", "اقرأ ▶"},
    {"brackets around the last words", "الصق أي كلام (بتستخدم أصوات).",
     ".(بتستخدم أصوات) الصق أي كلام", ".(بتستخدم أصوات) الصق أي كلام"},
    {"isolated English steps between arrows of another font",
     "⚠ مفيش صوت عربي متسطب. للقراءة بالعربي: \u2068Settings\u2069 ← \u2068Time & "
     "Language\u2069 ← عربي.",
     ".عربي ← Time & Language ← Settings :مفيش صوت عربي متسطب. للقراءة بالعربي ⚠",
     ".عربي ← Time & Language ← Settings :مفيش صوت عربي متسطب. للقراءة بالعربي ⚠"},
    // A number first in the line stands at its right; given after the
    // Arabic it would join the Arabic's run, so a mark parts them: the
    // zero-width space, a run of its own in Tahoma's fallback, or the
    // left-to-right mark where the font has it.
    {"a number opening the line", "175 كلمة/دقيقة", "كلمة/دقيقة \u200B175", "كلمة/دقيقة \u200E175"},
    {"numbers inside brackets", "✖ ملف WAV يشيله (4 جيجا، حوالي 27 ساعة صوت).",
     ".(ساعة صوت \u200B27 جيجا، حوالي \u200B4) يشيله WAV ملف ✖",
     ".(ساعة صوت \u200E27 جيجا، حوالي \u200E4) يشيله WAV ملف ✖"},
    {"a path kept left to right", "✔ اتحفظ: \u2066/tmp/a b.mp3\u2069", "/tmp/a b.mp3 :اتحفظ ✔",
     "/tmp/a b.mp3 :اتحفظ ✔"},
    {"a left-to-right line keeps its order", "Voice: عربي.", "Voice: عربي.", "Voice: عربي."},
};

TEST(LtrRuns, WhatTkGetsForEachLine) {
    for (const auto& c : kCases) {
        const bool rtl = bidi::rtl_paragraph(c.logical);
        EXPECT_EQ(bidi::prereordered_line(c.logical, rtl, tahoma), c.drawn_tahoma) << c.what;
        EXPECT_EQ(bidi::prereordered_line(c.logical, rtl, one_font), c.drawn_one_font) << c.what;
    }
}

// The screen's model: each run of one font laid out as a left-to-right
// paragraph. What it shows of the string Tk gets is the line's display
// order, with either set of fonts; what it shows of the logical line is
// not (the fault this mends).
TEST(LtrRuns, TheScreenShowsTheLineInDisplayOrder) {
    const char* more[] = {
        "جميع الحقوق محفوظة © 2026 زورفان",
        "💾 احفظ كملف صوت MP3/WAV",
        "السرعة: 3.5× (عادي)",
        "قال «نعم» [و] {لا}",
        "- نعم.",
        "١٢٣ عربي 456",
        "صوت (Microsoft Hoda Desktop) — عربي",
        "كَتَبَ الدرسَ.",
    };
    for (const bidi::FontOf& fonts : {bidi::FontOf(tahoma), bidi::FontOf(one_font)}) {
        std::vector<std::string> lines;
        for (const auto& c : kCases) lines.emplace_back(c.logical);
        lines.insert(lines.end(), std::begin(more), std::end(more));
        for (const auto& line : lines) {
            const bool rtl = bidi::rtl_paragraph(line);
            const std::string want = bidi::display_order(line, rtl);
            EXPECT_EQ(bidi::drawn_ltr_runs(bidi::prereordered_line(line, rtl, fonts), fonts), want)
                << line;
        }
    }
    for (int i = 0; i < 6; ++i) {  // the Arabic lines of the table
        const std::string line = kCases[i].logical;
        EXPECT_NE(bidi::drawn_ltr_runs(line, tahoma), bidi::display_order(line, true)) << line;
    }
}

// Where each drawn character comes from: every character of the line but
// the bidi controls once, as itself or its mirror; the marks from nowhere.
TEST(LtrRuns, EachDrawnCharacterNamesTheOneItDraws) {
    const std::u32string mirrored = U"()«»[]";
    for (const auto& c : kCases) {
        const std::u32string line = bidi::to_u32(c.logical);
        const auto d = bidi::prereordered_map(c.logical, bidi::rtl_paragraph(c.logical), tahoma);
        EXPECT_EQ(bidi::to_utf8(d.text), c.drawn_tahoma) << c.what;
        ASSERT_EQ(d.from.size(), d.text.size()) << c.what;
        std::vector<int> seen(line.size(), 0);
        for (std::size_t i = 0; i < d.text.size(); ++i) {
            if (d.from[i] == bidi::Drawn::npos) {
                EXPECT_EQ(d.text[i], U'\u200B') << c.what;
                continue;
            }
            ASSERT_LT(d.from[i], line.size()) << c.what;
            ++seen[d.from[i]];
            const char32_t was = line[d.from[i]];
            const auto m = mirrored.find(was);
            const char32_t mirror = m == std::u32string::npos ? was : mirrored[m ^ 1];
            EXPECT_TRUE(d.text[i] == was || d.text[i] == mirror) << c.what << " at " << i;
        }
        for (std::size_t k = 0; k < line.size(); ++k) {
            const bool control = line[k] >= U'\u2066' && line[k] <= U'\u2069';
            EXPECT_EQ(seen[k], control ? 0 : 1) << c.what << " code point " << k;
        }
    }
    // The number of "175 كلمة/دقيقة" is drawn last, after a mark.
    const auto d = bidi::prereordered_map("175 كلمة/دقيقة", true, tahoma);
    EXPECT_EQ(std::vector<std::size_t>(d.from.end() - 4, d.from.end()),
              (std::vector<std::size_t>{bidi::Drawn::npos, 0, 1, 2}));
}

TEST(LtrRuns, TextWithoutRightToLeftPassesUnchanged) {
    for (const char* s : {"", "Hello (world) «quoted» 123", "✔ done → next", "a\nb\r\n"}) {
        EXPECT_EQ(bidi::prereordered(s, tahoma), s);
        EXPECT_EQ(bidi::prereordered_line(s, true, tahoma), s);
    }
}

TEST(LtrRuns, EachLineTakesItsOwnDirection) {
    EXPECT_EQ(bidi::prereordered("▶ اقرأ\r\nVoice: 1\nنعم.", tahoma), "اقرأ ▶\r\nVoice: 1\n.نعم");
}

// One unit per code point keeps the breaks plain.
double count(std::string_view s) { return static_cast<double>(bidi::to_u32(s).size()); }

TEST(LtrRuns, WrappedLinesBreakInReadingOrderAndKeepTheParagraphDirection) {
    // At most nine code points a line: the first words on the first line;
    // the second line starts with a Latin word yet reads right to left.
    EXPECT_EQ(bidi::prereordered_wrapped("عربي عربي MP3 عربي.", 9, count, tahoma),
              "عربي عربي\n.عربي MP3");
    EXPECT_EQ(bidi::prereordered_wrapped("Voice one two", 9, count, tahoma), "Voice one\ntwo");
}

}  // namespace
