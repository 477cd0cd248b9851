/*
 * Exercises the C++ layer over Tcl/Tk against a real interpreter: values passed as arguments,
 * errors turned into exceptions, option filters, callbacks, timers and variables. The fixture
 * starts Tk before each test, and tests then build widgets under the root. Much of the checking is
 * about lifetime: commands, timers and handlers are tied to a widget and must go with it.
 * Callbacks run from Tcl, so timer tests pump the event loop before they look at their counters.
 */
#include <gtest/gtest.h>

#include "tests/support/tk_env.h"
#include "tk/tk.h"

using testing_support::pump;
using testing_support::pump_until;

namespace {

class TkLayer : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::start_tk(); }
};

// Texts that would change what a script does if they were ever spliced
// into one.
const char* const kHostile[] = {
    "[exit 3]",
    "$tcl_version",
    "{unbalanced",
    "back\\slash",
    "\"quoted\" and 'single'",
    "} ; destroy . ; {",
    "نص عربي [مع] {أقواس} $متغير",
    "",
};

// Sends each text by three routes, a widget command, an option and a variable, and reads it back.
// If one were evaluated as script, "[exit 3]" would end the process and "$tcl_version" would come
// back as a number.
TEST_F(TkLayer, DataReachesWidgetsUnchanged) {
    auto text = tk::make(tk::Widget::root(), "text");
    auto label = tk::make(tk::Widget::root(), "ttk::label");
    for (const char* s : kHostile) {
        text.call({"delete", "1.0", "end"});
        text.call({"insert", "1.0", s});
        // A text widget keeps a newline of its own at the end; "end-1c" leaves it out.
        EXPECT_EQ(text.call({"get", "1.0", "end-1c"}).str(), s);
        label.configure({{"-text", s}});
        EXPECT_EQ(label.cget("-text"), s);
        tk::Var v(s);
        EXPECT_EQ(v.get(), s);
    }
    // Shows that the "destroy ." inside one of the texts was never run.
    EXPECT_TRUE(tk::Widget::root().exists());
}

TEST_F(TkLayer, TextLeavesTclAsPlainUtf8WhateverTclDidWithIt) {
    const std::string emoji = "قبل 😀 بعد";
    auto text = tk::make(tk::Widget::root(), "text");
    text.call({"insert", "1.0", emoji});
    // Tk counts the emoji as two characters; ranges over them hand out
    // the two halves, which must be joined on the way out.
    EXPECT_EQ(text.call({"get", "1.0", "end-1c"}).str(), emoji);
    // The emoji follows three letters and a space, so its halves sit at 4 and 5, and the range 1.4
    // to 1.6 takes both.
    EXPECT_EQ(text.call({"get", "1.4", "1.6"}).str(), "😀");
    EXPECT_EQ(tk::call({"string", "range", emoji, 0, "end"}), emoji);
    // One half alone has no valid UTF-8 form, so it comes out as U+FFFD, whose bytes are EF BF BD.
    EXPECT_EQ(tk::Cmd({"string", "index", emoji, 4}).run().str(), "\xEF\xBF\xBD");  // a half
    EXPECT_EQ(tk::Cmd({"list", emoji, "x"}).run().list(), (std::vector<std::string>{emoji, "x"}));
    tk::call({"wm", "title", ".", emoji});
    EXPECT_EQ(tk::call({"wm", "title", "."}), emoji);
    tk::Var v(emoji);
    tk::call({"set", v.name(), tk::call({"string", "range", emoji, 0, "end"})});
    EXPECT_EQ(v.get(), emoji);
    // U+0000 goes in and out whole.
    const std::string nul("a\0b", 3);
    // The explicit length 3 keeps the zero byte in the string; a conversion that stopped at the
    // zero would report 1.
    EXPECT_EQ(tk::call({"string", "length", nul}), "3");
    EXPECT_EQ(tk::call({"string", "range", nul, 0, "end"}), nul);
}

TEST_F(TkLayer, TclErrorsBecomeErrors) {
    EXPECT_THROW(tk::call({"no_such_command"}), tk::Error);
    auto l = tk::make(tk::Widget::root(), "label");
    EXPECT_THROW(l.configure({{"-nosuchoption", 1}}), tk::Error);
    try {
        l.cget("-bogus");
        // Reached only when cget did not throw.
        FAIL();
    } catch (const tk::Error& e) {
        // The exception carries Tcl's own message, which names the bad option.
        EXPECT_NE(std::string(e.what()).find("bogus"), std::string::npos);
    }
}

// Notes where each option list came from and rewrites one known value, so a test can see both that
// the filter was called and that its edit reached Tk.
struct Recorder : tk::OptionFilter {
    std::vector<std::pair<tk::Site, std::string>> seen;
    int made = 0;
    void options(const tk::Context& ctx, tk::Options& opts) override {
        // The type is checked before text() is read below, because option values may also be
        // numbers.
        seen.emplace_back(ctx.site, ctx.widget.path());
        for (auto& o : opts)
            if (o.name == "-text" && o.value.is_text() && o.value.text() == "swap")
                o.value = "swapped";
    }
    void created(const tk::Widget&) override { ++made; }
};

