// The reader page's text files (the open button and Ctrl+O) and the words
// it gives the engine for numbers and dates, with a fake engine.
#include "tools/tools_daily2/text_to_speech_open.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/keyboard.h"
#include "tests/support/fake_speech.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/text_to_speech_page.h"
#include "tools/tools_daily2/text_to_speech_save.h"

using testing_support::FakeSpeech;
using testing_support::pump;
using testing_support::pump_until;

namespace {

class TextToSpeechOpenPage : public ::testing::Test {
  protected:
    testing_support::ScratchEnv env;  // the page's remembered choices
    std::shared_ptr<FakeSpeech> fake = std::make_shared<FakeSpeech>();
    testing_support::ScratchDir dir;
    tk::Widget frame;
    std::unique_ptr<tools_daily2::TextToSpeech> tool;
    int asked = 0;       // times the open dialog was shown
    std::string answer;  // what it answers

    void SetUp() override {
        testing_support::start_tk();
        tools_daily2::set_speech_factory([this] { return fake; });
        tools_daily2::set_open_dialog([this] {
            ++asked;
            return answer;
        });
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack();
        tool = std::make_unique<tools_daily2::TextToSpeech>();
        tool->build(frame);
        ASSERT_TRUE(pump_until([&] { return page().voices_ready; }));
    }
    void TearDown() override {
        fake->release();
        tool.reset();
        tools_daily2::set_speech_factory({});
        tools_daily2::set_open_dialog({});
        tools_daily2::set_save_dialog({});
    }
    tools_daily2::TextToSpeech::Page& page() { return *tool->page(); }
    std::string status() { return page().status.cget("-text"); }
    std::string box() { return page().text_box->text(); }
    bool logged(const std::string& entry) {
        auto l = fake->log();
        return std::find(l.begin(), l.end(), entry) != l.end();
    }
    // Ctrl plus the key with code `code`, as the focused widget gets it.
    // Only the code is given: the symbol is whatever the layout puts on
    // the key, and the page must not look at it.
    void ctrl_key(const tk::Widget& w, int code) {
        tk::call({"focus", "-force", w.path()});
        pump(50);
        tk::call({"event", "generate", w.path(), "<KeyPress>", "-keycode", code, "-state", 4});
        pump(50);
    }
};

TEST_F(TextToSpeechOpenPage, TheOpenButtonPutsTheFileInTheBox) {
    // "مرحبا بالعالم" as Arabic Windows writes it.
    auto file = dir / "رسالة.txt";
    testing_support::write_file(file, "\xE3\xD1\xCD\xC8\xC7 \xC8\xC7\xE1\xDA\xC7\xE1\xE3\r\n");
    answer = file.string();
    page().open_button.call({"invoke"});
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(pump_until([&] { return box() == "مرحبا بالعالم\n"; }));
    EXPECT_EQ(status(), "✔ اتفتح: " + file.string());
}

TEST_F(TextToSpeechOpenPage, AFileThatCannotBeOpenedLeavesTheBoxAsItWas) {
    page().text_box->set_text("كلامي");
    struct Case {
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\r", 12),
         "✖ " + std::string(tools_daily2::reader::OPEN_NOT_TEXT)},
        {std::string(tools_daily2::reader::OPEN_LIMIT + 1, 'a'),
         "✖ " + std::string(tools_daily2::reader::OPEN_TOO_LARGE)},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto file = dir / ("f" + std::to_string(++n));
        testing_support::write_file(file, c.bytes);
        answer = file.string();
        page().open_button.call({"invoke"});
        ASSERT_TRUE(pump_until([&] { return status() == c.message; })) << status();
        EXPECT_EQ(box(), "كلامي");
    }
    // A cancelled dialog changes nothing.
    answer.clear();
    page().open_button.call({"invoke"});
    pump(200);
    EXPECT_EQ(box(), "كلامي");
    EXPECT_EQ(status(), cases[1].message);
}

TEST_F(TextToSpeechOpenPage, CtrlOOpensByKeyCodeInAnyLayout) {
    const auto keys = platform::letter_key_codes();
    page().text_box->set_text("نص");
    // In the text box, whose own bindings take every Ctrl key, and on a
    // button.
    ctrl_key(page().text, keys.o);
    EXPECT_EQ(asked, 1);
    ctrl_key(page().read_button, keys.o);
    EXPECT_EQ(asked, 2);
    // Tk's own Ctrl+O of text boxes (a new line) never ran.
    EXPECT_EQ(box(), "نص");
    // Other Ctrl keys are not it.
    ctrl_key(page().text, keys.v);
    EXPECT_EQ(asked, 2);
}

TEST_F(TextToSpeechOpenPage, NumbersAndDatesReachTheEngineAsWords) {
    page().text_box->set_text("  الاجتماع 15/12/2026 والخصم 3.5%");
    page().read_button.call({"invoke"});
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 1; }));
    EXPECT_TRUE(logged("speech:الاجتماع 15 ديسمبر 2026 والخصم 3.5 في المية"));

    // The save says them the same way.
    auto target = dir / "كلام.wav";
    tools_daily2::set_save_dialog([&] { return target.string(); });
    page().save_button.call({"invoke"});
    ASSERT_TRUE(pump_until([&] { return fake->runs() == 2; }));
    auto l = fake->log();
    auto file = std::find_if(l.begin(), l.end(),
                             [](const std::string& e) { return e.rfind("file:", 0) == 0; });
    ASSERT_NE(file, l.end());
    EXPECT_NE(file->find(".part.wav:الاجتماع 15 ديسمبر 2026 والخصم 3.5 في المية"),
              std::string::npos)
        << *file;
}

}  // namespace
