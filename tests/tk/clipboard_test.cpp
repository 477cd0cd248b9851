/*
 * Copies text through the Tk clipboard and checks that it comes back unchanged, both inside the
 * program and to and from xclip as a second X client. The fixture brings up a private display
 * before Tk starts, because Tk connects to its display at startup. Long Arabic texts and emoji are
 * the inputs, and an empty clipboard must read as no value.
 */
#include "tk/clipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/clipboard.h"
#include "tests/support/private_display.h"
#include "tests/support/scratch.h"
#include "tests/support/tk_env.h"
#include "tk/tk.h"

namespace {

using testing_support::pump;
using testing_support::xclip_read;

using testing_support::mixed_arabic;
const std::string& kEmoji = testing_support::EMOJI_TEXT;

class TkClipboard : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clipboard is the display's: this test gets a display of its own.
        static testing_support::PrivateDisplay display;
        // A fatal failure here leaves SetUp before Tk starts, and the test body is not run.
        ASSERT_TRUE(display.ok());
        testing_support::start_tk();
    }
    // Made with the fixture object, so before SetUp runs: getting this handle must not depend on
    // Tk being started.
    tk::Widget root = tk::Widget::root();
};

TEST_F(TkClipboard, ALongCopyComesBackExactInsideTheProgram) {
    for (std::size_t chars : {3000u, 20000u, 120000u}) {
        const std::string text = mixed_arabic(chars);
        tk::set_clipboard(root, text);
        EXPECT_EQ(tk::selection_text(root), text) << chars;
        // Tk's own paste (entries, text widgets) takes the same way.
        auto entry = tk::make(root, "ttk::entry");
        tk::call({"clipboard", "clear"});
        // Append adds to what is there, hence the clear before it; "--" keeps a text that starts
        // with "-" from being read as an option.
        tk::call({"clipboard", "append", "--", text});
        tk::call({"event", "generate", entry.path(), "<<Paste>>"});
        EXPECT_TRUE(entry.call({"get"}).str() == text) << chars;
        entry.destroy();
    }
}

TEST_F(TkClipboard, EmojiLeaveForOtherProgramsAsPlainUtf8) {
    tk::set_clipboard(root, kEmoji);
    EXPECT_EQ(xclip_read(), kEmoji);
    // An entry copies through a string range, which splits the emoji into
    // its UTF-16 halves inside Tcl.
    auto entry = tk::make(root, "ttk::entry");
    entry.call({"insert", 0, kEmoji});
    entry.call({"selection", "range", 0, "end"});
    tk::call({"event", "generate", entry.path(), "<<Copy>>"});
    EXPECT_EQ(xclip_read(), kEmoji);
    EXPECT_EQ(tk::selection_text(root), kEmoji);
}

TEST_F(TkClipboard, TextFromAnotherProgramArrivesExact) {
    testing_support::ScratchDir dir;
    for (const std::string& text : {kEmoji, mixed_arabic(20000) + "😀"}) {
        // An X selection is served by its owner on request, so this object has to stay in scope
        // until the text has been read.
        testing_support::XclipOwner other(dir.path() / "clip.txt", text);
        EXPECT_TRUE(tk::selection_text(root) == text);
    }
}

TEST_F(TkClipboard, NothingOnTheClipboardIsNoText) {
    tk::call({"clipboard", "clear"});
    // The result is nullopt rather than an empty string, so callers can tell the two apart.
    EXPECT_EQ(tk::selection_text(root), std::nullopt);
    EXPECT_EQ(tk::selection_text(root, "PRIMARY"), std::nullopt);
}

}  // namespace
