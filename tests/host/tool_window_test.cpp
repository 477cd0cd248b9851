#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "blocks/helpers.h"
#include "host/standalone.h"
#include "tests/host/x11_probe.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"
#include "tools/tools_daily2.h"

namespace {

using testing_support::pump_until;

int builds = 0;

// A page far taller than the window, so the window is always short of room.
struct TallTool {
    static constexpr std::string_view product_id = "TallTool";
    static constexpr std::string_view name = "أداة طويلة";
    static constexpr std::string_view category = "تجارب";
    void build(const tk::Widget& parent) {
        ++builds;
        tk::make(parent, "ttk::frame", {{"-height", 2000}, {"-width", 300}}).pack();
    }
};

int num(const std::string& s) { return std::stoi(s); }
int winfo(const char* what, const std::string& path) {
    return num(tk::call({"winfo", what, path}));
}

void mapped() {
    ASSERT_TRUE(pump_until([] { return tk::call({"winfo", "ismapped", "."}) == "1"; }));
    tk::update();
}

// The X window that carries a Tk toplevel's title and icon.
unsigned long wrapper(const std::string& path) {
    return x11_probe::parent_of(std::stoul(tk::call({"winfo", "id", path}), nullptr, 16));
}

TEST(ToolWindow, TextToSpeechWindowTitleAndSize) {
    standalone::ToolWindow w(standalone::tool_class<tools_daily2::TextToSpeech>());
    const std::string title = "قارئ النصوص بالصوت — زورفان";
    EXPECT_EQ(tk::call({"wm", "title", "."}), title);
    EXPECT_EQ(w.pid(), "TextToSpeech");
    EXPECT_EQ(tk::call({"wm", "minsize", "."}), "780 540");
    mapped();
    EXPECT_EQ(winfo("width", "."), 1000);
    EXPECT_EQ(winfo("height", "."), 760);
    // The X server sees the same title on our window.
    EXPECT_NE(x11_probe::output_of("xprop -id " + std::to_string(wrapper(".")) + " _NET_WM_NAME")
                  .find("\"" + title + "\""),
              std::string::npos);
}

TEST(ToolWindow, CannotBeMadeSmallerThanTheMinimum) {
    standalone::ToolWindow w(standalone::tool_class<TallTool>());
    mapped();
    tk::call({"wm", "geometry", ".", "500x300"});
    tk::update();
    pump_until([] { return winfo("width", ".") != 1000; }, 2000);
    EXPECT_EQ(winfo("width", "."), 780);
    EXPECT_EQ(winfo("height", "."), 540);

    // The page gives way; everything else keeps the height it asks for.
    const auto& content = w.content();
    int others = 0;
    for (const auto& child : tk::Widget::root().children()) {
        if (child == content || tk::call({"winfo", "manager", child.path()}) != "pack") continue;
        ++others;
        EXPECT_EQ(winfo("height", child.path()), winfo("reqheight", child.path())) << child.path();
    }
    EXPECT_GE(others, 1);  // at least the brand header
    // The page is taller than what the window shows of it: it scrolls, its
    // bar at the left.
    const std::string canvas = w.page().parent().path();
    EXPECT_LT(winfo("height", canvas), winfo("height", w.page().path()));
    EXPECT_EQ(winfo("height", w.page().path()), 2000);
    std::string bar;
    for (const auto& c : w.page().parent().parent().children())
        if (c.type() == "ttk::scrollbar") bar = c.path();
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(tk::call({"winfo", "ismapped", bar}), "1");
    EXPECT_LT(winfo("rootx", bar), winfo("rootx", canvas));
    // Back at the first size the same page still scrolls.
    tk::call({"wm", "geometry", ".", "1000x760"});
    pump_until([] { return winfo("width", ".") == 1000; }, 2000);
    tk::update();
    EXPECT_EQ(tk::call({"winfo", "ismapped", bar}), "1");
}

TEST(ToolWindow, ContentFrameIsPackedLastAndRenderReplacesThePage) {
    builds = 0;
    standalone::ToolWindow w(standalone::tool_class<TallTool>());
    EXPECT_EQ(builds, 1);
    const auto& content = w.content();
    EXPECT_EQ(content.type(), "ttk::frame");
    EXPECT_EQ(content.cget("-padding"), "24");
    auto slaves = tk::Cmd{"pack", "slaves", "."}.run().list();
    ASSERT_FALSE(slaves.empty());
    EXPECT_EQ(slaves.back(), content.path());
    auto info = tk::Cmd{"pack", "info", content.path()}.run().list();
    auto opt = [&](const std::string& o) {
        for (size_t i = 0; i + 1 < info.size(); i += 2)
            if (info[i] == o) return info[i + 1];
        return std::string("?");
    };
    EXPECT_EQ(opt("-fill"), "both");
    EXPECT_EQ(opt("-expand"), "1");

    // The page is built inside a frame of its own under the content frame.
    EXPECT_TRUE(content.contains(w.page().path()));
    auto* first_tool = w.tool();
    auto old_page = w.page().children();
    ASSERT_EQ(old_page.size(), 1u);
    w.render();
    EXPECT_EQ(builds, 2);
    EXPECT_NE(w.tool(), first_tool);
    EXPECT_FALSE(old_page[0].exists());
    auto page = w.page().children();
    ASSERT_EQ(page.size(), 1u);
    EXPECT_TRUE(page[0].exists());
}

// The page's status line: the label without a style that wraps at 640.
tk::Widget status_of(const tk::Widget& in) {
    for (const auto& c : in.children()) {
        if (c.type() == "ttk::label" && c.cget("-wraplength") == "640" && c.cget("-style").empty())
            return c;
        if (auto w = status_of(c); w.valid()) return w;
    }
    return {};
}

// Every page's status line stays in sight, a line high, at the window's
// first size and at its smallest, however much the rest of the page wants.
template <class Tool>
void status_line_stays_visible() {
    testing_support::ScratchEnv env;
    standalone::ToolWindow w(standalone::tool_class<Tool>());
    mapped();
    auto status = status_of(w.content());
    ASSERT_TRUE(status.valid());
    // As a page shows a message; a line that folds while empty (the
    // reader's) comes back with it.
    helpers::show_folding(status, "✖ ماقدرتش أسجّل آخر نسخة في الملف. هحاول تاني.");
    for (const char* size : {"1000x760", "780x540"}) {
        tk::call({"wm", "geometry", ".", size});
        tk::update();
        pump_until([&] { return tk::call({"winfo", "ismapped", status.path()}) == "1"; }, 2000);
        EXPECT_EQ(tk::call({"winfo", "ismapped", status.path()}), "1") << size;
        EXPECT_GE(winfo("height", status.path()), winfo("reqheight", status.path())) << size;
        // Inside the window, not cut off below its edge.
        const int bottom = winfo("rooty", status.path()) + winfo("height", status.path());
        EXPECT_LE(bottom, winfo("rooty", ".") + winfo("height", ".")) << size;
    }
}

TEST(StatusLine, ClipboardHistoryKeepsItInSight) {
    status_line_stays_visible<tools_daily2::ClipboardHistory>();
}
TEST(StatusLine, BreakReminderKeepsItInSight) {
    status_line_stays_visible<tools_daily2::BreakReminder>();
}
TEST(StatusLine, TextToSpeechKeepsItInSight) {
    status_line_stays_visible<tools_daily2::TextToSpeech>();
}

TEST(Resources, FoundBesideTheProgramWhateverTheCurrentFolder) {
    // The test programs live in <build>/tests; the resources in <build>/resources.
    const auto expected =
        std::filesystem::path(QRN_BUILD_DIR) / "resources" / "brand" / "logo_34.png";
    EXPECT_EQ(std::filesystem::weakly_canonical(standalone::resource({"brand", "logo_34.png"})),
              std::filesystem::weakly_canonical(expected));
    const auto before = standalone::resource({"links.json"});
    ASSERT_EQ(chdir("/tmp"), 0);
    EXPECT_EQ(standalone::resource({"links.json"}), before);
    EXPECT_TRUE(standalone::resource({"نص عربي.json"}).filename() ==
                std::filesystem::path(u8"نص عربي.json"));
}

class Icon : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::start_tk();
        dir = std::filesystem::temp_directory_path() / ("qrn-icon-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        mapped();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;

    static bool has_icon(const std::string& path = ".") {
        return x11_probe::has_property(wrapper(path), "_NET_WM_ICON");
    }
};

TEST_F(Icon, APhotoBecomesTheIconOfEveryWindow) {
    auto png = dir / "app.png";
    std::string img = tk::call({"image", "create", "photo", "-width", 16, "-height", 16});
    tk::call({img, "put", "#2563eb", "-to", 0, 0, 16, 16});
    tk::call({img, "write", png.string(), "-format", "png"});
    EXPECT_FALSE(has_icon());
    EXPECT_TRUE(standalone::use_icon_file(tk::Widget::root(), png));
    tk::update();
    EXPECT_TRUE(has_icon());
    // -default: later toplevels get it too.
    auto top = tk::make(tk::Widget::root(), "toplevel");
    tk::update();
    EXPECT_TRUE(has_icon(top.path()));
}

TEST_F(Icon, MissingOrBrokenFilesLeaveTksIcon) {
    std::ofstream(dir / "broken.png") << "not a picture";
    std::ofstream(dir / "broken.ico") << "not an icon";
    EXPECT_FALSE(standalone::use_icon_file(tk::Widget::root(), dir / "missing.png"));
    EXPECT_FALSE(standalone::use_icon_file(tk::Widget::root(), dir / "broken.png"));
    EXPECT_FALSE(standalone::use_icon_file(tk::Widget::root(), dir / "broken.ico"));
    EXPECT_FALSE(standalone::use_icon_file(tk::Widget::root(), dir));
    // Whatever the resource folder holds, this never fails.
    tk::update();
    EXPECT_FALSE(has_icon());
    // Whatever the resource folder holds, this never fails.
    standalone::set_window_icon(tk::Widget::root());
    tk::update();
    EXPECT_TRUE(tk::Widget::root().exists());
}

}  // namespace
