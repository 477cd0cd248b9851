// Every page at the smallest window (780x540): each control and each
// result stays usable, in sight or scrolled into sight with the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/standalone.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"
#include "tools/tools_daily2.h"
#include "tools/tools_video.h"

namespace {

using testing_support::pump_until;

int winfo(const char* what, const std::string& path) {
    return static_cast<int>(tk::Cmd{"winfo", what, path}.run().integer());
}

struct Rect {
    int x, y, w, h;
};
Rect rect(const tk::Widget& w) {
    return {winfo("rootx", w.path()), winfo("rooty", w.path()), winfo("width", w.path()),
            winfo("height", w.path())};
}
bool inside(const Rect& r, const Rect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.w <= area.x + area.w &&
           r.y + r.h <= area.y + area.h;
}

// Shows the window at `size` and waits until the page has settled there.
void show_at(const char* size) {
    tk::call({"wm", "geometry", ".", size});
    ASSERT_TRUE(pump_until([] { return tk::call({"winfo", "ismapped", "."}) == "1"; }));
    const std::string want(size);
    pump_until([&] {
        return std::to_string(winfo("width", ".")) + "x" + std::to_string(winfo("height", ".")) ==
               want;
    });
    testing_support::pump(300);
    tk::update();
}

// The widgets a user works with or reads, packed somewhere in `in`.
void controls(const tk::Widget& in, std::vector<tk::Widget>& out) {
    static const std::vector<std::string> kinds = {
        "ttk::button",  "ttk::checkbutton", "ttk::radiobutton", "ttk::combobox",    "ttk::entry",
        "ttk::spinbox", "ttk::scale",       "ttk::label",       "ttk::progressbar", "text",
        "ttk::treeview"};
    for (const auto& c : in.children()) {
        if (tk::call({"winfo", "manager", c.path()}).empty()) continue;  // not shown yet
        if (std::find(kinds.begin(), kinds.end(), c.type()) != kinds.end()) out.push_back(c);
        controls(c, out);
    }
}

// The page's scrolling canvas: the visible part of the page.
tk::Widget canvas_of(const standalone::ToolWindow& w) { return w.page().parent(); }

// Scrolls the page so that `c` is in view; the page's own height is its
// canvas's scroll region.
void scroll_to(const standalone::ToolWindow& w, const tk::Widget& c) {
    const auto canvas = canvas_of(w);
    const int top = winfo("rooty", c.path()) - winfo("rooty", w.page().path());
    const int total = winfo("height", w.page().path());
    canvas.call({"yview", "moveto", static_cast<double>(top) / total});
    tk::update();
}

// Every control is as big as it asks to be (a text box or table at least
// a few lines) and, scrolled to, lies wholly inside the visible page and
// the window.
void expect_all_usable(const standalone::ToolWindow& w, const std::string& tool) {
    std::vector<tk::Widget> all;
    controls(w.page(), all);
    ASSERT_GE(all.size(), 3u) << tool;
    const Rect window = rect(tk::Widget::root());
    for (const auto& c : all) {
        scroll_to(w, c);
        const std::string what = tool + " " + c.type() + " " + c.path();
        EXPECT_EQ(tk::call({"winfo", "ismapped", c.path()}), "1") << what;
        const Rect r = rect(c);
        if (c.type() == "text" || c.type() == "ttk::treeview") {
            // A box shares the width with its scroll bar's room and shrinks
            // before anything else does; it keeps most of the page's width.
            EXPECT_GE(r.h, 60) << what;
            EXPECT_GE(r.w, rect(canvas_of(w)).w / 2) << what;
        } else {
            EXPECT_GE(r.h, winfo("reqheight", c.path())) << what;
            EXPECT_GE(r.w, std::min(winfo("reqwidth", c.path()), rect(canvas_of(w)).w)) << what;
        }
        EXPECT_TRUE(inside(r, rect(canvas_of(w)))) << what;
        EXPECT_TRUE(inside(r, window)) << what;
        // Packed into a frame other than its parent, it must stand above
        // that frame among its siblings, or the frame hides it.
        if (tk::call({"winfo", "manager", c.path()}) == "pack") {
            const auto info = tk::Cmd{"pack", "info", c.path()}.run().list();
            const auto siblings = tk::Cmd{"winfo", "children", c.parent().path()}.run().list();
            const auto at = [&](const std::string& p) {
                return std::find(siblings.begin(), siblings.end(), p) - siblings.begin();
            };
            if (info.size() >= 2 && info[1] != c.parent().path()) {
                EXPECT_GT(at(c.path()), at(info[1])) << what << " under " << info[1];
            }
        }
    }
}

struct Page {
    const char* name;
    std::function<standalone::ToolClass()> tool;
};

class SmallWindow : public ::testing::TestWithParam<Page> {
  protected:
    testing_support::ScratchEnv env;
};

TEST_P(SmallWindow, EveryControlAndResultStaysUsable) {
    standalone::ToolWindow w(GetParam().tool());
    show_at("780x540");
    expect_all_usable(w, GetParam().name);
}

const Page PAGES[] = {
    {"TextToSpeech", standalone::tool_class<tools_daily2::TextToSpeech>},
    {"ZakatCalc", standalone::tool_class<tools_daily2::ZakatCalc>},
    {"PrayerTimes", standalone::tool_class<tools_daily2::PrayerTimes>},
    {"WorldClock", standalone::tool_class<tools_daily2::WorldClock>},
    {"ClipboardHistory", standalone::tool_class<tools_daily2::ClipboardHistory>},
    {"BreakReminder", standalone::tool_class<tools_daily2::BreakReminder>},
    {"ReelsConverter", standalone::tool_class<tools_video::ReelsConverter>},
    {"VideoCompress", standalone::tool_class<tools_video::VideoCompress>},
    {"AudioExtract", standalone::tool_class<tools_video::AudioExtract>},
};
INSTANTIATE_TEST_SUITE_P(Pages, SmallWindow, ::testing::ValuesIn(PAGES),
                         [](const auto& page) { return std::string(page.param.name); });

// The page's widgets of one type, in the order they were made.
std::vector<tk::Widget> of_type(const standalone::ToolWindow& w, const std::string& type) {
    std::vector<tk::Widget> all, out;
    controls(w.page(), all);
    for (const auto& c : all)
        if (c.type() == type) out.push_back(c);
    return out;
}

// The reader gives up height in its text box, never in its rows of
// buttons: at the smallest window nothing of it has to be scrolled to.
TEST(SmallWindowReader, TheTextBoxShrinksAndTheButtonsStay) {
    testing_support::ScratchEnv env;
    standalone::ToolWindow w(standalone::tool_class<tools_daily2::TextToSpeech>());
    show_at("1000x760");
    const auto texts = of_type(w, "text");
    ASSERT_EQ(texts.size(), 1u);
    const int tall = winfo("height", texts[0].path());
    show_at("780x540");
    EXPECT_LT(winfo("height", texts[0].path()), tall);
    // Nothing to scroll: the page is exactly the visible area.
    EXPECT_EQ(winfo("height", w.page().path()), winfo("height", canvas_of(w).path()));
    const Rect page = rect(canvas_of(w));
    std::vector<tk::Widget> rows;
    for (const char* type : {"ttk::button", "ttk::checkbutton", "ttk::combobox", "ttk::label"})
        for (const auto& c : of_type(w, type)) rows.push_back(c);
    ASSERT_GE(rows.size(), 8u);
    for (const auto& b : rows) {
        EXPECT_TRUE(inside(rect(b), page)) << b.type() << " " << b.path();
        EXPECT_EQ(winfo("height", b.path()), winfo("reqheight", b.path())) << b.path();
    }
}

// The lowest edge of the controls that show something on the page (an
// empty label is empty room).
int lowest_edge(const standalone::ToolWindow& w) {
    std::vector<tk::Widget> all;
    controls(w.page(), all);
    int bottom = 0;
    for (const auto& c : all)
        if (c.type() != "ttk::label" || !c.cget("-text").empty() || !c.cget("-image").empty())
            bottom = std::max(bottom, rect(c).y + rect(c).h);
    return bottom;
}

// At every size the reader's box takes the height the page leaves: below
// the last control there is only that row's padding, nothing to scroll.
// A message brings the status line back under the buttons, in sight, the
// box giving up the room.
class SmallWindowReaderBox : public ::testing::TestWithParam<const char*> {
  protected:
    testing_support::ScratchEnv env;
};

TEST_P(SmallWindowReaderBox, TakesTheHeightThePageLeaves) {
    // A row's own padding (8) and the wrapped row's strut (1).
    constexpr int ROW_PAD = 9;
    standalone::ToolWindow w(standalone::tool_class<tools_daily2::TextToSpeech>());
    show_at(GetParam());
    const auto text = of_type(w, "text").at(0);
    const Rect page = rect(canvas_of(w));
    EXPECT_EQ(winfo("height", w.page().path()), page.h);
    const auto room_below = [&] { return page.y + page.h - lowest_edge(w); };
    EXPECT_GE(room_below(), 0);
    EXPECT_LE(room_below(), ROW_PAD);
    const int tall = rect(text).h;

    // Read once the voices are in: the page says it reads.
    tk::Widget read;
    for (const auto& b : of_type(w, "ttk::button"))
        if (b.cget("-text") == "▶ اقرأ") read = b;
    ASSERT_TRUE(read.valid());
    ASSERT_TRUE(pump_until([&] { return read.call({"instate", "disabled"}).str() == "0"; }, 20000));
    read.call({"invoke"});
    tk::Widget status;
    ASSERT_TRUE(pump_until([&] {
        for (const auto& l : of_type(w, "ttk::label"))
            if (l.cget("-text") == "بيقرأ...") status = l;
        return status.valid() && tk::call({"winfo", "ismapped", status.path()}) == "1";
    }));
    tk::update();
    EXPECT_TRUE(inside(rect(status), page));
    EXPECT_EQ(winfo("height", w.page().path()), page.h);
    EXPECT_LT(rect(text).h, tall);
    EXPECT_EQ(lowest_edge(w), rect(status).y + rect(status).h);
    EXPECT_GE(room_below(), 0);
    EXPECT_LE(room_below(), ROW_PAD);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallWindowReaderBox,
                         ::testing::Values("780x540", "1366x768", "1920x1080"),
                         [](const auto& size) { return std::string(size.param); });

// A long text gets a scroll bar at the box's left; a short one none.
TEST(SmallWindowReader, TheBoxScrollsOnlyALongText) {
    testing_support::ScratchEnv env;
    standalone::ToolWindow w(standalone::tool_class<tools_daily2::TextToSpeech>());
    show_at("780x540");
    const auto text = of_type(w, "text").at(0);
    auto bar = [&]() -> tk::Widget {
        for (const auto& c : text.parent().children())
            if (c.type() == "ttk::scrollbar" && tk::call({"winfo", "ismapped", c.path()}) == "1")
                return c;
        return {};
    };
    EXPECT_FALSE(bar().valid());
    // Typed in as the user pastes it.
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += "سطر رقم " + std::to_string(i) + "\n";
    tk::call({"clipboard", "clear"});
    tk::call({"clipboard", "append", long_text});
    tk::call({"focus", "-force", text.path()});
    tk::call({"event", "generate", text.path(), "<<Paste>>"});
    ASSERT_TRUE(pump_until([&] { return bar().valid(); }));
    EXPECT_LT(winfo("rootx", bar().path()), winfo("rootx", text.path()));
    EXPECT_EQ(winfo("height", bar().path()), winfo("height", text.path()));
    tk::call({"event", "generate", text.path(), "<<SelectAll>>"});
    tk::call({"event", "generate", text.path(), "<<Cut>>"});
    EXPECT_TRUE(pump_until([&] { return !bar().valid(); }));
}

// Zakat's result, the point of the page, is reachable after a calculation.
TEST(SmallWindowZakat, TheResultCanBeScrolledIntoView) {
    testing_support::ScratchEnv env;
    standalone::ToolWindow w(standalone::tool_class<tools_daily2::ZakatCalc>());
    show_at("780x540");
    const auto entries = of_type(w, "ttk::entry");
    ASSERT_FALSE(entries.empty());
    const auto labels = of_type(w, "ttk::label");
    // The result: the label in the largest font, made last of those.
    tk::Widget result;
    for (const auto& l : labels)
        if (l.cget("-font").find("15") != std::string::npos) result = l;
    ASSERT_TRUE(result.valid());
    const std::string before = result.cget("-text");
    tk::call({"set", entries[0].cget("-textvariable"), "250000"});
    tk::update();
    EXPECT_NE(result.cget("-text"), before);
    scroll_to(w, result);
    EXPECT_TRUE(inside(rect(result), rect(canvas_of(w))));
    EXPECT_EQ(winfo("height", result.path()), winfo("reqheight", result.path()));
}

}  // namespace
