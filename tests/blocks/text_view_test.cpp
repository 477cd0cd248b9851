#include "blocks/helpers/text_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "look/theme.h"
#include "tests/support/clipboard.h"
#include "tests/support/key_remap.h"
#include "tests/support/private_display.h"
#include "tests/support/scratch.h"
#include "tests/support/screenshot.h"
#include "tests/support/tk_env.h"
#include "text/bidi.h"
#include "tk/display.h"
#include "tk/tk.h"

namespace {

using helpers::TextView;
using testing_support::KeyRemap;
using testing_support::pump;
using testing_support::Shot;

const std::string kInitial = "اكتب أو الصق الكلام هنا، ودوس «اقرأ».";

tk::Options box_options() {
    return {{"-height", 9},
            {"-font", tk::list_obj({"Segoe UI", "13"}).str()},
            {"-wrap", "word"},
            {"-relief", "solid"},
            {"-bd", 1}};
}

class TextViewWidget : public ::testing::Test {
  protected:
    void SetUp() override {
        // The keyboard map and the clipboard are the display's: this test
        // gets a display of its own.
        static testing_support::PrivateDisplay display;
        ASSERT_TRUE(display.ok());
        theme::install();
        testing_support::start_tk();
        tk::call({"wm", "geometry", ".", "600x400+0+0"});
        frame = tk::make(tk::Widget::root(), "frame");
        frame.pack({{"-fill", "both"}, {"-expand", 1}});
    }
    void TearDown() override {
        if (frame.exists()) frame.destroy();
        tk::force_visual_text(std::nullopt);
    }

    TextView& make() {
        view = std::make_unique<TextView>(frame, box_options());
        view->widget().pack({{"-fill", "x"}});
        pump(80);
        tk::call({"focus", "-force", w().path()});
        pump(50);
        return *view;
    }
    const tk::Widget& w() { return view->widget(); }
    std::string shown() { return w().call({"get", "1.0", "end-1c"}).str(); }
    std::vector<std::string> ranges(const char* tag) {
        return w().call({"tag", "ranges", tag}).list();
    }
    void key(const char* keysym, int state = 0) {
        tk::call(
            {"event", "generate", w().path(), "<KeyPress>", "-keysym", keysym, "-state", state});
        pump(10);
    }
    void code(int keycode, int state = 0) {
        tk::call(
            {"event", "generate", w().path(), "<KeyPress>", "-keycode", keycode, "-state", state});
        pump(10);
    }
    void click(const std::string& event, int x, int y, int state = 0) {
        tk::call({"event", "generate", w().path(), event, "-x", x, "-y", y, "-state", state});
        pump(10);
    }
    // The middle of the glyph at `index` of the display copy.
    std::pair<int, int> middle(const std::string& index) {
        auto box = w().call({"bbox", index}).list();
        EXPECT_EQ(box.size(), 4u) << index;
        if (box.size() != 4) return {0, 0};
        return {std::stoi(box[0]) + std::stoi(box[2]) / 2,
                std::stoi(box[1]) + std::stoi(box[3]) / 2};
    }
    void event(const char* virtual_event) {
        tk::call({"event", "generate", w().path(), virtual_event});
        pump(10);
    }
    static void set_clipboard(const std::string& s) {
        tk::call({"clipboard", "clear"});
        tk::call({"clipboard", "append", "--", s});
    }
    static std::string clipboard() {
        try {
            return tk::call({"clipboard", "get"});
        } catch (const tk::Error&) {
            return {};
        }
    }

