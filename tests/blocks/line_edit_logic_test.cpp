#include "blocks/helpers/line_edit_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/bidi.h"
#include "text/bidi_line.h"

using namespace helpers::line_edit;
namespace tv = helpers::text_view;

namespace {

// Made-up key codes for the keys marked V, C, X, A, Z, Y.
const platform::LetterKeys kKeys{55, 54, 53, 38, 52, 29, 32, 39};
constexpr unsigned SHIFT = 1, CONTROL = 4;

tv::KeyAction press(const char* keysym, unsigned state = 0, const char* chars = "", int code = 0) {
    return key_action(keysym, chars, state, code, kKeys);
}

// Each letter typed as its own key press.
void type_keys(Field& f, const std::string& s) {
    for (char32_t c : bidi::to_u32(s)) {
        const std::string one = bidi::to_utf8(std::u32string(1, c));
        EXPECT_TRUE(f.key(press("x", 0, one.c_str())));
    }
}

std::string text(const Field& f) { return bidi::to_utf8(f.text()); }
std::string shown(const Field& f) { return bidi::to_utf8(f.shown().text); }

// Joined forms of "سلام": meem (final), lam-alef (medial), seen (initial),
// left to right.
const std::string kSalamShown = "\uFEE1\uFEFC\uFEB3";

TEST(LineEditLogic, DirectionComesFromTheFirstStrongCharacterOrIsGiven) {
    struct Case {
        const char* text;
        Direction dir;
        bool rtl;
    } cases[] = {
        {"", Direction::Auto, true},  // an empty field reads as the interface
        {"123", Direction::Auto, true},       {"  سلام abc", Direction::Auto, true},
        {"abc سلام", Direction::Auto, false}, {"abc", Direction::Rtl, true},
        {"سلام", Direction::Ltr, false},      {"/home/مستخدم", Direction::Path, false},
    };
    for (const auto& c : cases) EXPECT_EQ(reads_rtl(bidi::to_u32(c.text), c.dir), c.rtl) << c.text;
}

TEST(LineEditLogic, TypingShowsTheWordJoinedWithTheCaretAfterItsLastLetter) {
    Field f;
    type_keys(f, "سلام");
    EXPECT_EQ(text(f), "سلام");
    EXPECT_EQ(shown(f), kSalamShown);
    EXPECT_TRUE(f.shown().rtl);
    EXPECT_EQ(f.shown().caret, 0u);  // the left edge: after the last letter
    type_keys(f, " abc");
    EXPECT_EQ(text(f), "سلام abc");
    EXPECT_EQ(shown(f), "abc " + kSalamShown);
    EXPECT_EQ(f.shown().caret, 3u);  // right after "c"
    // A whole word typed is one undo step.
    EXPECT_TRUE(f.key(press("z", CONTROL, "", kKeys.z)));
    EXPECT_EQ(text(f), "سلام ");
    EXPECT_TRUE(f.key(press("y", CONTROL, "", kKeys.y)));
    EXPECT_EQ(text(f), "سلام abc");
}

TEST(LineEditLogic, BackspaceAndDeleteAcrossLamAlefTakeOneCharacter) {
    struct Case {
        const char* what;
        std::size_t caret;
        const char* keysym;
        const char* text;
        const char* shown;
        std::size_t caret_after;
    } cases[] = {
        // After the ligature: the alef goes, the lam stays joined to the seen.
        {"backspace after lam-alef", 3, "BackSpace", "سلم", "\uFEE2\uFEE0\uFEB3", 2},
        {"delete before lam-alef", 1, "Delete", "سام", "\uFEE1\uFE8E\uFEB3", 1},
        {"backspace at the start", 0, "BackSpace", "سلام", kSalamShown.c_str(), 0},
        {"delete at the end", 4, "Delete", "سلام", kSalamShown.c_str(), 4},
    };
    for (const auto& c : cases) {
        Field f;
        f.set_text(bidi::to_u32("سلام"));
        f.select(c.caret, c.caret);
        EXPECT_TRUE(f.key(press(c.keysym)));
        EXPECT_EQ(text(f), c.text) << c.what;
        EXPECT_EQ(shown(f), c.shown) << c.what;
        EXPECT_EQ(f.edit().caret, c.caret_after) << c.what;
    }
    // Two Backspaces after the ligature take both of its letters.
    Field f;
    f.set_text(bidi::to_u32("سلا"));
    EXPECT_TRUE(f.key(press("BackSpace")));
    EXPECT_TRUE(f.key(press("BackSpace")));
    EXPECT_EQ(text(f), "س");
}

TEST(LineEditLogic, ArrowsMoveInReadingOrderAndNeverStopInsideLamAlef) {
    struct Step {
        const char* keysym;
        unsigned state;
        std::size_t caret, anchor;
        std::size_t column;  // where the caret is drawn
    };
    // "سلام abc": shown "abc مﻻس", the Arabic word at the right.
    const Step rtl_steps[] = {
        {"Home", 0, 0, 0, 7},       {"Left", 0, 1, 1, 6},        {"Left", 0, 3, 3, 5},
        {"Left", 0, 4, 4, 4},       {"Right", 0, 3, 3, 5},       {"Left", SHIFT, 4, 3, 4},
        {"Left", SHIFT, 5, 3, 3},   {"Right", 0, 3, 3, 5},  // the selection collapses to its start
        {"End", 0, 8, 8, 3},        {"Left", 0, 8, 8, 3},        {"Right", 0, 7, 7, 2},
        {"Left", CONTROL, 8, 8, 3}, {"Right", CONTROL, 5, 5, 3}, {"Right", CONTROL, 0, 0, 7},
        {"End", SHIFT, 8, 0, 3},
    };
    Field f;
    f.set_text(bidi::to_u32("سلام abc"));
    for (const auto& s : rtl_steps) {
        EXPECT_TRUE(f.key(press(s.keysym, s.state)));
        EXPECT_EQ(f.edit().caret, s.caret) << s.keysym << " " << s.state;
        EXPECT_EQ(f.edit().anchor, s.anchor) << s.keysym << " " << s.state;
        EXPECT_EQ(f.shown().caret, s.column) << s.keysym << " " << s.state;
    }
    // In a left-to-right field Right reads on.
    Field ltr(Direction::Ltr);
    ltr.set_text(bidi::to_u32("12 سلام"));
    EXPECT_TRUE(ltr.key(press("Home")));
    EXPECT_TRUE(ltr.key(press("Right")));
    EXPECT_EQ(ltr.edit().caret, 1u);
    EXPECT_TRUE(ltr.key(press("Left")));
    EXPECT_EQ(ltr.edit().caret, 0u);
}

TEST(LineEditLogic, KeysThatAreNoEditGoOnToTheWindow) {
    Field f;
    f.set_text(bidi::to_u32("سلام"));
    const tv::KeyAction passed[] = {
        press("Return", 0, "\r"),
        press("KP_Enter", 0, "\r"),
        press("Tab", 0, "\t"),
        press("Up"),
        press("Down"),
        press("Escape", 0, "\x1b"),
        press("F1"),
        press("v", CONTROL, "", kKeys.v),
        press("c", CONTROL, "", kKeys.c),
    };
    for (const auto& k : passed) EXPECT_FALSE(f.key(k)) << static_cast<int>(k.act);
    // Ctrl with any other key is no edit and no character either.
    EXPECT_TRUE(f.key(press("q", CONTROL, "\x11", 24)));
    EXPECT_EQ(text(f), "سلام");
    EXPECT_EQ(f.edit().caret, 4u);
}

TEST(LineEditLogic, AReadOnlyFieldMovesAndSelectsButKeepsItsText) {
    Field f;
    f.set_text(bidi::to_u32("سلام"));
    for (const char* k : {"BackSpace", "Delete"}) EXPECT_TRUE(f.key(press(k), false));
    EXPECT_TRUE(f.key(press("x", 0, "x"), false));
    EXPECT_EQ(text(f), "سلام");
    EXPECT_TRUE(f.key(press("a", CONTROL, "", kKeys.a), false));
    EXPECT_EQ(f.edit().sel_from(), 0u);
    EXPECT_EQ(f.edit().sel_to(), 4u);
}

TEST(LineEditLogic, PasteReplacesTheSelectionAndKeepsToOneLine) {
    Field f;
    f.set_text(bidi::to_u32("مرحبا يا صاحبي"));
    f.select(6, 8);  // "يا"
    f.type(bidi::to_u32("أهلاً\r\nبيك\tكده"));
    EXPECT_EQ(text(f), "مرحبا أهلاً بيك كده صاحبي");
    EXPECT_EQ(f.edit().caret, 19u);
    EXPECT_FALSE(f.edit().has_selection());
    EXPECT_EQ(shown(f), bidi::visual_line(text(f), true));
    // Undo brings the selected words back.
    f.undo();
    EXPECT_EQ(text(f), "مرحبا يا صاحبي");
}

TEST(LineEditLogic, TheSelectionIsShownOnTheGlyphsOfItsCharacters) {
    struct Case {
        std::size_t from, to;
        std::size_t sel_from, sel_to;
    } cases[] = {
        {1, 4, 4, 6},  // "لام": lam-alef and meem
        {0, 1, 6, 7},  // "س"
        {5, 8, 0, 3},  // "abc"
        {3, 6, 0, 5},  // "م a" spans both runs: from "a" to the meem on screen
        {2, 2, 0, 0},  // nothing
    };
    for (const auto& c : cases) {
        Field f;
        f.set_text(bidi::to_u32("سلام abc"));
        f.select(c.from, c.to);
        EXPECT_EQ(f.shown().sel_from, c.sel_from) << c.from << "-" << c.to;
        EXPECT_EQ(f.shown().sel_to, c.sel_to) << c.from << "-" << c.to;
    }
}

TEST(LineEditLogic, AClickLandsOnTheNearerEdgeOfTheGlyph) {
    struct Case {
        std::size_t column;
        bool right_half;
        bool extend;
        std::size_t caret, anchor;
    } cases[] = {
        {0, false, false, 4, 4},  // left half of the meem: after it
        {0, true, false, 3, 3},   // right half of the meem: before it
        {1, false, false, 3, 3},  // left half of lam-alef: after both letters
        {1, true, false, 1, 1},   // right half: before the lam
        {2, true, false, 0, 0},   // right half of the seen: the start
        {9, false, false, 0, 0},  // past the glyphs: the far (right) end
        {1, true, true, 1, 4},    // Shift: from the caret at the end
    };
    for (const auto& c : cases) {
        Field f;
        f.set_text(bidi::to_u32("سلام"));
        f.click(c.column, c.right_half, c.extend);
        EXPECT_EQ(f.edit().caret, c.caret) << c.column << c.right_half;
        EXPECT_EQ(f.edit().anchor, c.anchor) << c.column << c.right_half;
    }
    Field f;
    f.set_text(bidi::to_u32("سلام عليكم"));
    f.select_word(0, false);  // the leftmost glyph: the last word
    EXPECT_EQ(bidi::to_utf8(f.edit().selected()), "عليكم");
}

TEST(LineEditLogic, APathShowsItsFoldersLeftToRightEachNameInItsOwnOrder) {
    const std::string path = "/home/مستخدم/رحلة الصيف.mp4";
    const std::string expected = "/home/" + bidi::visual_line("مستخدم", true) + "/" +
                                 bidi::visual_line("رحلة الصيف", true) + ".mp4";
    Field f(Direction::Path);
    f.set_text(bidi::to_u32(path));
    EXPECT_EQ(shown(f), expected);
    EXPECT_FALSE(f.shown().rtl);
    EXPECT_EQ(f.shown().caret, bidi::to_u32(expected).size());  // after ".mp4"
    // Laid out as plain left-to-right text, the slash between two Arabic
    // names would join them into one run read right to left.
    Field plain(Direction::Ltr);
    plain.set_text(bidi::to_u32(path));
    EXPECT_NE(shown(plain), expected);
    // Typing a folder's name at the end adds it where it is read.
    f.set_text(bidi::to_u32("/home/"));
    type_keys(f, "صور/");
    EXPECT_EQ(text(f), "/home/صور/");
    EXPECT_EQ(shown(f), "/home/" + bidi::visual_line("صور", true) + "/");
    // Home, then Right reads the path from its left.
    EXPECT_TRUE(f.key(press("Home")));
    EXPECT_TRUE(f.key(press("Right")));
    EXPECT_EQ(f.edit().caret, 1u);
    EXPECT_EQ(f.shown().caret, 1u);
}

TEST(LineEditLogic, AProgramWriteReplacesTheTextAndForgetsUndo) {
    Field f;
    type_keys(f, "abc");
    f.set_text(bidi::to_u32("١٢٣"));
    EXPECT_EQ(f.edit().caret, 3u);
    f.undo();
    EXPECT_EQ(text(f), "١٢٣");
}

}  // namespace