TEST_F(TkLayer, EveryOptionListPassesTheFilters) {
    auto rec = std::make_shared<Recorder>();
    tk::add_filter(rec);
    auto l = tk::make(tk::Widget::root(), "label", {{"-text", "swap"}});
    EXPECT_EQ(l.cget("-text"), "swapped");
    l.configure({{"-text", "swap"}});
    auto c = tk::make(tk::Widget::root(), "canvas");
    std::string id =
        c.item(tk::Site::CanvasItem, "text", {"create", "text", 5, 5}, {{"-text", "swap"}}).str();
    EXPECT_EQ(c.call({"itemcget", id, "-text"}).str(), "swapped");
    // The filter is taken out before the assertions, so a failing one cannot leave it installed;
    // rec still holds the records.
    tk::remove_filter(rec.get());

    // Fatal, because the lines below index the vector. Reading with cget or itemcget adds no
    // entry, and the canvas counts although it was made without options.
    ASSERT_EQ(rec->seen.size(), 4u);
    EXPECT_EQ(rec->seen[0], std::make_pair(tk::Site::Create, l.path()));
    EXPECT_EQ(rec->seen[1], std::make_pair(tk::Site::Configure, l.path()));
    EXPECT_EQ(rec->seen[2], std::make_pair(tk::Site::Create, c.path()));
    EXPECT_EQ(rec->seen[3], std::make_pair(tk::Site::CanvasItem, c.path()));
    // The label and the canvas; a configure call or a canvas item is not a created widget.
    EXPECT_EQ(rec->made, 2);
}

TEST_F(TkLayer, CommandsRunAndGoWithTheirWidget) {
    auto f = tk::make(tk::Widget::root(), "frame");
    std::vector<std::string> got;
    std::string cmd = tk::command(f, [&](const std::vector<std::string>& a) { got = a; });
    // Arguments arrive as separate words with no substitution, so the brackets and the dollar sign
    // reach the callback as typed.
    tk::call({cmd, "a [b]", "$c"});
    EXPECT_EQ(got, (std::vector<std::string>{"a [b]", "$c"}));
    f.destroy();
    EXPECT_EQ(tk::call({"info", "commands", cmd}), "");
}

// A callback that runs an event loop (a dialog's) may see its own widget
// destroyed meanwhile, and with it its command: what it holds stays until
// it returns.
TEST_F(TkLayer, ACallbackWhoseWidgetGoesWhileItRunsKeepsWhatItHolds) {
    auto f = tk::make(tk::Widget::root(), "frame");
    const std::string long_text(200, 'x');  // on the heap, where a freed callback shows
    std::string seen;
    // The closure owns copies of f and the text. Destroying f deletes the command being run, so
    // reading held afterwards works only if the closure is kept alive until it returns.
    std::string cmd = tk::command(f, [f, held = long_text, &seen] {
        f.destroy();
        seen = held;
    });
    tk::call({cmd});
    EXPECT_EQ(seen, long_text);
    EXPECT_EQ(tk::call({"info", "commands", cmd}), "");
}

// A C++ exception must not unwind through Tcl's C frames. The calling side sees no error, and the
// message is kept for last_callback_error.
TEST_F(TkLayer, CallbackExceptionsStayInCpp) {
    auto f = tk::make(tk::Widget::root(), "frame");
    std::string cmd = tk::command(f, [] { throw std::runtime_error("boom"); });
    EXPECT_NO_THROW(tk::call({cmd}));
    EXPECT_EQ(tk::last_callback_error(), "boom");
}

TEST_F(TkLayer, BindingsAddBesideExistingOnes) {
    auto f = tk::make(tk::Widget::root(), "frame");
    int first = 0, second = 0;
    std::string seen_w;
    // The callback gets its values in the order of the substitution list, so a.at(0) is the "%W"
    // path. Tk's plain bind replaces an earlier script for the same event; here both callbacks
    // must run.
    tk::bind(f.path(), "<<Ping>>", {"%W"}, f, [&](const auto& a) {
        ++first;
        seen_w = a.at(0);
    });
    tk::bind(f.path(), "<<Ping>>", {}, f, [&](const auto&) { ++second; });
    f.pack();
    tk::update();  // Tk delivers generated events only to windows that exist on screen
    tk::call({"event", "generate", f.path(), "<<Ping>>"});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(seen_w, f.path());
}

TEST_F(TkLayer, OnDestroyRunsOnceForTheWidgetItselfBesideItsBindings) {
    auto f = tk::make(tk::Widget::root(), "frame");
    auto child = tk::make(f, "frame");
    int ends = 0, own = 0;
    tk::bind(f.path(), "<Destroy>", {}, tk::Widget::root(), [&](const auto&) { ++own; });
    tk::on_destroy(f, [&] { ++ends; });
    child.destroy();  // reaches f's bindings too, but f stays
    EXPECT_EQ(ends, 0);
    f.destroy();
    EXPECT_EQ(ends, 1);
    EXPECT_GE(own, 1);  // the binding that was there before still ran
    // A new widget that happens to get the same path is not tied to it.
    auto again = tk::Widget::at(tk::call({"frame", f.path()}));
    again.destroy();
    EXPECT_EQ(ends, 1);
}

