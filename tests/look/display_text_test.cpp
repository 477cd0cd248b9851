#include "look/display_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "blocks/helpers.h"
#include "blocks/helpers/text_view.h"
#include "host/standalone.h"
#include "look/theme.h"
#include "tests/support/tk_env.h"
#include "text/bidi.h"
#include "tk/dialogs.h"
#include "tk/display.h"
#include "tk/tk.h"
#include "tools/tools_daily2.h"

using testing_support::pump;
using testing_support::pump_until;

namespace {

// عربي as drawn on X11: yeh final, beh initial, reh final, ain initial.
const std::string kArabi = "\uFEF2\uFE91\uFEAE\uFECB";

class DisplayText : public ::testing::Test {
  protected:
    void SetUp() override {
        display_text::install();
        testing_support::start_tk();
    }
    void TearDown() override { tk::force_visual_text(std::nullopt); }
    tk::Widget root = tk::Widget::root();
};

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(s.substr(start, nl - start));
    out.push_back(s.substr(start));
    return out;
}

TEST_F(DisplayText, ReadOnlyTextsReachTkShapedAndReordered) {
    ASSERT_TRUE(tk::needs_visual_text());  // the tests run under Xvfb
    const char* with_text[] = {
        "label",           "button",         "checkbutton", "radiobutton",      "menubutton",
        "labelframe",      "ttk::label",     "ttk::button", "ttk::checkbutton", "ttk::radiobutton",
        "ttk::menubutton", "ttk::labelframe"};
    for (const char* type : with_text) {
        auto w = tk::make(root, type, {{"-text", "عربي"}});
        EXPECT_EQ(w.cget("-text"), kArabi) << type;
        w.configure({{"-text", "Voice: عربي"}});
        EXPECT_EQ(w.cget("-text"), "Voice: " + kArabi) << type;
        w.configure({{"-text", "Plain (text) «1»"}});
        EXPECT_EQ(w.cget("-text"), "Plain (text) «1»") << type;
    }

    auto nb = tk::make(root, "ttk::notebook");
    auto page = tk::make(nb, "ttk::frame");
    nb.item(tk::Site::NotebookTab, page.path(), {"add", page.path()}, {{"-text", "عربي"}});
    EXPECT_EQ(nb.call({"tab", page.path(), "-text"}).str(), kArabi);

    auto menu = tk::make(root, "menu");
    menu.item(tk::Site::MenuEntry, "command", {"add", "command"}, {{"-label", "عربي"}});
    EXPECT_EQ(menu.call({"entrycget", "end", "-label"}).str(), kArabi);

    auto canvas = tk::make(root, "canvas");
    auto id =
        canvas.item(tk::Site::CanvasItem, "text", {"create", "text", 10, 10}, {{"-text", "عربي"}})
            .str();
    EXPECT_EQ(canvas.call({"itemcget", id, "-text"}).str(), kArabi);
}

TEST_F(DisplayText, TreeviewHeadingsAndCells) {
    auto tv = tk::make(root, "ttk::treeview", {{"-columns", "a b"}});
    tv.item(tk::Site::TreeviewHeading, "a", {"heading", "a"}, {{"-text", "عربي"}});
    EXPECT_EQ(tv.call({"heading", "a", "-text"}).str(), kArabi);
    auto iid =
        tv.item(tk::Site::TreeviewItem, "", {"insert", "", "end"},
                {{"-text", "عربي"}, {"-values", tk::list_obj({"عربي", "C:\\a b\\{x}"}).str()}})
            .str();
    EXPECT_EQ(tv.call({"item", iid, "-text"}).str(), kArabi);
    EXPECT_EQ(tv.call({"item", iid, "-values"}).list(),
              (std::vector<std::string>{kArabi, "C:\\a b\\{x}"}));
}

