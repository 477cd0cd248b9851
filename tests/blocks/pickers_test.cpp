#include <gtest/gtest.h>

#include "blocks/helpers.h"
#include "tests/support/tk_env.h"
#include "text/bidi.h"
#include "tk/display.h"

namespace {

using Strings = std::vector<std::string>;

// Stands in for Tk's dialogs: each one records how it was called and
// answers with ::answer (empty: the user cancelled).
class Pickers : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::start_tk();
        for (const char* dialog : {"tk_chooseDirectory", "tk_getOpenFile", "tk_getSaveFile"})
            tk::call(
                {"proc", dialog, "args",
                 "set ::called [linsert $args 0 [lindex [info level 0] 0]]; return $::answer"});
    }
    tk::Widget root = tk::Widget::root();

    static void answer(const std::string& path) { tk::call({"set", "::answer", path}); }
    static Strings called() { return tk::Cmd{"set", "::called"}.run().list(); }
    // The row's label, entry and button, from the right.
    struct Row {
        tk::Widget label, entry, button;
    };
    static Row parts(const tk::Widget& parent) {
        auto row = parent.children().back();
        Row r;
        for (const auto& w : row.children()) {
            if (w.type() == "ttk::label") r.label = w;
            if (w.type() == "ttk::entry") r.entry = w;
            if (w.type() == "ttk::button") r.button = w;
        }
        return r;
    }
};

TEST_F(Pickers, FolderRowReadsRightToLeft) {
    tk::call({"wm", "geometry", ".", "700x200"});
    auto var = helpers::pick_folder_row(root, "المجلد");
    auto r = parts(root);
    ASSERT_TRUE(r.label.valid() && r.entry.valid() && r.button.valid());
    EXPECT_EQ(r.label.cget("-text"), "المجلد");
    EXPECT_EQ(r.button.cget("-text"), "اختار");
    // The path field shows the path's folders left to right, each name
    // joined and in its own order.
    var->set("/home/مستخدم/صور");
    EXPECT_EQ(r.entry.call({"get"}).str(),
              "/home/" + bidi::visual_line("مستخدم", true) + "/" + bidi::visual_line("صور", true));
    ASSERT_TRUE(testing_support::pump_until([&] {
        return tk::call({"winfo", "ismapped", r.entry.path()}) == "1" &&
               tk::call({"winfo", "width", "."}) == "700";
    }));
    auto x = [](const tk::Widget& w) { return std::stoi(tk::call({"winfo", "x", w.path()})); };
    EXPECT_LT(x(r.button), x(r.entry));
    EXPECT_LT(x(r.entry), x(r.label));
    // The entry takes the spare width.
    EXPECT_GT(std::stoi(tk::call({"winfo", "width", r.entry.path()})), 400);
}

TEST_F(Pickers, ChosenFolderReplacesTheValueAndCancelKeepsIt) {
    auto var = helpers::pick_folder_row(root, "المجلد");
    auto r = parts(root);
    answer("/tmp/مجلد فيه مسافة");
    r.button.call({"invoke"});
    EXPECT_EQ(called().at(0), "tk_chooseDirectory");
    EXPECT_EQ(var->get(), "/tmp/مجلد فيه مسافة");
    answer("");
    r.button.call({"invoke"});
    EXPECT_EQ(var->get(), "/tmp/مجلد فيه مسافة");
}

// The value of `name` in the recorded dialog call, if it was passed.
std::optional<std::string> option(const Strings& call, const std::string& name) {
    for (size_t i = 1; i + 1 < call.size(); i += 2)
        if (call[i] == name) return call[i + 1];
    return std::nullopt;
}

TEST_F(Pickers, FileRowPassesTypesAndDefaultExtension) {
    tk::force_visual_text(false);  // type names as given, not in display form
    const helpers::FileTypes types{{"فيديو", "*.mp4 *.mkv"}, {"All files", "*.*"}};
    auto open_var = helpers::pick_file_row(root, "الملف", types);
    auto open_row = parts(root);
    auto save_var = helpers::pick_file_row(root, "احفظ في", types, true, ".mp3");
    auto save_row = parts(root);
    auto plain_save_var = helpers::pick_file_row(root, "احفظ", {}, true);
    auto plain_save_row = parts(root);

    answer("/tmp/in.mp4");
    open_row.button.call({"invoke"});
    Strings c = called();
    EXPECT_EQ(c.at(0), "tk_getOpenFile");
    EXPECT_FALSE(option(c, "-defaultextension"));
    // Tk reads the types as a list of pairs whose patterns are a list too.
    auto ft = tk::obj(std::string_view(option(c, "-filetypes").value_or(""))).list();
    ASSERT_EQ(ft.size(), 2u);
    auto first = tk::obj(std::string_view(ft[0])).list();
    // The description is shown in display form (shaped under X11).
    EXPECT_EQ(first, (Strings{tk::display("فيديو"), "*.mp4 *.mkv"}));
    EXPECT_EQ(tk::obj(std::string_view(first[1])).list(), (Strings{"*.mp4", "*.mkv"}));
    EXPECT_EQ(tk::obj(std::string_view(ft[1])).list(), (Strings{"All files", "*.*"}));
    EXPECT_EQ(open_var->get(), "/tmp/in.mp4");

    answer("/tmp/out.mp3");
    save_row.button.call({"invoke"});
    c = called();
    EXPECT_EQ(c.at(0), "tk_getSaveFile");
    EXPECT_EQ(tk::obj(std::string_view(option(c, "-filetypes").value_or(""))).list().size(), 2u);
    EXPECT_EQ(option(c, "-defaultextension"), std::optional<std::string>(".mp3"));
    EXPECT_EQ(save_var->get(), "/tmp/out.mp3");
    EXPECT_EQ(open_var->get(), "/tmp/in.mp4");

    answer("/tmp/x");
    plain_save_row.button.call({"invoke"});
    c = called();
    EXPECT_EQ(c.at(0), "tk_getSaveFile");
    EXPECT_FALSE(option(c, "-defaultextension"));
    EXPECT_EQ(plain_save_var->get(), "/tmp/x");

    answer("");
    save_var->set("/tmp/typed.mp3");
    save_row.button.call({"invoke"});
    EXPECT_EQ(save_var->get(), "/tmp/typed.mp3");
}

TEST_F(Pickers, RowKeepsItsVariableWhenTheCallerLetsGo) {
    std::string name;
    {
        auto var = helpers::pick_folder_row(root, "المجلد");
        name = var->name();
    }
    auto r = parts(root);
    answer("/srv/x");
    r.button.call({"invoke"});
    EXPECT_EQ(tk::call({"set", name}), "/srv/x");
    EXPECT_EQ(tk::last_callback_error(), "");
}

}  // namespace
