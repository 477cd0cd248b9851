/*
 * Tests the text view's layout, caret movement, word jumps, editing and key handling as plain
 * functions, without a window. Positions are character offsets into the text in reading order, and
 * columns count drawn glyphs from the left. Layout cuts the text into lines that each carry their
 * range and a map between the two, and caret functions work on those lines, so lines have to be
 * laid out again after each edit. Widths come from a measure that counts one unit per joined
 * glyph, which lets every expected break be worked out by hand.
 */
#include "blocks/helpers/text_view_logic.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/bidi.h"
#include "text/bidi_line.h"

using namespace helpers::text_view;

namespace {

// Every glyph one unit wide: what a piece measures is its joined length.
double units(std::u32string_view piece) { return static_cast<double>(bidi::shaped(piece).size()); }

// A width of 0 turns wrapping off, leaving one line per paragraph; the caret tests use that to
// keep columns easy to count.
std::vector<Line> lay(const std::string& text, double width) {
    return layout(bidi::to_u32(text), width, units);
}

// The logical pieces the lines hold.
std::vector<std::string> pieces(const std::string& text, const std::vector<Line>& lines) {
    // Slices by character offset with an exclusive end. The spaces at a wrapped line's end belong
    // to that line, while the newline between paragraphs belongs to none.
    const auto t = bidi::to_u32(text);
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(bidi::to_utf8(t.substr(l.start, l.end - l.start)));
    return out;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const std::string kLong = repeat("كلمة ", 400);  // a 2,000-character paragraph

struct LayoutCase {
    const char* what;
    std::string text;
    double width;
    std::vector<std::string> lines;  // logical pieces, line by line
};

TEST(TextViewLayout, BreaksParagraphsIntoLinesThatFit) {
    // A space after a word counts towards the width. With width 10, "الصق " takes 5 and "الكلام "
    // needs 6 because its lam-alef is one glyph; the sum is 11, so the word moves down, although
    // without its space it would fit exactly. "سلام سلام" is 9 characters but 3 + 1 + 3 = 7
    // glyphs, which fits in 8.
    const LayoutCase cases[] = {
        {"empty text is one empty line", "", 10, {""}},
        {"English breaks after the spaces", "abc def ghi", 8, {"abc def ", "ghi"}},
        {"Arabic breaks at word ends",
         "اكتب أو الصق الكلام هنا",
         10,
         {"اكتب أو ", "الصق ", "الكلام هنا"}},
        {"lam-alef measures as one glyph", "سلام سلام", 8, {"سلام سلام"}},
        {"mixed text with numbers and brackets",
         "ملف MP3 رقم 12 (مهم) جدا",
         12,
         {"ملف MP3 رقم ", "12 (مهم) جدا"}},
        {"marks take no room of their own", "مَرْحَبًا بك", 20, {"مَرْحَبًا بك"}},
        {"empty lines stay", "أ\n\nب", 10, {"أ", "", "ب"}},
        {"a word wider than the box stands alone",
         "ab abcdefghijkl cd",
         6,
         {"ab ", "abcdefghijkl ", "cd"}},
        {"no width breaks only at newlines", "abc def\nghi", 0, {"abc def", "ghi"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto lines = lay(c.text, c.width);
        EXPECT_EQ(pieces(c.text, lines), c.lines);
    }
}

TEST(TextViewLayout, EachLineShowsItsPieceInDisplayOrderWithTheParagraphsDirection) {
    const std::string text = "ملف MP3 رقم 12 (مهم) جدا\nabc «عربي» def";
    auto lines = lay(text, 12);
    const auto t = bidi::to_u32(text);
    // Each paragraph breaks once: "abc «عربي» " takes 11 units and "def" would bring it to 14,
    // over the 12 allowed. The assertion also guards the fixed indexes below.
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& l : lines) {
        const auto piece = bidi::to_utf8(t.substr(l.start, l.end - l.start));
        // Each wrapped line is reordered by itself, but with the direction of its whole paragraph.
        // The reference result comes from reordering the logical piece alone with that direction.
        EXPECT_EQ(bidi::to_utf8(l.map.shown), bidi::visual_line(piece, l.rtl)) << piece;
    }
    EXPECT_TRUE(lines[0].rtl && lines[1].rtl);
    EXPECT_FALSE(lines[2].rtl || lines[3].rtl);
    EXPECT_FALSE(lines[0].ends_paragraph);
    EXPECT_TRUE(lines[1].ends_paragraph);
    // Joined forms, right to left: "سلام" is seen, with its lam-alef
    // ligature, as meem, lam-alef, seen from left to right.
    EXPECT_EQ(lay("سلام", 10)[0].map.shown, U"\uFEE1\uFEFC\uFEB3");
}

TEST(TextViewLayout, ALongParagraphFillsEveryLineAndLosesNothing) {
    auto lines = lay(kLong, 50);
    ASSERT_EQ(lines.size(), 40u);  // ten words of five glyphs a line
    std::string joined;
    for (const auto& p : pieces(kLong, lines)) {
        EXPECT_LE(units(bidi::to_u32(p)), 50);
        joined += p;
    }
    // The text has no newline, so the pieces put end to end must give it back exactly; a space
    // lost at a break would show here.
    EXPECT_EQ(joined, kLong);
}

TEST(TextViewLayout, AnEditLaysOutOnlyTheParagraphItChanged) {
    std::vector<std::u32string> measured;
    // Records each piece that is measured, which shows what work the cache saved.
    Measure counting = [&](std::u32string_view p) {
        measured.emplace_back(p);
        return units(p);
    };
    LayoutCache cache;
    const std::u32string before = U"سلام عليكم\nabc def\nسلام عليكم";
    const std::u32string after = U"سلام عليكم\nabc defg\nسلام عليكم";
    // Fills the cache; these measurements are cleared so that only the second layout is counted.
    layout(before, 8, counting, &cache);
    measured.clear();
    auto lines = layout(after, 8, counting, &cache);
    EXPECT_EQ(measured, (std::vector<std::u32string>{U"abc ", U"defg"}));
    // A layout without the cache serves as the reference. The last paragraph comes from the cache
    // but now starts at 20 instead of 19, so cached lines must have their offsets moved and not be
    // reused as they were.
    auto plain = layout(after, 8, units);
    ASSERT_EQ(lines.size(), plain.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].start, plain[i].start);
        EXPECT_EQ(lines[i].end, plain[i].end);
        EXPECT_EQ(lines[i].map.shown, plain[i].map.shown);
    }
    // Another width lays everything out again (a paragraph repeated, once).
    measured.clear();
    layout(after, 20, counting, &cache);
    // Two pieces for the paragraph that stands twice and two for the middle one.
    EXPECT_EQ(measured.size(), 4u);
}

// ---- carets ----

// "سلام abc" in a right-to-left paragraph is drawn "abc مﻼس": a b c at
// columns 0-2, the space at 3, meem 4, lam-alef 5, seen 6.
TEST(TextViewCaret, MapsPositionsToColumnsAndBack) {
    auto lines = lay("سلام abc", 0);
    const Line& l = lines[0];
    ASSERT_EQ(l.map.shown, U"abc \uFEE1\uFEFC\uFEB3");
    struct Case {
        std::size_t pos, column;
    };
    const Case cases[] = {
        {0, 7},                  // before seen: the right edge
        {1, 6}, {2, 5}, {3, 5},  // either side of the lam inside the ligature
        {4, 4}, {5, 3},          // after the space, at the left of the Arabic
        {6, 1}, {7, 2}, {8, 3},  // after a, b, c
    };
    for (const auto& c : cases) EXPECT_EQ(caret_column(l, c.pos), c.column) << c.pos;
    // Every stop, left to right: the lam-alef's inside is none of them.
    const std::vector<Caret> want = {{5, 0}, {6, 1}, {7, 2}, {8, 3}, {5, 3},
                                     {4, 4}, {3, 5}, {1, 6}, {0, 7}};
    // Position 5, between the space and the a, is listed twice, because it can be drawn at the
    // left of "abc" (column 0) or at the left of the Arabic (column 3). Column 3 in turn is shared
    // by positions 8 and 5. Position 2 is missing, being inside the ligature.
    EXPECT_EQ(stops(l), want);
    EXPECT_EQ(hit(l, 7), 0u);
    EXPECT_EQ(hit(l, 0), 5u);
    // Lam and alef are two characters but one glyph, so their range covers the single column 5.
    EXPECT_EQ(columns_of(l, 1, 3), (std::vector<std::pair<std::size_t, std::size_t>>{{5, 6}}));
    // Meem, the space and the a are neighbours in the text but not on screen: the a is at column 0
    // and the other two at 3 and 4. One logical range can therefore need several column ranges,
    // each with an exclusive end.
    EXPECT_EQ(columns_of(l, 3, 6),
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {3, 5}}));
}