TEST_F(DisplayText, EditableFieldsKeepWhatTheUserTyped) {
    const std::vector<std::string> values{"عربي", "سلام"};
    auto spin = tk::make(root, "ttk::spinbox", {{"-values", tk::list_obj(values).str()}});
    EXPECT_EQ(spin.call({"cget", "-values"}).list(), values);
    tk::Var typed("عربي [x] {y}");
    auto entry = tk::make(root, "ttk::entry", {{"-textvariable", typed.name()}});
    EXPECT_EQ(entry.call({"get"}).str(), "عربي [x] {y}");
    auto text = tk::make(root, "text");
    text.call({"insert", "1.0", "عربي"});
    EXPECT_EQ(text.call({"get", "1.0", "end-1c"}).str(), "عربي");
    // Right-to-left paragraphs of a text box stand at the right edge.
    text.call({"insert", "end", "\nHello عربي\n(١) سلام"});
    ASSERT_TRUE(pump_until([&] {
        return text.call({"tag", "ranges", "display.rtl"}).list().size() == 4;
    }));
    EXPECT_EQ(text.call({"tag", "ranges", "display.rtl"}).list(),
              (std::vector<std::string>{"1.0", "1.4", "3.0", "3.8"}));
    EXPECT_EQ(text.call({"get", "1.0", "end-1c"}).str(), "عربي\nHello عربي\n(١) سلام");
    text.call({"delete", "1.0", "2.0"});
    ASSERT_TRUE(pump_until([&] {
        return text.call({"tag", "ranges", "display.rtl"}).list().size() == 2;
    }));
    EXPECT_EQ(text.call({"tag", "ranges", "display.rtl"}).list(),
              (std::vector<std::string>{"2.0", "2.8"}));
    // Entries stand at the right edge unless told otherwise.
    EXPECT_EQ(entry.cget("-justify"), "right");
    EXPECT_EQ(spin.cget("-justify"), "right");
    EXPECT_EQ(tk::make(root, "entry", {{"-justify", "center"}}).cget("-justify"), "center");
}

TEST_F(DisplayText, OtherWindowingSystemsGetTheTextsUnchanged) {
    tk::force_visual_text(false);
    auto l = tk::make(root, "ttk::label", {{"-text", "عربي عربي"}, {"-wraplength", 10}});
    EXPECT_EQ(l.cget("-text"), "عربي عربي");
    EXPECT_EQ(l.cget("-wraplength"), "10");
    auto cb = tk::make(root, "ttk::combobox", {{"-values", tk::list_obj({"عربي"}).str()}});
    EXPECT_EQ(cb.call({"cget", "-values"}).list(), std::vector<std::string>{"عربي"});
    EXPECT_EQ(tk::display("عربي"), "عربي");
}

TEST_F(DisplayText, WrappedLabelKeepsItsLinesInReadingOrder) {
    const std::vector<std::string> lines{"كلمة أولى", "كلمة ثانية", "كلمة ثالثة"};
    const std::string font = "TkDefaultFont";
    double widest = 0;
    for (const auto& l : lines) widest = std::max(widest, tk::text_width(bidi::shaped(l), font));
    const int wrap = static_cast<int>(widest) + 2;
    // The fixture holds only if a further word never fits on a line.
    ASSERT_GT(tk::text_width(bidi::shaped(lines[0] + " كلمة"), font), wrap);

    const std::string text = lines[0] + " " + lines[1] + " " + lines[2];
    auto label = tk::make(root, "ttk::label",
                          {{"-text", text}, {"-wraplength", wrap}, {"-justify", "right"}});
    std::vector<std::string> expected;
    for (const auto& l : lines) expected.push_back(bidi::visual_line(l, true));
    EXPECT_EQ(lines_of(label.cget("-text")), expected);
    EXPECT_EQ(label.cget("-wraplength"), "0");  // Tk must not break it again

    // A new text is broken at the wrap length given when it was made.
    label.configure({{"-text", lines[2] + " " + lines[0]}});
    EXPECT_EQ(lines_of(label.cget("-text")), (std::vector<std::string>{expected[2], expected[0]}));
    // Text without Arabic is Tk's to wrap.
    label.configure({{"-text", "plain words"}});
    EXPECT_EQ(label.cget("-text"), "plain words");
    EXPECT_EQ(label.cget("-wraplength"), std::to_string(wrap));
    // A wrap length given later applies to the Arabic text it has.
    label.configure({{"-text", text}, {"-wraplength", 0}});
    EXPECT_EQ(label.cget("-text"), bidi::visual(text));
    label.configure({{"-wraplength", wrap}});
    EXPECT_EQ(lines_of(label.cget("-text")), expected);
}

