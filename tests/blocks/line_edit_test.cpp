#include "blocks/helpers/line_edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "look/clipboard.h"
#include "look/theme.h"
#include "tests/support/key_remap.h"
#include "tests/support/private_display.h"
#include "tests/support/screenshot.h"
#include "tests/support/tk_env.h"
#include "text/bidi.h"
#include "tk/display.h"
#include "tk/tk.h"

namespace {

using helpers::Direction;
using testing_support::KeyRemap;
using testing_support::pump;

// Joined forms of "سلام", left to right.
const std::string kSalamShown = "\uFEE1\uFEFC\uFEB3";

class LineEditWidget : public ::testing::Test {
  protected:
    void SetUp() override {
        // The keyboard map and the clipboard are the display's: this test
        // gets a display of its own.
        static testing_support::PrivateDisplay display;
        ASSERT_TRUE(display.ok());
        theme::install();
        testing_support::start_tk();
        tk::call({"wm", "geometry", ".", "500x200+0+0"});
        frame = tk::make(tk::Widget::root(), "frame");
        frame.pack({{"-fill", "both"}, {"-expand", 1}});
        held = std::make_unique<tk::Var>();
    }
    void TearDown() override {
        if (frame.exists()) frame.destroy();
        tk::force_visual_text(std::nullopt);
    }

    const tk::Widget& make(Direction dir = Direction::Auto, tk::Options opts = {}) {
        w = helpers::line_field(frame, *held, std::move(opts), dir);
        w.pack({{"-fill", "x"}, {"-padx", 10}, {"-pady", 10}});
        pump(80);
        tk::call({"focus", "-force", w.path()});
        pump(50);
        return w;
    }
    std::string shown() { return w.call({"get"}).str(); }
    long long insert() { return w.call({"index", "insert"}).integer(); }
    void key(const char* keysym, int state = 0) {
        tk::call({"event", "generate", w.path(), "<KeyPress>", "-keysym", keysym, "-state", state});
        pump(10);
    }
    void code(int keycode, int state = 0) {
        tk::call(
            {"event", "generate", w.path(), "<KeyPress>", "-keycode", keycode, "-state", state});
        pump(10);
    }
    void event(const char* virtual_event) {
        tk::call({"event", "generate", w.path(), virtual_event});
        pump(10);
    }
    static std::string clipboard() {
        try {
            return tk::call({"clipboard", "get"});
        } catch (const tk::Error&) {
            return {};
        }
    }

