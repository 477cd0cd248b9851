#include <gtest/gtest.h>

#include "blocks/helpers.h"
#include "tests/support/tk_env.h"

namespace {

class Layout : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::start_tk(); }
    tk::Widget root = tk::Widget::root();
    static int x(const tk::Widget& w) { return std::stoi(tk::call({"winfo", "x", w.path()})); }
    static std::string pack_opt(const tk::Widget& w, const char* opt) {
        auto info = tk::Cmd{"pack", "info", w.path()}.run().list();
        for (size_t i = 0; i + 1 < info.size(); i += 2)
            if (info[i] == opt) return info[i + 1];
        return "?";
    }
};

TEST_F(Layout, LabeledPairsLineUpFromTheRight) {
    auto r = helpers::row(root);
    EXPECT_EQ(pack_opt(r, "-fill"), "x");
    EXPECT_EQ(pack_opt(r, "-pady"), "4");
    EXPECT_EQ(pack_opt(helpers::row(root, 9), "-pady"), "9");
    tk::Var a("1"), b("2");
    auto ea = helpers::labeled(r, "الأول", a);
    auto eb = helpers::labeled(r, "التاني", b, 8, {{"-justify", "left"}});
    a.set("1,250.5");  // a number field shows the program's value as it is
    EXPECT_EQ(ea.call({"get"}).str(), "1,250.5");
    EXPECT_EQ(ea.cget("-width"), "14");
    EXPECT_EQ(ea.cget("-justify"), "center");
    EXPECT_EQ(eb.cget("-width"), "8");
    EXPECT_EQ(eb.cget("-justify"), "left");
    EXPECT_EQ(pack_opt(ea, "-padx"), "6 14");

    ASSERT_TRUE(testing_support::pump_until([&] {
        return tk::call({"winfo", "ismapped", eb.path()}) == "1";
    }));
    auto kids = r.children();  // label a, entry a, label b, entry b
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_GT(x(kids[0]), x(kids[1]));
    EXPECT_GT(x(kids[1]), x(kids[2]));
    EXPECT_GT(x(kids[2]), x(kids[3]));
    // 14 pixels between a label and its entry.
    EXPECT_EQ(x(kids[0]) - (x(kids[1]) + std::stoi(tk::call({"winfo", "width", kids[1].path()}))),
              14);
}

TEST_F(Layout, HeaderAndStatusLine) {
    helpers::header(root, "العنوان", "الوصف");
    auto s = helpers::status_line(root);
    auto kids = root.children();
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0].cget("-style"), "Title.TLabel");
    EXPECT_EQ(kids[0].cget("-text"), "العنوان");
    EXPECT_EQ(kids[1].cget("-style"), "Desc.TLabel");
    EXPECT_EQ(kids[1].cget("-wraplength"), "640");
    EXPECT_EQ(pack_opt(kids[1], "-anchor"), "e");
    EXPECT_EQ(pack_opt(kids[1], "-pady"), "2 12");
    EXPECT_EQ(s.cget("-text"), "");
    EXPECT_EQ(s.cget("-justify"), "right");
    EXPECT_EQ(pack_opt(s, "-anchor"), "e");
    EXPECT_EQ(pack_opt(s, "-pady"), "6");
}

// Empty, a folding status line takes no room; with a message it stands
// where it stood in packing order (ahead of everything when the widget it
// stood before has gone), as status_line packs it.
TEST_F(Layout, AFoldingStatusLineTakesNoRoomWhileEmptyAndComesBackInItsPlace) {
    auto f = tk::make(root, "ttk::frame");
    tk::make(f, "ttk::label", {{"-text", "العنوان"}}).pack();
    auto buttons = tk::make(f, "ttk::frame");
    buttons.pack({{"-side", "bottom"}});
    auto s = helpers::status_line(f);
    // Between the title and the buttons, as a page may move it.
    tk::call({"pack", "configure", s.path(), "-before", buttons.path()});
    const auto slaves = [&] { return tk::Cmd{"pack", "slaves", f.path()}.run().list(); };
    const auto order = slaves();
    ASSERT_EQ(order.at(1), s.path());

    helpers::show_folding(s, "");
    EXPECT_EQ(tk::call({"winfo", "manager", s.path()}), "");
    helpers::show_folding(s, "");
    EXPECT_EQ(tk::call({"winfo", "manager", s.path()}), "");
    for (const char* message : {"رسالة", "رسالة تانية"}) {
        helpers::show_folding(s, message);
        EXPECT_EQ(s.cget("-text"), message);
        EXPECT_EQ(slaves(), order);
    }
    EXPECT_EQ(pack_opt(s, "-side"), "bottom");
    EXPECT_EQ(pack_opt(s, "-anchor"), "e");
    EXPECT_EQ(pack_opt(s, "-pady"), "6");

    helpers::show_folding(s, "");
    buttons.destroy();
    helpers::show_folding(s, "رسالة");
    EXPECT_EQ(slaves().at(0), s.path());
    f.destroy();
}

}  // namespace