TEST_F(DisplayText, ComboboxChoiceIsFoundByIndex) {
    // The program keeps its logical list; the combobox holds display texts.
    const std::vector<std::string> voices{"🗣 عربي — Hoda", "🗣 عربي — Naayf",
                                          "English — Zira"};
    auto cb = tk::make(root, "ttk::combobox",
                       {{"-values", tk::list_obj(voices).str()}, {"-state", "readonly"}});
    cb.call({"current", 1});
    EXPECT_EQ(cb.call({"get"}).str(), bidi::visual(voices[1]));
    // The user picks the third entry from the drop-down list.
    tk::call({"ttk::combobox::SelectEntry", cb.path(), 0});
    auto picked = cb.call({"current"}).integer();
    ASSERT_EQ(picked, 0);
    EXPECT_EQ(voices[static_cast<size_t>(picked)], "🗣 عربي — Hoda");
    tk::call({"ttk::combobox::SelectEntry", cb.path(), 2});
    EXPECT_EQ(voices[static_cast<size_t>(cb.call({"current"}).integer())], "English — Zira");
}

TEST_F(DisplayText, MessageBoxShowsItsMessageInDisplayOrder) {
    std::string shown, detail, title;
    tk::after(300, [&] {
        tk::Widget box(".__tk__messagebox", "toplevel");
        shown = tk::call({".__tk__messagebox.msg", "cget", "-text"});
        detail = tk::call({".__tk__messagebox.dtl", "cget", "-text"});
        title = tk::call({"wm", "title", ".__tk__messagebox"});
        tk::call({".__tk__messagebox.ok", "invoke"});
    });
    auto answer = tk::message_box(
        {{"-title", "غلط"}, {"-message", "الملف مش موجود"}, {"-detail", "عربي"}, {"-type", "ok"}});
    EXPECT_EQ(answer, "ok");
    EXPECT_EQ(shown, bidi::visual("الملف مش موجود"));
    EXPECT_EQ(detail, kArabi);
    EXPECT_EQ(title, "غلط");  // the window manager shapes titles itself
}

std::string clipboard() { return tk::call({"clipboard", "get"}); }

TEST_F(DisplayText, ResultBoxShowsDisplayFormAndCopiesTheLogicalText) {
    auto box = helpers::result_box(root);
    const std::string logical = "الملف اتحفظ (Hoda)\nC:/out/a b.mp4\nعربي";
    helpers::set_text(box, logical);
    pump(100);
    EXPECT_EQ(
        lines_of(box.call({"get", "1.0", "end-1c"}).str()),
        (std::vector<std::string>{bidi::visual("الملف اتحفظ (Hoda)"), "C:/out/a b.mp4", kArabi}));
    EXPECT_NE(box.call({"tag", "names", "1.0"}).str().find('r'), std::string::npos);

    // Part of a reordered line copies that whole line as it was written.
    box.call({"tag", "add", "sel", "1.2", "1.6"});
    tk::call({"event", "generate", box.path(), "<<Copy>>"});
    EXPECT_EQ(clipboard(), "الملف اتحفظ (Hoda)");
    // A selection inside a left-to-right line copies exactly that.
    box.call({"tag", "remove", "sel", "1.0", "end"});
    box.call({"tag", "add", "sel", "2.3", "2.7"});
    tk::call({"event", "generate", box.path(), "<<Copy>>"});
    EXPECT_EQ(clipboard(), "out/");
    // Everything selected copies everything, in reading order.
    box.call({"tag", "add", "sel", "1.0", "end"});
    tk::call({"event", "generate", box.path(), "<<Copy>>"});
    EXPECT_EQ(clipboard(), logical);
    // A middle-click paste never gets the display form either.
    EXPECT_THROW(tk::call({"selection", "get"}), tk::Error);
}