    tk::Widget frame;
    std::unique_ptr<TextView> view;
};

TEST_F(TextViewWidget, ShowsTheLogicalTextJoinedAndRightToLeft) {
    auto& v = make();
    ASSERT_TRUE(v.visual());
    v.set_text(kInitial);
    EXPECT_EQ(v.text(), kInitial);
    EXPECT_EQ(shown(), bidi::visual(kInitial));
    EXPECT_EQ(w().cget("-wrap"), "none");  // the view breaks lines itself
    auto rtl = ranges("rtl");
    ASSERT_EQ(rtl.size(), 2u);
    EXPECT_EQ(rtl[0], "1.0");
    EXPECT_EQ(tk::call({w().path(), "tag", "cget", "rtl", "-justify"}), "right");
}

TEST_F(TextViewWidget, TypingWithAnArabicLayoutGoesInThroughTheKeysCharacters) {
    auto& v = make();
    // Four keys of the home row give Arabic letters, as the Arabic layout
    // does; the key codes are those of s, d, f and g.
    KeyRemap seen(39, "Arabic_seen"), lam(40, "Arabic_lam"), alef(41, "Arabic_alef"),
        meem(42, "Arabic_meem");
    for (int c : {39, 40, 41, 42}) code(c);
    EXPECT_EQ(v.text(), "سلام");
    EXPECT_EQ(v.caret(), 4u);
    EXPECT_EQ(shown(), "\uFEE1\uFEFC\uFEB3");               // meem, lam-alef, seen: joined
    EXPECT_EQ(w().call({"index", "insert"}).str(), "1.0");  // after the last letter: the left
    key("BackSpace");
    EXPECT_EQ(v.text(), "سلا");
    key("BackSpace");  // inside the ligature: only the alef goes
    EXPECT_EQ(v.text(), "سل");
    key("Return");
    key("a");
    key("bracketleft");
    key("dollar", 1);
    key("braceleft", 1);
    EXPECT_EQ(v.text(), "سل\na[${");
}

TEST_F(TextViewWidget, ArrowsMoveOnScreenAndShiftArrowsSelect) {
    auto& v = make();
    v.set_text("سلام abc");
    key("End");
    EXPECT_EQ(v.caret(), 8u);
    key("Home");
    EXPECT_EQ(v.caret(), 0u);
    EXPECT_EQ(w().call({"index", "insert"}).str(), "1.7");  // the right edge
    key("Left");
    EXPECT_EQ(v.caret(), 1u);
    key("Left", 1);
    key("Left", 1);
    EXPECT_EQ(v.selection(), (std::pair<std::size_t, std::size_t>{1, 4}));
    // The selection is drawn on the glyphs of those characters: lam-alef
    // and meem, columns 4 and 5.
    EXPECT_EQ(ranges("sel"), (std::vector<std::string>{"1.4", "1.6"}));
    tk::call({"event", "generate", w().path(), "<<Cut>>"});
    pump(20);
    EXPECT_EQ(v.text(), "س abc");
    EXPECT_EQ(clipboard(), "لام");
    code(52, 4);  // Ctrl and the key marked Z
    EXPECT_EQ(v.text(), "سلام abc");
    code(29, 4);  // Ctrl and the key marked Y
    EXPECT_EQ(v.text(), "س abc");
}

TEST_F(TextViewWidget, CtrlArrowsJumpByWordsOnScreenInAnArabicLine) {
    auto& v = make();
    // Drawn "يقيدص اي مكيلع مﻼس": each word's start is its right edge.
    v.set_text("سلام عليكم يا صديقي");
    EXPECT_EQ(w().call({"index", "insert"}).str(), "1.18");
    struct Step {
        const char* keysym;
        int state;
        std::size_t caret;
        const char* insert;  // the insert mark in the display copy
    };
    const Step steps[] = {
        {"Left", 4, 5, "1.14"},  {"Left", 4, 11, "1.8"},  {"Left", 4, 14, "1.5"},
        {"Left", 4, 19, "1.0"},  {"Left", 4, 19, "1.0"},  {"Right", 4, 14, "1.5"},
        {"Right", 4, 11, "1.8"}, {"Right", 4, 5, "1.14"},
    };
    for (const auto& s : steps) {
        key(s.keysym, s.state);
        EXPECT_EQ(v.caret(), s.caret) << s.keysym;
        EXPECT_EQ(w().call({"index", "insert"}).str(), s.insert) << s.keysym;
    }
    // Ctrl+Shift+Left selects the next word with its space; the glyphs
    // of "عليكم " are columns 9 to 14.
    key("Left", 5);
    EXPECT_EQ(v.selection(), (std::pair<std::size_t, std::size_t>{5, 11}));
    EXPECT_EQ(ranges("sel"), (std::vector<std::string>{"1.8", "1.14"}));
    EXPECT_EQ(v.text(), "سلام عليكم يا صديقي");
}

TEST_F(TextViewWidget, CtrlBackspaceAndCtrlDeleteRemoveWordsWithAnArabicLayout) {
    auto& v = make();
    KeyRemap seen(39, "Arabic_seen"), lam(40, "Arabic_lam"), alef(41, "Arabic_alef"),
        meem(42, "Arabic_meem"), z_key(52, "Arabic_yeh");
    for (int c : {39, 40, 41, 42, 65, 39, 40, 41, 42, 65, 39, 40, 41, 42}) code(c);
    ASSERT_EQ(v.text(), "سلام سلام سلام");
    code(22, 4);  // Ctrl and BackSpace: the last word
    EXPECT_EQ(v.text(), "سلام سلام ");
    EXPECT_EQ(v.caret(), 10u);
    code(22, 4);  // then the word before, with its space
    EXPECT_EQ(v.text(), "سلام ");
    EXPECT_EQ(shown(), bidi::visual("سلام "));
    code(52, 4);  // Ctrl and the key marked Z: one word back
    EXPECT_EQ(v.text(), "سلام سلام ");
    EXPECT_EQ(v.caret(), 10u);
    key("Home");
    key("Delete", 4);  // Ctrl+Delete: the first word and its space
    EXPECT_EQ(v.text(), "سلام ");
    EXPECT_EQ(v.caret(), 0u);
    code(52, 4);
    EXPECT_EQ(v.text(), "سلام سلام ");
}

TEST_F(TextViewWidget, ClipboardKeysWorkWithAnArabicLayoutAndCarryLogicalText) {
    auto& v = make();
    const std::string pasted = "[$x] {y} \\ مرحبا\r\nسطر";
    set_clipboard(pasted);
    KeyRemap v_key(55, "Arabic_ra"), c_key(54, "Arabic_waw"), a_key(38, "Arabic_sheen");
    code(55, 4);  // Ctrl and the key marked V: pasted once
    EXPECT_EQ(v.text(), "[$x] {y} \\ مرحبا\nسطر");
    code(38, 4);  // Ctrl and the key marked A
    EXPECT_EQ(v.selection(), (std::pair<std::size_t, std::size_t>{0, 20}));
    set_clipboard("");
    code(54, 4);  // Ctrl and the key marked C
    EXPECT_EQ(clipboard(), "[$x] {y} \\ مرحبا\nسطر");
    // A paste replaces the selection.
    set_clipboard("لا");
    tk::call({"event", "generate", w().path(), "<<Paste>>"});
    pump(20);
    EXPECT_EQ(v.text(), "لا");
    EXPECT_EQ(v.caret(), 2u);
}

TEST_F(TextViewWidget, CopyAndPasteInsideTheBoxKeepLongArabicExact) {
    auto& v = make();
    for (std::size_t chars : {3000u, 20000u, 120000u}) {
        const std::string text = testing_support::mixed_arabic(chars);
        v.set_text(text);
        event("<<SelectAll>>");
        event("<<Copy>>");
        v.set_text("");
        event("<<Paste>>");
        // Compared whole, never printed: a long text would drown the log.
        EXPECT_TRUE(v.text() == text) << chars << " characters came back changed";
    }
}

TEST_F(TextViewWidget, EmojiFromAnotherProgramGoBackOutExact) {
    auto& v = make();
    const std::string& emoji = testing_support::EMOJI_TEXT;
    {
        testing_support::ScratchDir dir;
        testing_support::XclipOwner other(dir.path() / "clip.txt", emoji);
        event("<<Paste>>");
    }
    EXPECT_EQ(v.text(), emoji);
    event("<<SelectAll>>");
    event("<<Copy>>");
    EXPECT_EQ(testing_support::xclip_read(), emoji);
    // Tk counts the emoji as two characters of the display copy: the
    // selection and the caret still cover and stand where they should.
    v.set_text("a😀b");
    event("<<SelectAll>>");
    EXPECT_EQ(ranges("sel"), (std::vector<std::string>{"1.0", "1.4"}));
    key("Left");  // the selection collapses to its left edge
    key("Right");
    key("Right");
    EXPECT_EQ(v.caret(), 2u);
    EXPECT_EQ(w().call({"index", "insert"}).str(), "1.3");
}

TEST_F(TextViewWidget, ClicksAndDragsLandOnTheGlyphsUnderThePointer) {
    auto& v = make();
    v.set_text("سلام abc");
    // Display "abc مﻼس": b is column 1, seen column 6.
    auto [bx, by] = middle("1.1");
    auto box = w().call({"bbox", "1.1"}).list();
    click("<Button-1>", std::stoi(box[0]) + 1, by);  // left half of b: before it
    EXPECT_EQ(v.caret(), 6u);
    click("<Button-1>", std::stoi(box[0]) + std::stoi(box[2]) - 1, by);  // right half: after it
    EXPECT_EQ(v.caret(), 7u);
    auto [sx, sy] = middle("1.6");
    auto seen = w().call({"bbox", "1.6"}).list();
    click("<Button-1>", std::stoi(seen[0]) + std::stoi(seen[2]) - 1, sy);  // seen's right: start
    EXPECT_EQ(v.caret(), 0u);
    // Drag from there to the left of meem: the first three letters.
    auto meem = w().call({"bbox", "1.4"}).list();
    click("<B1-Motion>", std::stoi(meem[0]) + 1, sy, 256);
    EXPECT_EQ(v.selection(), (std::pair<std::size_t, std::size_t>{0, 4}));
    // A double click selects the word under the pointer.
    for (int t : {1000, 1010, 1100, 1110}) {
        const char* ev = t % 100 == 0 ? "<ButtonPress-1>" : "<ButtonRelease-1>";
        tk::call({"event", "generate", w().path(), ev, "-x", bx, "-y", by, "-time", t});
    }
    pump(20);
    EXPECT_EQ(v.selection(), (std::pair<std::size_t, std::size_t>{5, 8}));
    (void)sx;
}

TEST_F(TextViewWidget, ANarrowerBoxBreaksTheLinesAgain) {
    auto& v = make();
    const std::string text = kInitial + " " + kInitial;
    v.set_text(text);
    auto lines = [&] { return w().call({"count", "-lines", "1.0", "end"}).integer(); };
    EXPECT_EQ(lines(), 1);
    tk::call({"wm", "geometry", ".", "260x400"});
    pump(150);
    EXPECT_GE(lines(), 3);
    EXPECT_EQ(v.text(), text);
    const double room = tk::Cmd{"winfo", "width", w().path()}.run().real();
    for (long long i = 1; i <= lines(); ++i) {
        const std::string line =
            w().call({"get", std::to_string(i) + ".0", std::to_string(i) + ".end"}).str();
        EXPECT_LE(tk::text_width(line, w().cget("-font")), room) << i;
    }
    // The first words stand on the first line.
    EXPECT_NE(w().call({"get", "1.0", "1.end"}).str().find(bidi::visual("اكتب")),
              std::string::npos);
}

TEST_F(TextViewWidget, UpDownKeepTheColumnAndTheWheelScrolls) {
    auto& v = make();
    v.set_text("abcdef\nxyz\nabcdef");
    key("Right");
    key("Right");
    key("Right");
    ASSERT_EQ(v.caret(), 3u);
    key("Down");
    EXPECT_EQ(v.caret(), 10u);  // after "xyz", as near as that line goes
    key("Down");
    EXPECT_EQ(v.caret(), 14u);  // back at column 3 on the third line
    key("Up", 1);
    EXPECT_EQ(v.selection(), (std::pair<std::size_t, std::size_t>{10, 14}));

    std::string many;
    for (int i = 0; i < 60; ++i) many += "سطر رقم " + std::to_string(i) + "\n";
    v.set_text(many);
    pump(50);
    EXPECT_EQ(w().call({"yview"}).list().front(), "0.0");
    for (int i = 0; i < 3; ++i)
        tk::call({"event", "generate", w().path(), "<Button-5>", "-x", 20, "-y", 20});
    pump(50);
    EXPECT_NE(w().call({"yview"}).list().front(), "0.0");
    EXPECT_EQ(v.text(), many);
    EXPECT_EQ(v.caret(), 0u);
}

TEST_F(TextViewWidget, HighlightMarksTheWordAndLeavesCaretSelectionAndText) {
    auto& v = make();
    v.set_text("سلام abc def");
    key("Home");
    key("Left", 1);
    v.highlight(5, 8);  // "abc"
    const auto sel = ranges("sel");
    EXPECT_EQ(ranges(TextView::HIGHLIGHT_TAG).size(), 2u);
    EXPECT_EQ(v.highlighted(), (std::pair<std::size_t, std::size_t>{5, 8}));
    auto r = ranges(TextView::HIGHLIGHT_TAG);
    EXPECT_EQ(w().call({"get", r[0], r[1]}).str(), "abc");
    EXPECT_EQ(v.caret(), 1u);
    EXPECT_EQ(ranges("sel"), sel);
    EXPECT_EQ(v.text(), "سلام abc def");
    v.clear_highlight();
    EXPECT_TRUE(ranges(TextView::HIGHLIGHT_TAG).empty());
}

TEST_F(TextViewWidget, TheRevisionCountsChangesOfTheTextOnly) {
    for (bool visual : {true, false}) {
        SCOPED_TRACE(visual);
        tk::force_visual_text(visual);
        auto& v = make();
        v.set_text("abc");
        const auto r = v.revision();
        key("Right");
        key("Right", 1);
        v.highlight(0, 1);
        pump(20);
        EXPECT_EQ(v.revision(), r);
        key("x");
        pump(20);
        EXPECT_GT(v.revision(), r);
        const auto typed = v.revision();
        tk::call({"event", "generate", w().path(), "<<Undo>>"});
        pump(20);
        EXPECT_GT(v.revision(), typed);
        w().destroy();
    }
}

TEST_F(TextViewWidget, OffX11ItIsAPlainTextWidget) {
    tk::force_visual_text(false);
    auto& v = make();
    EXPECT_FALSE(v.visual());
    EXPECT_EQ(w().cget("-wrap"), "word");
    v.set_text("مرحبا [$x] {y}");
    EXPECT_EQ(shown(), "مرحبا [$x] {y}");
    EXPECT_EQ(v.text(), "مرحبا [$x] {y}");
    v.highlight(6, 10);
    auto r = ranges(TextView::HIGHLIGHT_TAG);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(w().call({"get", r[0], r[1]}).str(), "[$x]");
    key("End");
    v.insert("ز");
    EXPECT_EQ(v.text(), "مرحبا [$x] {y}ز");
}

// Tk on Windows lays out each run as a left-to-right paragraph: the text
// the program sets shows pre-reordered (its full stop at the left) until
// the box is used; the program reads the text itself throughout, and the
// spoken word is marked where the copy draws it.
TEST_F(TextViewWidget, OnWindowsTheProgramsTextShowsPreReorderedUntilTheBoxIsUsed) {
    tk::force_text_mode(tk::TextMode::LtrRuns);
    auto& v = make();
    const std::string text = "نعم.\nVoice 1.";
    for (const char* taken_by : {"focus", "insert", "select"}) {
        SCOPED_TRACE(taken_by);
        tk::call({"focus", "-force", "."});
        pump(30);
        v.set_text(text);
        EXPECT_EQ(shown(), ".نعم\nVoice 1.");
        EXPECT_EQ(ranges("rtl"), (std::vector<std::string>{"1.0", "1.4"}));
        EXPECT_EQ(v.text(), text);
        EXPECT_EQ(v.caret(), 0u);
        v.highlight(0, 3);
        auto r = ranges(TextView::HIGHLIGHT_TAG);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(w().call({"get", r[0], r[1]}).str(), "نعم");
        EXPECT_EQ(v.highlighted(), (std::pair<std::size_t, std::size_t>{0, 3}));
        if (std::string(taken_by) == "focus") {
            tk::call({"focus", "-force", w().path()});
            ASSERT_TRUE(testing_support::pump_until([&] { return shown() == text; }));
            key("x");  // typed at the start, where the caret was
            EXPECT_EQ(v.text(), "x" + text);
        } else if (std::string(taken_by) == "insert") {
            v.insert("ز");
            EXPECT_EQ(v.text(), "ز" + text);
        } else {
            v.select(5, 10);
            EXPECT_EQ(shown(), text);
            EXPECT_EQ(v.selection(), (std::pair<std::size_t, std::size_t>{5, 10}));
        }
        // The copy is never undone back into the box.
        tk::call({"event", "generate", w().path(), "<<Undo>>"});
        tk::call({"event", "generate", w().path(), "<<Undo>>"});
        pump(20);
        EXPECT_EQ(v.text().find(".نعم"), std::string::npos);
    }
    // Set while the box has the focus: the text itself, to edit.
    tk::call({"focus", "-force", w().path()});
    pump(30);
    v.set_text(text);
    EXPECT_EQ(shown(), text);
}

// ---- what the screen shows ----

struct Ink {
    int left = -1, right = -1;  // outermost inked columns
};

// The inked columns of rows [top, bottom), inside the border.
Ink ink(const Shot& s, int top, int bottom) {
    const unsigned long bg = s.at(4, top);
    std::vector<bool> col(static_cast<std::size_t>(s.width), false);
    for (int x = 3; x < s.width - 3; ++x)
        for (int y = top; y < bottom; ++y)
            if (s.at(x, y) != bg) col[static_cast<std::size_t>(x)] = true;
    Ink k;
    for (int x = 0; x < s.width; ++x)
        if (col[static_cast<std::size_t>(x)]) {
            if (k.left < 0) k.left = x;
            k.right = x;
        }
    return k;
}

// The first line's rows of a screenshot, inside the border and focus ring.
std::vector<unsigned long> band(const Shot& s, int top, int bottom) {
    std::vector<unsigned long> out;
    for (int y = top; y < bottom && y < s.height; ++y)
        for (int x = 3; x < s.width - 3; ++x) out.push_back(s.at(x, y));
    return out;
}

TEST_F(TextViewWidget, ScreenshotShowsTheInitialTextJoinedAndAtTheRight) {
    auto& v = make();
    v.set_text(kInitial);
    // Tk's own drawing of the joined, reordered string at the right, and
    // of the text as typed, in boxes like the view's.
    auto reference = [&](const std::string& text, bool right) {
        auto opts = box_options();
        opts.push_back({"-height", 2});
        tk::Widget t = tk::make(frame, "text", opts);
        t.pack({{"-fill", "x"}});
        t.item(tk::Site::TextTag, "r", {"tag", "configure", "r"},
               {{"-justify", right ? "right" : "left"}});
        t.call({"insert", "1.0", text, "r"});
        t.configure({{"-insertwidth", 0}});
        return t;
    };
    tk::Widget joined_ref = reference(bidi::visual(kInitial), true);
    tk::Widget typed_ref = reference(kInitial, false);
    w().configure({{"-insertwidth", 0}});
    pump(300);
    auto line = w().call({"dlineinfo", "1.0"}).list();
    ASSERT_EQ(line.size(), 5u);
    const int top = std::stoi(line[1]), bottom = top + std::stoi(line[3]);
    const Shot shot = testing_support::grab(w().path());
    ASSERT_GT(shot.width, 0);
    testing_support::save_ppm(shot, std::string(QRN_BUILD_DIR) + "/tests/text_view_initial.ppm");

    const Ink seen = ink(shot, top, bottom);
    ASSERT_GE(seen.left, 0);
    // At the right: the text ends at the box's right edge and leaves the
    // left of the box empty.
    EXPECT_GE(seen.right, shot.width - 12);
    EXPECT_GT(seen.left, shot.width / 3);
    // Exactly the joined right-to-left string, and not the letters as typed.
    EXPECT_TRUE(band(shot, top, bottom) ==
                band(testing_support::grab(joined_ref.path()), top, bottom));
    EXPECT_FALSE(band(shot, top, bottom) ==
                 band(testing_support::grab(typed_ref.path()), top, bottom));
    EXPECT_EQ(v.text(), kInitial);
}

}  // namespace
