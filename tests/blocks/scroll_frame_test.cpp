/*
 * Runs scroll frames inside a live Tk window and checks their geometry, their scroll bar and which
 * frame a wheel turn moves. Tests build frames, pack them, put rows in inner(), and pump the event
 * loop until the layout has settled, because Tk computes sizes and fires its handlers only while
 * events run. Positions are read as the fraction of the content above the view, so the wheel tests
 * measure one notch first and express later positions as multiples of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "blocks/helpers.h"
#include "tests/support/tk_env.h"

namespace {

using testing_support::pump_until;

class ScrollFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::start_tk();
        // A size set by hand stops the window from growing to fit its content; a window as tall as
        // the 40 rows would have nothing to scroll.
        tk::call({"wm", "geometry", ".", "600x300"});
    }
    // Initialised with the fixture object, before SetUp starts Tk.
    tk::Widget root = tk::Widget::root();

    // A frame packed at the left or right half, with content much taller
    // than itself; returns a widget deep inside the content.
    static tk::Widget fill(const helpers::ScrollFrame& sf, const char* side) {
        sf.frame().pack({{"-side", side}, {"-fill", "both"}, {"-expand", 1}});
        tk::Widget last;
        for (int i = 0; i < 40; ++i) {
            auto row = helpers::row(sf.inner());
            last = tk::make(row, "ttk::label", {{"-text", "سطر " + std::to_string(i)}});
            last.pack({{"-side", "right"}});
        }
        return last;
    }
    // yview answers with two fractions, the top and bottom of the view; 0.25 as the first means a
    // quarter of the content lies above it.
    static double top(const helpers::ScrollFrame& sf) {
        return std::stod(sf.canvas().call({"yview"}).list().at(0));
    }
    // A positive delta turns towards the top and 120 is one notch. The update lets pending redraws
    // finish before the caller reads a position.
    static void wheel(const tk::Widget& w, int delta) {
        tk::call({"event", "generate", w.path(), "<MouseWheel>", "-delta", delta});
        tk::update();
    }
    static void mapped(const tk::Widget& w) {
        ASSERT_TRUE(pump_until([&] { return tk::call({"winfo", "ismapped", w.path()}) == "1"; }));
        // Let the <Configure> handlers set the scroll region.
        ASSERT_TRUE(pump_until([&] {
            // Viewable also needs every ancestor mapped. The region must be set as well, since
            // yview fractions are relative to it.
            return tk::call({"winfo", "viewable", w.path()}) == "1" &&
                   !tk::obj(std::string_view(w.cget("-scrollregion"))).list().empty();
        }));
    }
};

TEST_F(ScrollFrameTest, CanvasCarriesTheInnerFrameAtFullWidth) {
    helpers::ScrollFrame sf(root);
    fill(sf, "left");
    mapped(sf.canvas());
    const auto& c = sf.canvas();
    EXPECT_EQ(c.cget("-highlightthickness"), "0");
    EXPECT_EQ(c.cget("-bg"), "#ffffff");
    EXPECT_EQ(c.call({"type", sf.win()}).str(), "window");
    EXPECT_EQ(c.call({"itemcget", sf.win(), "-window"}).str(), sf.inner().path());
    EXPECT_EQ(c.call({"itemcget", sf.win(), "-anchor"}).str(), "nw");
    EXPECT_EQ(c.call({"coords", sf.win()}).list(), (std::vector<std::string>{"0.0", "0.0"}));

    // The scroll region follows the content, and the content the width.
    EXPECT_EQ(c.cget("-scrollregion"), c.call({"bbox", "all"}).str());
    // Shrinking from 600 to 500 forces a new canvas width, which the window item has to follow
    // once the resize events arrive.
    tk::call({"wm", "geometry", ".", "500x300"});
    ASSERT_TRUE(pump_until([&] {
        return c.call({"itemcget", sf.win(), "-width"}).str() ==
               tk::call({"winfo", "width", c.path()});
    }));
    const std::string before = c.cget("-scrollregion");
    for (int i = 0; i < 10; ++i) helpers::row(sf.inner(), 20);
    // Waiting for a value other than the old one keeps the next comparison from running before the
    // region was updated.
    ASSERT_TRUE(pump_until([&] { return c.cget("-scrollregion") != before; }));
    EXPECT_EQ(c.cget("-scrollregion"), c.call({"bbox", "all"}).str());

    // The scroll bar stands at the left edge.
    auto kids = sf.frame().children();
    ASSERT_EQ(kids.size(), 2u);
    // The order of the children is not assumed: whichever of the two is not the canvas is the bar.
    const tk::Widget& sb = kids[0] == c ? kids[1] : kids[0];
    EXPECT_LT(std::stoi(tk::call({"winfo", "x", sb.path()})),
              std::stoi(tk::call({"winfo", "x", c.path()})));
    EXPECT_EQ(c.cget("-yscrollcommand"), sb.path() + " set");
}

TEST_F(ScrollFrameTest, WheelScrollsOnlyTheFrameUnderIt) {
    // Handlers already on "all" must keep working.
    int seen = 0;
    tk::bind("all", "<MouseWheel>", {}, root, [&](const std::vector<std::string>&) { ++seen; });
    helpers::ScrollFrame a(root), b(root);
    auto in_a = fill(a, "right");
    auto in_b = fill(b, "left");
    mapped(a.canvas());
    mapped(b.canvas());
    ASSERT_EQ(top(a), 0.0);
    ASSERT_EQ(top(b), 0.0);

    wheel(in_a, -120);  // one notch down
    // Both frames hold the same 40 rows in the same height, so this fraction is also the expected
    // notch for b.
    const double one = top(a);
    EXPECT_GT(one, 0.0);
    EXPECT_EQ(top(b), 0.0);
    EXPECT_EQ(seen, 1);

    wheel(in_a, -240);  // two notches
    // The view goes from one to three notches here, and the step back up leaves it at two.
    EXPECT_NEAR(top(a) - one, 2 * one, 1e-6);
    wheel(in_a, 120);
    EXPECT_NEAR(top(a), 2 * one, 1e-6);
    // Finer steps than a notch scroll nothing.
    for (int d : {60, -60, 119, -119}) wheel(in_a, d);
    EXPECT_NEAR(top(a), 2 * one, 1e-6);

    // The frame itself, its canvas and the other frame.
    wheel(b.canvas(), -120);
    EXPECT_NEAR(top(b), one, 1e-6);
    EXPECT_NEAR(top(a), 2 * one, 1e-6);
    wheel(a.frame(), 120);
    EXPECT_NEAR(top(a), one, 1e-6);
    // A widget outside both scrolls neither.
    auto outside = tk::make(root, "ttk::label", {{"-text", "x"}});
    outside.pack();
    tk::update();
    wheel(outside, -120);
    EXPECT_NEAR(top(a), one, 1e-6);
    EXPECT_NEAR(top(b), one, 1e-6);
    EXPECT_EQ(tk::last_callback_error(), "");
}

TEST_F(ScrollFrameTest, X11WheelButtonsScrollOneNotch) {
    helpers::ScrollFrame a(root), b(root);
    auto in_a = fill(a, "right");
    fill(b, "left");
    mapped(a.canvas());
    mapped(b.canvas());
    wheel(in_a, -120);
    const double one = top(a);
    // X11 reports the wheel as button presses, 5 for down and 4 for up, so the view goes to two
    // notches and back to one.
    tk::call({"event", "generate", in_a.path(), "<Button-5>"});
    tk::update();
    EXPECT_NEAR(top(a), 2 * one, 1e-6);
    tk::call({"event", "generate", in_a.path(), "<Button-4>"});
    tk::update();
    EXPECT_NEAR(top(a), one, 1e-6);
    EXPECT_EQ(top(b), 0.0);
}

TEST_F(ScrollFrameTest, DestroyedFrameIgnoresTheWheel) {
    auto holder = tk::make(root, "ttk::frame");
    holder.pack({{"-fill", "both"}, {"-expand", 1}});
    helpers::ScrollFrame gone(holder);
    auto in_gone = fill(gone, "left");
    helpers::ScrollFrame kept(root);
    auto in_kept = fill(kept, "left");
    mapped(kept.canvas());
    // Destroying the parent takes the scroll frame's widgets with it while the C++ object lives
    // on; a later wheel event must not reach for them.
    holder.destroy();
    tk::update();
    wheel(in_kept, -120);
    EXPECT_GT(top(kept), 0.0);
    EXPECT_EQ(tk::last_callback_error(), "");
}

// A whole page: never shorter than what shows (what it packs to expand
// takes the rest), scrolling with its bar only while it is taller, and
// following rows that come and go.
TEST_F(ScrollFrameTest, StretchedPageFillsTheViewAndScrollsOnlyWhenTaller) {
    helpers::ScrollFrame sf(root, helpers::ScrollFrame::Fit::Stretch);
    sf.frame().pack({{"-fill", "both"}, {"-expand", 1}});
    auto grow = tk::make(sf.inner(), "text", {{"-height", 2}});
    grow.pack({{"-fill", "both"}, {"-expand", 1}});
    auto winfo = [](const tk::Widget& w, const char* what) {
        return tk::Cmd{"winfo", what, w.path()}.run().integer();
    };
    // Asks whether the bar is mapped, not whether it exists, so a bar taken out of the layout
    // counts as hidden.
    auto bar_shown = [&] {
        for (const auto& c : sf.frame().children())
            if (c.type() == "ttk::scrollbar")
                return tk::call({"winfo", "ismapped", c.path()}) == "1";
        return false;
    };
    // Height and bar must agree in the same poll. With a 300-pixel canvas, content asking for 40
    // gets 300 and no bar, while content asking for 700 gets 700 and a bar.
    auto settled = [&](bool bar) {
        return pump_until([&] {
            return winfo(sf.inner(), "height") ==
                       std::max(winfo(sf.canvas(), "height"), winfo(sf.inner(), "reqheight")) &&
                   bar_shown() == bar;
        });
    };
    ASSERT_TRUE(settled(false));
    EXPECT_EQ(winfo(sf.inner(), "height"), winfo(sf.canvas(), "height"));
    EXPECT_GT(winfo(grow, "height"), winfo(grow, "reqheight"));  // the spare height

    std::vector<tk::Widget> rows;
    for (int i = 0; i < 30; ++i) {
        rows.push_back(tk::make(sf.inner(), "ttk::label", {{"-text", "سطر"}}));
        rows.back().pack();
    }
    ASSERT_TRUE(settled(true));
    EXPECT_GT(winfo(sf.inner(), "height"), winfo(sf.canvas(), "height"));
    EXPECT_EQ(winfo(grow, "height"), winfo(grow, "reqheight"));
    // Scrolled to the end first, so that the rows vanish while the view stands far down.
    sf.canvas().call({"yview", "moveto", 1});
    tk::update();
    EXPECT_GT(top(sf), 0.0);

    for (const auto& r : rows) r.destroy();
    ASSERT_TRUE(settled(false)) << winfo(sf.inner(), "height") << " " << winfo(sf.canvas(), "height")
                                << " " << winfo(sf.inner(), "reqheight") << " " << bar_shown();
    EXPECT_EQ(winfo(sf.inner(), "height"), winfo(sf.canvas(), "height"));
}

}  // namespace