TEST(TextViewCaret, ArrowsMoveOnScreenAcrossDirectionChangesAndLines) {
    struct Case {
        const char* what;
        std::string text;
        double width;
        Caret from;
        bool right;
        std::vector<std::size_t> positions;  // after each press
    };
    // The expected positions follow the screen, not the text. In "سلام abc", Left goes from 5 to 8
    // without a change of column, since both are drawn at column 3, and then runs down to 5 at
    // column 0. A press at the outer edge of the text changes nothing, which is why some lists end
    // with a repeated value.
    const Case cases[] = {
        {"Left through an Arabic word reads it forward", "سلام", 0, {0, 4}, false, {1, 3, 4, 4}},
        {"Right goes back, over the ligature in one step", "سلام", 0, {4, 0}, true, {3, 1, 0, 0}},
        {"Left across the direction change into the Latin word",
         "سلام abc",
         0,
         {0, 7},
         false,
         {1, 3, 4, 5, 8, 7, 6, 5}},
        {"Right in English", "ab cd", 0, {0, 0}, true, {1, 2, 3, 4, 5, 5}},
        {"past an Arabic line's left edge into the next paragraph",
         "بب\nجج",
         0,
         {2, 0},
         false,
         {3, 4}},
        {"an empty line between Arabic paragraphs reads right to left too",
         "أ\n\nب",
         0,
         {0, 1},
         false,
         {1, 2, 3, 4}},
        {"past an English line's right edge into the next wrapped line",
         "ab cd",
         3,
         {2, 2},
         true,
         {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto text = bidi::to_u32(c.text);
        auto lines = layout(text, c.width, units);
        // The whole caret, column included, is carried from press to press. With the position
        // alone, 5 in "سلام abc" would not tell which of its two places the next press starts
        // from.
        Caret at = c.from;
        std::vector<std::size_t> got;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            at = move_visual(lines, text.size(), at, c.right);
            got.push_back(at.pos);
        }
        EXPECT_EQ(got, c.positions);
    }
}

TEST(TextViewWords, WordsStartAtLettersAndDigitsNotAtSpacesOrPunctuation) {
    struct Case {
        std::string text;
        std::vector<std::size_t> starts;
    };
    // Positions count characters. In "«سلام» 3.14، لا" the words start at 1, 7 and 13: the dot
    // between digits doesn't split the number, and the quotes and the comma start nothing.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"hello, world (test) 42", {0, 7, 14, 20}},
        {"ملف MP3 رقم 12 (مهم) جدا", {0, 4, 8, 12, 16, 21}},
        {"«سلام» 3.14، لا", {1, 7, 13}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bidi::word_starts(bidi::to_u32(c.text)), c.starts) << c.text;
}

TEST(TextViewWords, CtrlArrowsJumpToWordStartsOnScreenAcrossDirectionsLinesAndParagraphs) {
    struct Case {
        const char* what;
        std::string text;
        double width;
        std::size_t from;
        bool right;
        std::vector<std::size_t> positions;  // after each press
    };
    const std::string wrapped = "اكتب أو الصق الكلام هنا\nجج";  // lines "اكتب أو ", "الصق ", ...
    // Stops are taken in the order they are met on screen. In "read سلام عليكم now" the second
    // Arabic word is drawn to the left of the first, so Ctrl+Right reaches 10 before 5, and then
    // 16 for "now". The ends of paragraphs are stops as well, and a press at the end of the text
    // stays there.
    const Case cases[] = {
        {"Ctrl+Left in Arabic reads on, word by word, to the paragraph's end",
         "سلام عليكم يا صديقي",
         0,
         0,
         false,
         {5, 11, 14, 19, 19}},
        {"Ctrl+Right in Arabic goes back to the start",
         "سلام عليكم يا صديقي",
         0,
         19,
         true,
         {14, 11, 5, 0, 0}},
        {"Ctrl+Right inside an Arabic word goes to its start", "سلام عليكم", 0, 7, true, {5, 0}},
        {"Ctrl+Left inside an Arabic word goes to the next one",
         "سلام عليكم",
         0,
         2,
         false,
         {5, 10}},
        {"English skips punctuation, brackets and spaces",
         "hello, world (test) 42",
         0,
         0,
         true,
         {7, 14, 20, 22, 22}},
        {"and back", "hello, world (test) 42", 0, 22, false, {20, 14, 7, 0, 0}},
        {"Ctrl+Left inside an English word goes to its start", "hello world", 0, 9, false, {6, 0}},
        {"an Arabic line with a Latin word, numbers and brackets reads on",
         "ملف MP3 رقم 12 (مهم) جدا",
         0,
         0,
         false,
         {4, 8, 12, 16, 21, 24, 24}},
        {"and back", "ملف MP3 رقم 12 (مهم) جدا", 0, 24, true, {21, 16, 12, 8, 4, 0}},
        // "read مكيلع مﻼس now": the Arabic words' starts are their right edges.
        {"an English line crosses its Arabic words on screen",
         "read سلام عليكم now",
         0,
         0,
         true,
         {10, 5, 16, 19, 19}},
        {"and back", "read سلام عليكم now", 0, 19, false, {16, 5, 10, 0, 0}},
        {"through wrapped Arabic lines and into the next paragraph",
         wrapped,
         10,
         0,
         false,
         {5, 8, 13, 20, 23, 24, 26, 26}},
        {"and back, stopping at the paragraph's end",
         wrapped,
         10,
         26,
         true,
         {24, 23, 20, 13, 8, 5, 0, 0}},
        {"through wrapped English lines", "abc def ghi", 8, 0, true, {4, 8, 11, 11}},
        {"and back", "abc def ghi", 8, 11, false, {8, 4, 0}},
        {"an empty paragraph is a stop", "أ\n\nب", 0, 0, false, {1, 2, 3, 4}},
        {"both ways", "أ\n\nب", 0, 4, true, {3, 2, 1, 0}},
        {"leading spaces: the text's start is the last stop", "  abc", 0, 5, false, {2, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto text = bidi::to_u32(c.text);
        auto lines = layout(text, c.width, units);
        // SIZE_MAX means that no column is known, so the first jump starts from the position
        // alone; later ones use the column the last jump returned.
        Caret at{c.from, SIZE_MAX};
        std::vector<std::size_t> got;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            at = move_word(lines, text, at, c.right);
            got.push_back(at.pos);
        }
        EXPECT_EQ(got, c.positions);
    }
}

// A word start is drawn at its word's reading-order edge, even where the
// same position could be drawn elsewhere.
TEST(TextViewWords, TheCaretStandsAtTheWordsStartEdge) {
    // "سلام abc" is drawn "abc مﻼس".
    auto text = bidi::to_u32("سلام abc");
    auto lines = layout(text, 0, units);
    // The start of "abc" is position 5, which could also be drawn at column 3 beside the Arabic.
    // The jump must pick column 0, the left edge of the word it names.
    EXPECT_EQ(move_word(lines, text, {0, 7}, false), (Caret{5, 0}));  // left of "abc"
    EXPECT_EQ(move_word(lines, text, {5, 0}, false), (Caret{8, 3}));  // the paragraph's end
    EXPECT_EQ(move_word(lines, text, {8, 3}, true), (Caret{0, 7}));   // right of seen
    // "abc سلام" is drawn "abc مﻼس": Ctrl+Right lands on seen's right.
    text = bidi::to_u32("abc سلام");
    lines = layout(text, 0, units);
    // Position 4 could be drawn at column 4, just after the space. An Arabic word starts at its
    // right, so the expected column is 7.
    EXPECT_EQ(move_word(lines, text, {0, 0}, true), (Caret{4, 7}));
}

TEST(TextViewCaret, HomeAndEndAreTheLinesLogicalEnds) {
    auto lines = lay("abc def ghi\nجج", 8);
    // The lines cover 0 to 8, 8 to 11 and 12 to 14, with the newline at 11 in none of them.
    EXPECT_EQ(line_home(lines, 5), 0u);
    EXPECT_EQ(line_end(lines, 5), 7u);  // the wrapped line's end is the next line's start
    // Position 8 ends the first line and starts the second, and it counts as the second's. End
    // therefore stops at 7, since a caret at 8 would show on the line below.
    EXPECT_EQ(line_of(lines, 8), 1u);
    EXPECT_EQ(line_home(lines, 13), 12u);
    EXPECT_EQ(line_end(lines, 12), 14u);
}

// ---- edits ----

struct Step {
    // The order matters: run_steps treats everything from Left to ShiftWordRight as a caret
    // movement by comparing values, so a new movement belongs inside that range and an edit
    // outside it.
    enum Kind {
        Type,
        Back,
        Del,
        Left,
        Right,
        ShiftLeft,
        ShiftRight,
        WordLeft,
        WordRight,
        ShiftWordLeft,
        ShiftWordRight,
        WordBack,
        WordDel,
        Cut,
        Undo,
        Redo
    } kind;
    std::string text = {};  // Type: what the keys give
    std::string expect;
    std::size_t caret;
    std::optional<std::size_t> anchor = {};  // checked when given
};

// Runs key steps the way the view does, on a one-line layout.
void run_steps(const std::string& start, std::size_t caret, const std::vector<Step>& steps) {
    // Caret and anchor start equal, which means that nothing is selected. The edit, its history
    // and the column hint then last through all steps of one case.
    Edit e{bidi::to_u32(start), caret, caret};
    History h;
    std::size_t column_hint = SIZE_MAX;
    std::u32string clipboard;
    for (const auto& s : steps) {
        Edit next = e;
        // Laid out anew for each step, because the step before may have changed the text and with
        // it every column.
        auto lines = layout(e.text, 0, units);
        bool moved = true;
        // Moves the caret by one character or one word. Leaving the anchor where it was is what
        // extends a selection; without extend the anchor follows and the selection is gone. The
        // column is kept for the next movement.
        auto move = [&](bool right, bool extend, bool word = false) {
            Caret at = word ? move_word(lines, e.text, {e.caret, column_hint}, right)
                            : move_visual(lines, e.text.size(), {e.caret, column_hint}, right);
            next.caret = at.pos;
            column_hint = at.column;
            if (!extend) next.anchor = next.caret;
        };
        switch (s.kind) {
            case Step::Type:
                // Characters go in one at a time, as keys would send them, and each is recorded
                // with true so that the history may join it to the one before. That is why typed
                // letters come back as a word on undo.
                for (char32_t c : bidi::to_u32(s.text)) {
                    Edit before = next;
                    next = insert(next, std::u32string(1, c));
                    h.record(before, next, true);
                }
                break;
            case Step::Back:
                // Recorded with false, which keeps a deletion as an undo step of its own, apart
                // from the typing before it.
                next = erase_back(e), h.record(e, next, false);
                break;
            case Step::Del:
                next = erase_forward(e), h.record(e, next, false);
                break;
            case Step::Left:
                move(false, false);
                break;
            case Step::Right:
                move(true, false);
                break;
            case Step::ShiftLeft:
                move(false, true);
                break;
            case Step::ShiftRight:
                move(true, true);
                break;
            case Step::WordLeft:
            case Step::WordRight:
            case Step::ShiftWordLeft:
            case Step::ShiftWordRight:
                move(s.kind == Step::WordRight || s.kind == Step::ShiftWordRight,
                     s.kind == Step::ShiftWordLeft || s.kind == Step::ShiftWordRight, true);
                break;
            case Step::WordBack:
                next = erase_word_back(e), h.record(e, next, false);
                moved = false;
                break;
            case Step::WordDel:
                next = erase_word_forward(e), h.record(e, next, false);
                moved = false;
                break;
            case Step::Cut:
                clipboard = e.selected();
                // Inserting nothing over a selection removes it, so cutting needs no separate
                // deletion.
                next = insert(e, {});
                h.record(e, next, false);
                break;
            case Step::Undo:
                // With nothing left to undo there is no result, and the current edit is kept; redo
                // works the same way.
                next = h.undo(e).value_or(e);
                break;
            case Step::Redo:
                next = h.redo(e).value_or(e);
                break;
        }
        // The column is a hint for the next movement only. After an edit, an undo or a redo the
        // old column may belong to another character, so it is forgotten.
        if (!moved || s.kind < Step::Left || s.kind > Step::ShiftWordRight) column_hint = SIZE_MAX;
        e = next;
        EXPECT_EQ(bidi::to_utf8(e.text), s.expect);
        EXPECT_EQ(e.caret, s.caret);
        // Most steps leave the anchor out; the selection cases give it to tell an extended
        // selection from a plain movement.
        if (s.anchor) {
            EXPECT_EQ(e.anchor, *s.anchor);
        }
    }
}

struct StepsCase {
    const char* what;
    std::string start;
    std::size_t caret;
    std::vector<Step> steps;
};

// Taking the array by reference lets N be deduced and keeps the range loop working. Each case runs
// with a text and history of its own.
template <std::size_t N>
void run_cases(const StepsCase (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_steps(c.start, c.caret, c.steps);
    }
}

TEST(TextViewEdit, KeySequencesGiveTheLogicalTextAndCaret) {
    // In the direction-change case the caret moves 8 to 7, and typing X puts it at 8 in "سلام
    // abXc". Right gives 9, the end of the Latin word, then 5 at the same column, then 4 beyond
    // the space, where the new letter joins the Arabic word. In the undo case the six characters
    // of "أ كلمة" go back in two steps, first the word and then the space before it.
    const StepsCase cases[] = {
        {"typing with an Arabic layout",
         "",
         0,
         {{Step::Type, "سلام", "سلام", 4}, {Step::Type, " عليكم", "سلام عليكم", 10}}},
        {"Backspace inside lam-alef removes only the alef",
         "سلام",
         3,
         {{Step::Back, "", "سلم", 2}, {Step::Back, "", "سم", 1}}},
        {"Delete removes the character after the caret",
         "لا",
         0,
         {{Step::Del, "", "ا", 0}, {Step::Del, "", "", 0}, {Step::Del, "", "", 0}}},
        {"arrows across a direction change, then typing",
         "سلام abc",
         8,
         {{Step::Left, "", "سلام abc", 7},
          {Step::Type, "X", "سلام abXc", 8},
          {Step::Right, "", "سلام abXc", 9},
          {Step::Right, "", "سلام abXc", 5},
          {Step::Right, "", "سلام abXc", 4},
          {Step::Type, "ن", "سلامن abXc", 5}}},
        {"Shift+arrows then Ctrl+X cuts the logical characters",
         "سلام عليكم",
         0,
         {{Step::ShiftLeft, "", "سلام عليكم", 1},
          {Step::ShiftLeft, "", "سلام عليكم", 3},
          {Step::ShiftLeft, "", "سلام عليكم", 4},
          {Step::Cut, "", " عليكم", 0}}},
        {"typing replaces the selection",
         "abc",
         0,
         {{Step::ShiftRight, "", "abc", 1},
          {Step::ShiftRight, "", "abc", 2},
          {Step::Type, "ز", "زc", 1}}},
        {"undo takes back a typed word at once, redo brings it again",
         "أ",
         1,
         {{Step::Type, " كلمة", "أ كلمة", 6},
          {Step::Back, "", "أ كلم", 5},
          {Step::Undo, "", "أ كلمة", 6},
          {Step::Undo, "", "أ ", 2},
          {Step::Undo, "", "أ", 1},
          {Step::Undo, "", "أ", 1},
          {Step::Redo, "", "أ ", 2},
          {Step::Redo, "", "أ كلمة", 6}}},
    };
    run_cases(cases);
}

TEST(TextViewEdit, CtrlBackspaceAndCtrlDeleteRemoveWordsAsOneUndoStep) {
    // Deleting backwards removes up to the nearest word start before the caret, and forwards up to
    // the next one, stopping at newlines. From 7 in "سلام عليكم" the word start is 5, so two
    // letters go and the caret lands on 5. In "رقم (3.14) هنا" the number from 5 to 9 goes first;
    // the next press goes back to 0 and takes the open bracket along. A selection replaces this
    // range altogether.
    const StepsCase cases[] = {
        {"inside an Arabic word: back to its start, undo brings it back",
         "سلام عليكم",
         7,
         {{Step::WordBack, "", "سلام يكم", 5},
          {Step::Undo, "", "سلام عليكم", 7},
          {Step::WordDel, "", "سلام عل", 7},
          {Step::Undo, "", "سلام عليكم", 7}}},
        {"at a word start: the word before and its space, one step each",
         "سلام عليكم يا",
         11,
         {{Step::WordBack, "", "سلام يا", 5},
          {Step::WordBack, "", "يا", 0},
          {Step::WordBack, "", "يا", 0},  // the text's start: nothing to remove
          {Step::Undo, "", "سلام يا", 5},
          {Step::Undo, "", "سلام عليكم يا", 11}}},
        {"after spaces: the spaces go with the word",
         "سلام عليكم   ",
         13,
         {{Step::WordBack, "", "سلام ", 5}}},
        {"Ctrl+Delete at a word start takes the word and the spaces after it",
         "hello   world, again",
         0,
         {{Step::WordDel, "", "world, again", 0},
          {Step::WordDel, "", "again", 0},
          {Step::WordDel, "", "", 0},
          {Step::WordDel, "", "", 0}}},  // the text's end
        {"a lam-alef ligature goes with its word",
         "قال لا شيء",
         6,
         {{Step::WordBack, "", "قال  شيء", 4}, {Step::WordDel, "", "قال شيء", 4}}},
        {"Ctrl+BackSpace after the ligature, in the middle of a word",
         "سلام",
         3,
         {{Step::WordBack, "", "م", 0}}},
        {"a number is one word, brackets are skipped",
         "رقم (3.14) هنا",
         9,
         {{Step::WordBack, "", "رقم () هنا", 5}, {Step::WordBack, "", ") هنا", 0}}},
        {"at a paragraph's start and end only the newline goes",
         "أ\nب",
         2,
         {{Step::WordBack, "", "أب", 1},
          {Step::Undo, "", "أ\nب", 2},
          {Step::Left, "", "أ\nب", 3},
          {Step::WordBack, "", "أ\n", 2},
          {Step::Undo, "", "أ\nب", 3},
          {Step::WordRight, "", "أ\nب", 2},
          {Step::WordRight, "", "أ\nب", 1},
          {Step::WordDel, "", "أب", 1}}},
        {"with a selection, only the selection goes",
         "سلام عليكم يا",
         0,
         {{Step::ShiftWordLeft, "", "سلام عليكم يا", 5, 0},
          {Step::ShiftWordLeft, "", "سلام عليكم يا", 11, 0},
          {Step::ShiftWordRight, "", "سلام عليكم يا", 5, 0},
          {Step::WordDel, "", "عليكم يا", 0, 0},
          {Step::Undo, "", "سلام عليكم يا", 5, 0},
          {Step::WordBack, "", "عليكم يا", 0, 0}}},
        {"Ctrl+Shift+Right in English extends, Ctrl+Left drops the selection",
         "one two three",
         0,
         {{Step::ShiftWordRight, "", "one two three", 4, 0},
          {Step::ShiftWordRight, "", "one two three", 8, 0},
          {Step::WordLeft, "", "one two three", 4, 4}}},
    };
    run_cases(cases);
}

TEST(TextViewEdit, PastedLineEndsBecomeNewlines) {
    // A carriage return with its line feed gives one newline, and one standing alone gives one
    // too, even at the very end. The four line ends here become four newlines.
    EXPECT_EQ(clean_paste(U"a\r\nb\rc\nd\r"), U"a\nb\nc\nd\n");
    // Characters with a meaning in Tcl pass through untouched.
    EXPECT_EQ(clean_paste(U"[$x] {y}"), U"[$x] {y}");
}

// ---- keys ----

TEST(TextViewKeys, KeysGiveTheirActionsOnAnyLayout) {
    // Shortcuts with Ctrl are recognised by these key codes, so they work whatever letter the
    // layout puts on the key: code 38 selects all even though the key sends ش.
    const platform::LetterKeys keys{55, 54, 53, 38, 52, 29};
    // `state` is the sum of X11 modifier bits: 1 Shift, 4 Ctrl, 8 Alt, 16 Num Lock, and 8192 for
    // the second layout group. Thus 20 is Ctrl with Num Lock on, and 8197 is Ctrl+Shift in the
    // second group; neither extra bit may hide the Ctrl. Shift sets `extend` for movements only,
    // so a shifted dollar sign is an ordinary insertion.
    struct Case {
        const char* keysym;
        std::string chars;
        unsigned state;
        int code;
        Act act;
        bool extend;
        std::u32string text;
    };
    const Case cases[] = {
        {"Arabic_seen", "س", 0, 39, Act::Insert, false, U"س"},
        {"Arabic_lam", "ل", 8192, 47, Act::Insert, false, U"ل"},  // second layout group
        {"bracketleft", "[", 0, 34, Act::Insert, false, U"["},
        {"dollar", "$", 1, 13, Act::Insert, false, U"$"},
        {"Return", "\r", 0, 36, Act::Insert, false, U"\n"},
        {"BackSpace", "\b", 0, 22, Act::Backspace, false, U""},
        {"Delete", "\x7f", 0, 119, Act::Delete, false, U""},
        {"Left", "", 1, 113, Act::Left, true, U""},
        {"Right", "", 0, 114, Act::Right, false, U""},
        {"Home", "", 0, 110, Act::Home, false, U""},
        {"End", "", 1, 115, Act::End, true, U""},
        {"Escape", "\x1b", 0, 9, Act::Ignore, false, U""},
        {"Left", "", 4, 113, Act::WordLeft, false, U""},
        {"Right", "", 5, 114, Act::WordRight, true, U""},      // Ctrl+Shift
        {"Left", "", 8196, 113, Act::WordLeft, false, U""},    // second layout group
        {"KP_Right", "", 20, 85, Act::WordRight, false, U""},  // Num Lock on
        {"BackSpace", "\b", 4, 22, Act::WordBackspace, false, U""},
        {"BackSpace", "\b", 8197, 22, Act::WordBackspace, false, U""},
        {"Delete", "\x7f", 4, 119, Act::WordDelete, false, U""},
        {"Arabic_sheen", "ش", 4, 38, Act::SelectAll, false, U""},  // Ctrl + key marked A
        {"Arabic_ra", "ر", 4, 55, Act::Pass, false, U""},          // Ctrl + key marked V
        {"Arabic_hamzaonwaw", "ؤ", 4, 53, Act::Pass, false, U""},  // Ctrl + key marked X
        {"Arabic_yeh", "ي", 4, 52, Act::Undo, false, U""},         // Ctrl + key marked Z
        {"z", "z", 5, 52, Act::Redo, false, U""},                  // Ctrl+Shift+Z
        {"y", "y", 4, 29, Act::Redo, false, U""},
        {"k", "\v", 4, 45, Act::Ignore, false, U""},  // no Emacs keys on the display copy
        {"s", "s", 8, 39, Act::Ignore, false, U""},   // Alt
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        auto k = key_action(c.keysym, c.chars, c.state, c.code, keys);
        EXPECT_EQ(k.act, c.act);
        EXPECT_EQ(k.extend, c.extend);
        EXPECT_EQ(k.text, c.text);
    }
}

TEST(TextViewLogic, TkColumnsCountCharactersPastUffffTwice) {
    const std::u32string shown = U"a\U0001F600b\U0001F44Dc";
    struct Case {
        std::size_t col, tk;
    };
    // The two emoji take two Tk columns each, so the five characters span 1 + 2 + 1 + 2 + 1 = 7.
    // The b is the third character, at index 2, but Tk counts it at column 3.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 6}, {5, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(tk_column(shown, c.col), c.tk) << c.col;
        EXPECT_EQ(from_tk_column(shown, c.tk), c.col) << c.tk;
    }
    EXPECT_EQ(from_tk_column(shown, 2), 1u);  // between the halves: before the emoji
    // The text has 5 characters and 7 Tk columns. Column 9 is 2 beyond the end, and the same
    // surplus is kept: 5 + 2 = 7.
    EXPECT_EQ(from_tk_column(shown, 9), 7u);  // past the end stays past it
    // Arabic letters lie below U+FFFF, so both counts are equal.
    EXPECT_EQ(tk_column(U"سلام", 3), 3u);
}

}  // namespace