    tk::Widget frame;
    std::unique_ptr<tk::Var> held;  // made once Tcl runs
    tk::Widget w;
};

TEST_F(LineEditWidget, KeysOfAnArabicLayoutReachTheVariableInReadingOrder) {
    make();
    // Four keys of the home row give Arabic letters, as the Arabic layout
    // does; the key codes are those of s, d, f and g.
    KeyRemap seen(39, "Arabic_seen"), lam(40, "Arabic_lam"), alef(41, "Arabic_alef"),
        meem(42, "Arabic_meem");
    for (int c : {39, 40, 41, 42}) code(c);
    EXPECT_EQ(held->get(), "سلام");
    EXPECT_EQ(shown(), kSalamShown);  // joined, right to left
    EXPECT_EQ(insert(), 0);           // after the last letter: its left
    EXPECT_EQ(w.cget("-justify"), "right");
    key("BackSpace");
    EXPECT_EQ(held->get(), "سلا");
    EXPECT_EQ(shown(), "\uFEFC\uFEB3");
    key("BackSpace");  // after the ligature: only the alef goes
    EXPECT_EQ(held->get(), "سل");
    EXPECT_EQ(shown(), "\uFEDE\uFEB3");
    key("space");
    key("a");
    key("bracketleft");
    key("dollar", 1);
    EXPECT_EQ(held->get(), "سل a[$");
    // Ctrl and the key marked Z takes back the typing.
    code(52, 4);
    EXPECT_EQ(held->get(), "سل ");
}

TEST_F(LineEditWidget, AProgramWriteIsShownAndEditsFollowIt) {
    make(Direction::Path);
    held->set("/home/مستخدم/رحلة الصيف.mp4");
    pump(20);
    EXPECT_EQ(shown(), "/home/" + bidi::visual_line("مستخدم", true) + "/" +
                           bidi::visual_line("رحلة الصيف", true) + ".mp4");
    EXPECT_EQ(w.cget("-justify"), "left");
    EXPECT_EQ(insert(), static_cast<long long>(bidi::to_u32(shown()).size()));
    key("BackSpace");
    key("BackSpace");
    key("BackSpace");
    key("BackSpace");
    key("w");
    EXPECT_EQ(held->get(), "/home/مستخدم/رحلة الصيفw");
    // Home and Right read the path from its left.
    key("Home");
    key("Right");
    key("Delete");
    EXPECT_EQ(held->get(), "/ome/مستخدم/رحلة الصيفw");
}

TEST_F(LineEditWidget, CopyGivesAndPasteTakesTheLogicalText) {
    make();
    held->set("سلام عليكم");
    pump(20);
    theme::_select_all(w.path());  // the field menu's "select all"
    event("<<Copy>>");
    EXPECT_EQ(clipboard(), "سلام عليكم");
    tk::call({"clipboard", "clear"});
    tk::call({"clipboard", "append", "--", "يا\nجماعة"});
    key("Home");
    event("<<Paste>>");
    EXPECT_EQ(held->get(), "يا جماعةسلام عليكم");
    key("Left", 1);  // Shift+Left selects the next letter in reading order
    event("<<Cut>>");
    EXPECT_EQ(clipboard(), "س");
    EXPECT_EQ(held->get(), "يا جماعةلام عليكم");
}

TEST_F(LineEditWidget, AClickPutsTheCaretAtTheNearerEdgeOfTheGlyph) {
    make();
    held->set("سلام");
    pump(50);
    // Shown "مﻻس": the right half of the lam-alef glyph is before the lam.
    auto box = w.call({"bbox", 1}).list();
    ASSERT_EQ(box.size(), 4u);
    const int x = std::stoi(box[0]) + std::stoi(box[2]) * 3 / 4;
    const int y = std::stoi(box[1]) + std::stoi(box[3]) / 2;
    tk::call({"event", "generate", w.path(), "<Button-1>", "-x", x, "-y", y});
    tk::call({"event", "generate", w.path(), "<ButtonRelease-1>", "-x", x, "-y", y});
    pump(20);
    EXPECT_EQ(insert(), 2);
    key("x");
    EXPECT_EQ(held->get(), "سxلام");
}

TEST_F(LineEditWidget, TheEntrysOwnInsertAndDeleteReachTheVariable) {
    make();
    w.call({"insert", "end", "مرحبا"});
    EXPECT_EQ(held->get(), "مرحبا");  // at once, before any event
    pump(20);
    EXPECT_EQ(shown(), bidi::visual_line("مرحبا", true));
    // Column 0 of the shown word is its left edge: the end of its reading.
    w.call({"insert", 0, "!"});
    EXPECT_EQ(held->get(), "مرحبا!");
    // The shown "ﺎﺒﺣﺮﻣ" loses its first column: the last letter.
    w.call({"delete", 1});
    EXPECT_EQ(held->get(), "مرحب!");
    w.call({"delete", 0, "end"});
    EXPECT_EQ(held->get(), "");
    EXPECT_EQ(shown(), "");
}

TEST_F(LineEditWidget, AReadOnlyFieldCopiesButTakesNoEdit) {
    make(Direction::Auto, {{"-state", "readonly"}});
    held->set("سلام");
    pump(20);
    key("BackSpace");
    key("a");
    code(38, 4);
    event("<<Paste>>");
    event("<<Cut>>");
    EXPECT_EQ(held->get(), "سلام");
    event("<<Copy>>");
    EXPECT_EQ(clipboard(), "سلام");
}

TEST_F(LineEditWidget, TheVariableOrTheWidgetMayGoFirst) {
    make();
    held->set("abc");
    pump(20);
    w.destroy();
    held->set("def");  // no trace left behind
    EXPECT_EQ(held->get(), "def");

    auto gone = std::make_unique<tk::Var>(tk::Value("سلام"));
    const std::string name = gone->name();
    w = helpers::line_field(frame, *gone);
    w.pack();
    tk::call({"focus", "-force", w.path()});
    pump(50);
    gone.reset();
    key("x");  // edits the field, but brings no variable back
    EXPECT_EQ(tk::call({"info", "exists", name}), "0");
    EXPECT_EQ(shown(), "x" + kSalamShown);
}

TEST_F(LineEditWidget, WhereTkShapesItselfTheFieldIsThePlainEntry) {
    tk::force_visual_text(false);
    make();
    held->set("سلام [$x]");
    pump(20);
    EXPECT_EQ(w.cget("-textvariable"), held->name());
    EXPECT_EQ(shown(), "سلام [$x]");
    EXPECT_EQ(w.cget("-justify"), "right");
}

TEST_F(LineEditWidget, ScreenshotOfAnArabicFieldReadsBackByOcr) {
    make(Direction::Auto, {{"-font", tk::list_obj({"Segoe UI", "28"}).str()}});
    held->set("مرحبا بالعالم");
    w.configure({{"-cursor", ""}});
    tk::call({"focus", frame.path()});  // no caret in the picture
    pump(300);
    const auto shot = testing_support::grab(w.path());
    ASSERT_GT(shot.width, 0);
    const std::string file = std::string(QRN_BUILD_DIR) + "/tests/line_edit_arabic.ppm";
    testing_support::save_ppm(shot, file);
    std::string read;
    const std::string cmd = "tesseract '" + file + "' - -l ara 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) read += buf;
        pclose(p);
    }
    EXPECT_NE(read.find("مرحبا"), std::string::npos) << read;
    EXPECT_NE(read.find("بالعالم"), std::string::npos) << read;
}

}  // namespace
