#include <gtest/gtest.h>

#include "blocks/helpers.h"
#include "tests/support/private_display.h"
#include "tests/support/tk_env.h"
#include "tk/display.h"

namespace {

class ResultBox : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::start_tk(); }
    tk::Widget root = tk::Widget::root();
};

TEST_F(ResultBox, LooksAsAsked) {
    auto box = helpers::result_box(root, 9);
    EXPECT_EQ(box.type(), "text");
    EXPECT_EQ(box.cget("-height"), "9");
    EXPECT_EQ(tk::obj(std::string_view(box.cget("-font"))).list(),
              (std::vector<std::string>{"Segoe UI", "10"}));
    EXPECT_EQ(box.cget("-wrap"), "word");
    EXPECT_EQ(box.cget("-relief"), "flat");
    EXPECT_EQ(box.cget("-padx"), "10");
    EXPECT_EQ(box.cget("-pady"), "8");
    EXPECT_EQ(box.call({"tag", "cget", "r", "-justify"}).str(), "right");
    EXPECT_EQ(helpers::result_box(root).cget("-height"), "14");
}

TEST_F(ResultBox, SetTextReplacesEverythingAndLeavesTheBoxEditable) {
    // The text as the program holds it (no display reordering), so the
    // content can be compared.
    tk::force_visual_text(false);
    auto box = helpers::result_box(root);
    helpers::set_text(box, "قديم");
    box.configure({{"-state", "disabled"}});

    const std::string text = "السطر الأول\nline two [x] {y}\n\nآخر سطر";
    helpers::set_text(box, text);
    // Shown in display form (shaped and reordered under X11).
    const std::string shown = tk::display(text);
    EXPECT_EQ(box.call({"get", "1.0", "end-1c"}).str(), shown);
    EXPECT_EQ(box.cget("-state"), "normal");
    // Every character carries the right-justified tag, so every line is
    // right-aligned.
    EXPECT_EQ(box.call({"tag", "ranges", "r"}).list(), (std::vector<std::string>{"1.0", "4.7"}));
    // Still editable: the user (or the tool) can type into it.
    box.call({"insert", "end", "!"});
    EXPECT_EQ(box.call({"get", "1.0", "end-1c"}).str(), shown + "!");

    helpers::set_text(box, "");
    EXPECT_EQ(box.call({"get", "1.0", "end-1c"}).str(), "");
}

TEST_F(ResultBox, SetTextUnderX11KeepsTheBoxEditableAndRightAligned) {
    auto box = helpers::result_box(root);
    box.configure({{"-state", "disabled"}});
    helpers::set_text(box, "سطر\nline");
    EXPECT_EQ(box.cget("-state"), "normal");
    EXPECT_EQ(box.call({"tag", "ranges", "r"}).list(),
              (std::vector<std::string>{"1.0", box.call({"index", "end-1c"}).str()}));
}

// On an X server of its own: the clipboard is one per display, and other
// tests running at the same time use it too.
TEST(CopyText, ReplacesTheClipboard) {
    static testing_support::PrivateDisplay display;  // lives until Tk is done
    ASSERT_TRUE(display.ok());
    testing_support::start_tk();
    auto root = tk::Widget::root();
    auto label = tk::make(root, "ttk::label");
    for (const char* text : {"first", "-displayof . تجربة", "[exit 3] {x", ""}) {
        tk::call({"clipboard", "append", "leftover"});
        helpers::copy_text(label, text);
        EXPECT_EQ(tk::call({"clipboard", "get"}), text);
    }
}

}  // namespace
