#include <gtest/gtest.h>

#include <string>

#include "blocks/helpers.h"
#include "tests/support/tk_env.h"

namespace {

using testing_support::pump;
using testing_support::pump_until;

class WrapRowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::start_tk();
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        row = helpers::row(frame);
        near_end = tk::make(row, "ttk::label", {{"-text", "الأول"}, {"-width", 30}});
        near_end.pack({{"-side", "right"}});
        far_end = tk::make(row, "ttk::label", {{"-text", "الآخر"}, {"-width", 30}});
        far_end.pack({{"-side", "right"}, {"-padx", 4}});
        // Another row, narrower than the wrapping one, in the same frame.
        tk::make(frame, "ttk::label", {{"-text", "سطر"}, {"-width", 20}}).pack();
        helpers::wrap_when_narrow(row, {far_end});
    }
    void TearDown() override {
        if (frame.exists()) frame.destroy();
    }
    tk::Widget frame, row, near_end, far_end;

    static long long px(const tk::Widget& w, const char* what) {
        return tk::Cmd{"winfo", what, w.path()}.run().integer();
    }
    // True when the far end shares the row's line.
    bool one_line() {
        const auto info = tk::Cmd{"pack", "info", far_end.path()}.run().list();
        for (std::size_t i = 0; i + 1 < info.size(); i += 2)
            if (info[i] == "-in") return info[i + 1] == row.path();
        return false;
    }
};

TEST_F(WrapRowTest, InAWindowSizedByItsContentTheRowSettlesOnOneLine) {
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
    far_end.configure({{"-width", 80}});
    pump(1000);
    tk::after_cancel(watchdog);
    ASSERT_FALSE(flipping);
    EXPECT_TRUE(one_line());
    EXPECT_GE(px(row, "width"), px(near_end, "reqwidth") + px(far_end, "reqwidth"));
}

TEST_F(WrapRowTest, ANarrowWindowPutsTheFarEndUnderTheRestAndAWideOneBack) {
    frame.pack({{"-fill", "both"}, {"-expand", 1}});
    tk::call({"wm", "geometry", ".", "300x200"});
    ASSERT_TRUE(pump_until([&] { return !one_line(); }, 3000));
    pump(100);
    EXPECT_GT(px(far_end, "rooty"), px(near_end, "rooty"));
    tk::call({"wm", "geometry", ".", "1000x200"});
    EXPECT_TRUE(pump_until([&] { return one_line(); }, 3000));
}

}  // namespace
