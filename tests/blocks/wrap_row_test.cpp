#include <gtest/gtest.h>

#include <string>

#include "blocks/helpers.h"
#include "tests/support/tk_env.h"

namespace {

using testing_support::pump;
using testing_support::pump_until;

// The side the far end is packed at: the reader's speed stands at the
// right after its voice, its file buttons at the left end of their row.
class WrapRowTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        testing_support::start_tk();
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        row = helpers::row(frame);
        near_end = tk::make(row, "ttk::label", {{"-text", "الأول"}, {"-width", 30}});
        near_end.pack({{"-side", "right"}});
        for (auto* w : {&far_a, &far_b}) {
            *w = tk::make(row, "ttk::label", {{"-text", "الآخر"}, {"-width", 12}});
            w->pack({{"-side", GetParam()}, {"-padx", PAD}});
        }
        // Another row, narrower than the wrapping one, in the same frame.
        tk::make(frame, "ttk::label", {{"-text", "سطر"}, {"-width", 20}}).pack();
        helpers::wrap_when_narrow(row, {far_a, far_b});
    }
    void TearDown() override {
        if (frame.exists()) frame.destroy();
    }
    static constexpr int PAD = 4;
    tk::Widget frame, row, near_end, far_a, far_b;

    static long long px(const tk::Widget& w, const char* what) {
        return tk::Cmd{"winfo", what, w.path()}.run().integer();
    }
    static long long right_edge(const tk::Widget& w) { return px(w, "rootx") + px(w, "width"); }
    // The frame a far-end widget is packed in.
    static std::string master(const tk::Widget& w) {
        const auto info = tk::Cmd{"pack", "info", w.path()}.run().list();
        for (std::size_t i = 0; i + 1 < info.size(); i += 2)
            if (info[i] == "-in") return info[i + 1];
        return {};
    }
    // True when the far end shares the row's line.
    bool one_line() { return master(far_a) == row.path() && master(far_b) == row.path(); }
};

TEST_P(WrapRowTest, InAWindowSizedByItsContentTheRowSettlesOnOneLine) {
    tk::call({"wm", "geometry", ".", ""});
    frame.pack();
    pump(200);
    ASSERT_TRUE(one_line());
    // The far end grows past the window's width: the window grows with it
    // and the row stays one line, with Tk idle again. A row that kept
    // flipping would keep Tk busy for ever: the watchdog ends it.
    bool flipping = false;
    const auto watchdog = tk::after(8000, [&] {
        flipping = true;
        frame.destroy();
    });
    far_a.configure({{"-width", 80}});
    pump(1000);
    tk::after_cancel(watchdog);
    ASSERT_FALSE(flipping);
    EXPECT_TRUE(one_line());
    EXPECT_GE(px(row, "width"),
              px(near_end, "reqwidth") + px(far_a, "reqwidth") + px(far_b, "reqwidth"));
}

// On its own line the far end starts at the line's right end, as a wrapped
// line of Arabic words does, and keeps the order it stood in; back on the
// row, every widget is where it was.
TEST_P(WrapRowTest, ANarrowWindowPutsTheFarEndUnderTheRestFromTheRightAndAWideOneBack) {
    frame.pack({{"-fill", "both"}, {"-expand", 1}});
    tk::call({"wm", "geometry", ".", "1000x200"});
    ASSERT_TRUE(pump_until([&] { return one_line() && px(row, "width") > 900; }, 3000));
    pump(100);
    const long long a_x = px(far_a, "rootx"), b_x = px(far_b, "rootx");
    // The one further right on the row is the first on the new line.
    const bool a_first = a_x > b_x;
    const tk::Widget& first = a_first ? far_a : far_b;
    const tk::Widget& second = a_first ? far_b : far_a;

    tk::call({"wm", "geometry", ".", "300x200"});
    ASSERT_TRUE(pump_until([&] { return !one_line(); }, 3000));
    pump(100);
    for (const auto* w : {&far_a, &far_b}) EXPECT_GT(px(*w, "rooty"), px(near_end, "rooty"));
    const tk::Widget line = tk::Widget::at(master(first));
    EXPECT_EQ(right_edge(first), right_edge(line) - PAD);
    EXPECT_EQ(right_edge(second), px(first, "rootx") - 2 * PAD);
    EXPECT_EQ(px(first, "rooty"), px(second, "rooty"));

    tk::call({"wm", "geometry", ".", "1000x200"});
    ASSERT_TRUE(pump_until([&] { return one_line(); }, 3000));
    pump(100);
    EXPECT_EQ(px(far_a, "rootx"), a_x);
    EXPECT_EQ(px(far_b, "rootx"), b_x);
}

INSTANTIATE_TEST_SUITE_P(Sides, WrapRowTest, ::testing::Values("right", "left"),
                         [](const auto& side) { return std::string(side.param); });

}  // namespace