TEST_F(DisplayText, ElsewhereTheBoxKeepsItsTextAndItsArabicStandsAtTheRight) {
    // Windows shapes and orders what Tk draws, but lays every line out
    // from the left.
    tk::force_visual_text(false);
    helpers::TextView box(root, {});
    auto rtl_lines = [&] { return box.widget().call({"tag", "ranges", "display.rtl"}).list(); };
    box.set_text("Voice\nعربي!");
    EXPECT_EQ(box.text(), "Voice\nعربي!");
    EXPECT_EQ(rtl_lines(), (std::vector<std::string>{"2.0", "2.5"}));
    // Typed text is followed too.
    box.widget().call({"insert", "1.0", "سطر\n"});
    ASSERT_TRUE(pump_until([&] { return rtl_lines().size() == 4; }));
    EXPECT_EQ(rtl_lines(), (std::vector<std::string>{"1.0", "1.3", "3.0", "3.5"}));
    EXPECT_EQ(box.text(), "سطر\nVoice\nعربي!");
    // Fields stand at the right edge as well.
    EXPECT_EQ(tk::make(root, "ttk::entry").cget("-justify"), "right");
}

TEST_F(DisplayText, ACopiedPathIsThePathWithoutTheMarksThatKeepItInOrder) {
    const std::string path = "/home/سارة/رحلة الصيف.mp4";
    const std::string shown = "خلصنا ✔\nالحجم: " + bidi::isolate("1.5 KB") + "\n" + bidi::ltr(path);
    for (auto mode : {tk::TextMode::Visual, tk::TextMode::LtrRuns, tk::TextMode::Plain}) {
        SCOPED_TRACE(static_cast<int>(mode));
        tk::force_text_mode(mode);
        auto box = helpers::result_box(root);
        helpers::set_text(box, shown);
        pump(50);
        box.call({"tag", "add", "sel", "3.0", "3.end"});
        tk::call({"event", "generate", box.path(), "<<Copy>>"});
        EXPECT_EQ(clipboard(), path);
        box.call({"tag", "add", "sel", "1.0", "end-1c"});
        tk::call({"event", "generate", box.path(), "<<Copy>>"});
        EXPECT_EQ(clipboard(), "خلصنا ✔\nالحجم: 1.5 KB\n" + path);
        box.destroy();
    }
}

// Tk on Windows lays out each run of one font as a left-to-right
// paragraph: a right-to-left line reaches it pre-reordered, so its full
// stop, handed over first, stands at the left end.
TEST_F(DisplayText, OnWindowsRightToLeftLinesReachTkPreReordered) {
    tk::force_text_mode(tk::TextMode::LtrRuns);
    for (const char* type : {"label", "ttk::label", "ttk::button", "ttk::checkbutton"}) {
        auto w = tk::make(root, type, {{"-text", "نعم."}});
        EXPECT_EQ(w.cget("-text"), ".نعم") << type;
        w.configure({{"-text", "Plain (text) «1»."}});
        EXPECT_EQ(w.cget("-text"), "Plain (text) «1».") << type;
    }
    // A number first in the line stands at its right end: it reaches Tk
    // after the Arabic, parted from it by a mark.
    auto time = tk::make(root, "label", {{"-text", "--:--"}, {"-font", "{Segoe UI} 15"}});
    time.configure({{"-text", "3:12 ص"}});
    const std::string shown = time.cget("-text");
    EXPECT_EQ(shown.substr(0, 3), "ص ") << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "3:12") << shown;
    auto cb = tk::make(root, "ttk::combobox", {{"-values", tk::list_obj({"نعم.", "a."}).str()}});
    EXPECT_EQ(cb.call({"cget", "-values"}).list(), (std::vector<std::string>{".نعم", "a."}));
    auto tv = tk::make(root, "ttk::treeview", {{"-columns", "a"}});
    tv.item(tk::Site::TreeviewHeading, "a", {"heading", "a"}, {{"-text", "نعم."}});
    EXPECT_EQ(tv.call({"heading", "a", "-text"}).str(), ".نعم");
    auto menu = tk::make(root, "menu");
    menu.item(tk::Site::MenuEntry, "command", {"add", "command"}, {{"-label", "نعم."}});
    EXPECT_EQ(menu.call({"entrycget", "end", "-label"}).str(), ".نعم");

    // A wrapped label is broken in reading order, each line pre-reordered,
    // and Tk does not break the lines again.
    const std::string font = "TkDefaultFont";
    const int wrap = static_cast<int>(tk::text_width(bidi::shaped("نعم."), font)) + 2;
    ASSERT_GT(tk::text_width(bidi::shaped("نعم نعم."), font), wrap);
    auto l = tk::make(root, "ttk::label", {{"-text", "نعم نعم."}, {"-wraplength", wrap}});
    EXPECT_EQ(l.cget("-text"), "نعم\n.نعم");
    EXPECT_EQ(l.cget("-wraplength"), "0");

    // A read-out box holds the lines pre-reordered; a copy is the text.
    auto box = helpers::result_box(root, 3);
    helpers::set_text(box, "نعم.\nVoice 1.");
    EXPECT_EQ(box.call({"get", "1.0", "end-1c"}).str(), ".نعم\nVoice 1.");
    pump(50);
    box.call({"tag", "add", "sel", "1.0", "end-1c"});
    tk::call({"event", "generate", box.path(), "<<Copy>>"});
    EXPECT_EQ(clipboard(), "نعم.\nVoice 1.");
}