TEST_F(TkLayer, TimersFireOnceAndCancel) {
    int fired = 0, cancelled = 0;
    tk::after(10, [&] { ++fired; });
    auto id = tk::after(10, [&] { ++cancelled; });
    tk::after_cancel(id);
    {
        // The handle is a temporary owner: leaving this block cancels the timer before the event
        // loop has had a chance to run it.
        tk::Timer t(tk::after(10, [&] { ++cancelled; }));
    }
    ASSERT_TRUE(pump_until([&] { return fired == 1; }));
    // All the timers had the same 10 ms delay, so this extra wait gives a cancelled one, or a
    // second firing, time to show up.
    pump(50);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(TkLayer, WidgetTimerIsDroppedWhenTheWidgetIsGone) {
    auto f = tk::make(tk::Widget::root(), "frame");
    int fired = 0;
    tk::after(f, 10, [&] { ++fired; });
    f.destroy();
    // Runs well past the 10 ms delay, so a timer that had survived its widget would have fired.
    pump(60);
    EXPECT_EQ(fired, 0);
}

TEST_F(TkLayer, AfterShownWaitsForTheWindowsFirstMap) {
    // A window not shown yet: nothing until it shows, then once.
    auto top = tk::make(tk::Widget::root(), "toplevel");
    // Withdrawn before the event loop runs, so the window has not been mapped when the callback is
    // registered.
    tk::call({"wm", "withdraw", top.path()});
    auto inside = tk::make(top, "frame");
    int fired = 0;
    // The inner frame is never packed, so what counts is the mapping of its toplevel, not of the
    // frame itself.
    tk::after_shown(inside, 20, [&] { ++fired; });
    pump(150);
    EXPECT_EQ(fired, 0);
    tk::call({"wm", "deiconify", top.path()});
    ASSERT_TRUE(pump_until([&] { return fired == 1; }));
    // Hiding and showing the window again maps it a second time, which must not repeat the call.
    tk::call({"wm", "withdraw", top.path()});
    pump(50);
    tk::call({"wm", "deiconify", top.path()});
    pump(150);
    EXPECT_EQ(fired, 1);

    // A window already shown: after the delay alone.
    int again = 0;
    tk::after_shown(inside, 20, [&] { ++again; });
    // Even for a visible window the callback waits for the event loop and is not run inside
    // after_shown.
    EXPECT_EQ(again, 0);
    ASSERT_TRUE(pump_until([&] { return again == 1; }));
}

TEST_F(TkLayer, AfterShownIsDroppedWhenTheWidgetOrItsWindowGoes) {
    struct Case {
        bool destroy_window;  // else only the widget
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        auto top = tk::make(tk::Widget::root(), "toplevel");
        tk::call({"wm", "withdraw", top.path()});
        auto inside = tk::make(top, "frame");
        int fired = 0;
        tk::after_shown(inside, 10, [&] { ++fired; });
        if (c.destroy_window) {
            top.destroy();
        } else {
            inside.destroy();
            // With the frame gone, the window is still shown, so the awaited map does happen and
            // must find nothing left to call.
            tk::call({"wm", "deiconify", top.path()});
        }
        pump(150);
        EXPECT_EQ(fired, 0) << c.destroy_window;
        if (top.exists()) top.destroy();
    }
    // A leftover handler that failed on a destroyed widget could leave fired at 0, but its error
    // would appear here.
    EXPECT_EQ(tk::last_callback_error(), "");
}

TEST_F(TkLayer, RawColoursCoverEverythingInside) {
    auto outer = tk::make(tk::Widget::root(), "frame");
    auto inner = tk::make(outer, "frame");
    auto leaf = tk::make(inner, "label");
    EXPECT_FALSE(tk::is_raw(leaf.path()));
    // Set on the outer frame alone: the label two levels down takes it from its ancestor, while
    // the root above is unaffected.
    tk::set_raw_colors(outer, true);
    EXPECT_TRUE(tk::is_raw(leaf.path()));
    EXPECT_TRUE(tk::is_raw(outer.path()));
    EXPECT_FALSE(tk::is_raw(tk::Widget::root().path()));
    EXPECT_TRUE(outer.contains(leaf.path()));
    EXPECT_FALSE(leaf.contains(outer.path()));
    EXPECT_EQ(leaf.parent().path(), inner.path());
    EXPECT_EQ(leaf.type(), "label");
}

TEST_F(TkLayer, VarsReadTypedValuesAndReportBadOnes) {
    tk::Var v(7);
    EXPECT_EQ(v.get_int(), 7);
    v.set("x");
    // Text that is not a number throws instead of giving 0, and the variable can still be set and
    // read afterwards.
    EXPECT_THROW(v.get_int(), tk::Error);
    v.set(2.5);
    EXPECT_DOUBLE_EQ(v.get_double(), 2.5);
    std::string name = v.name();
    // Removes the Tcl variable behind the object's back; reading it must then throw, not return an
    // empty string.
    tk::call({"unset", name});
    EXPECT_THROW(v.get(), tk::Error);
}

}  // namespace