TEST_F(DisplayText, ResultBoxBreaksLongLinesInReadingOrderAtItsWidth) {
    auto box = helpers::result_box(root);
    box.configure({{"-width", 12}});
    const std::string logical = "كلمة أولى كلمة ثانية كلمة ثالثة كلمة رابعة";
    helpers::set_text(box, logical);
    ASSERT_TRUE(pump_until([&] {
        return box.call({"count", "-lines", "1.0", "end"}).integer() > 2;
    }));
    auto shown = lines_of(box.call({"get", "1.0", "end-1c"}).str());
    // The first shown line holds the first words, the last the last ones.
    const std::vector<std::string> words{"كلمة", "أولى",  "كلمة", "ثانية",
                                         "كلمة", "ثالثة", "كلمة", "رابعة"};
    auto joined = [&](size_t from, size_t to) {
        std::string s;
        for (size_t i = from; i < to; ++i) s += (i > from ? " " : "") + words[i];
        return s;
    };
    bool first_ok = false, last_ok = false;
    for (size_t k = 1; k < words.size(); ++k) {
        first_ok = first_ok || shown.front() == bidi::visual_line(joined(0, k), true);
        last_ok = last_ok || shown.back() == bidi::visual_line(joined(k, words.size()), true);
    }
    EXPECT_TRUE(first_ok) << box.call({"get", "1.0", "end-1c"}).str();
    EXPECT_TRUE(last_ok);
    box.call({"tag", "add", "sel", "2.0", "2.1"});
    tk::call({"event", "generate", box.path(), "<<Copy>>"});
    EXPECT_EQ(clipboard(), logical);
}

// Writes a screenshot of the reader window to the build folder, to be
// looked at: its Arabic must be joined and read right to left.
TEST_F(DisplayText, ReaderWindowScreenshot) {
    theme::install();
    standalone::ToolWindow window(standalone::tool_class<tools_daily2::TextToSpeech>());
    tk::call({"wm", "geometry", ".", "1000x760+0+0"});
    tk::call({"event", "generate", ".", "<Motion>", "-warp", 1, "-x", 500, "-y", 740});
    pump(600);
    const auto shot = std::filesystem::path(QRN_BUILD_DIR) / "reader_window.png";
    std::filesystem::remove(shot);
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ":0";
    const std::string cmd = "ffmpeg -loglevel error -y -f x11grab -video_size 1000x760 -i '" +
                            display + "+0,0' -frames:v 1 '" + shot.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

}  // namespace
