// The clipboard history page and its background copy on a real X server,
// with the clipboard set by other X clients the way desktop programs set it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "tests/support/private_display.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"
#include "tk/utf.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/clipboard_history_logic.h"

using testing_support::pump;
using testing_support::pump_until;
using tools_daily2::ClipboardHistory;
namespace clip = tools_daily2::clipboard;

namespace {

const std::string OWNER = QRN_BUILD_DIR "/tests/qrn_test_clipowner";
const std::string ADDER = QRN_BUILD_DIR "/tests/qrn_test_clipadd";
const std::string PROGRAM = QRN_BUILD_DIR "/ClipboardHistory";

// Another X client owning the clipboard with `text` until it goes.
class Owner {
  public:
    explicit Owner(const std::string& text, bool secret = false) {
        std::vector<std::string> argv{OWNER};
        if (secret) argv.push_back("--secret");
        argv.push_back(text);
        child_ = std::make_unique<platform::Child>(
            platform::Child::start(argv, platform::ErrorSink::pipe, platform::Orphan::killed));
        std::string line;
        ready_ = child_->read_line(line) && line == "ready";
    }
    bool ready() const { return ready_; }

  private:
    std::unique_ptr<platform::Child> child_;
    bool ready_ = false;
};

std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& c : clip::read_history()) out.push_back(c.text);
    return out;
}

tk::Widget find(const tk::Widget& in, const std::string& type, const std::string& text = "") {
    for (const auto& c : in.children()) {
        if (c.type() == type && (text.empty() || c.cget("-text") == text)) return c;
        if (auto w = find(c, type, text); w.valid()) return w;
    }
    return {};
}

class ClipboardHistoryPage : public ::testing::Test {
  protected:
    testing_support::ScratchEnv env;
    tk::Widget frame;
    std::unique_ptr<ClipboardHistory> tool;
    tk::Widget table;

    void SetUp() override {
        // An X server of its own: the clipboard is shared by everything on
        // a display. It lives as long as Tk, to the end of the process.
        static testing_support::PrivateDisplay display;
        ASSERT_TRUE(display.ok());
        testing_support::start_tk();
    }
    void TearDown() override {
        if (frame.valid() && frame.exists()) frame.destroy();
        tool.reset();
    }
    void build() {
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack({{"-fill", "both"}, {"-expand", 1}});
        tool = std::make_unique<ClipboardHistory>();
        tool->build(frame);
        table = find(frame, "ttk::treeview");
        ASSERT_TRUE(table.valid());
        pump(100);
    }
    std::vector<std::string> rows() { return tk::Cmd{table.path(), "children", ""}.run().list(); }
    std::string shown_text(const std::string& iid) {
        auto values = table.call({"item", iid, "-values"}).list();
        // Tk holds the columns right to left: text, then time.
        return values.at(0);
    }
    void double_click_row(const std::string& iid) {
        table.call({"see", iid});
        pump(50);
        auto box = table.call({"bbox", iid}).list();
        ASSERT_EQ(box.size(), 4u);
        const std::string y = std::to_string(std::stoi(box[1]) + std::stoi(box[3]) / 2);
        for (int i = 0; i < 2; ++i) {
            tk::call({"event", "generate", table.path(), "<ButtonPress-1>", "-x", "40", "-y", y});
            tk::call({"event", "generate", table.path(), "<ButtonRelease-1>", "-x", "40", "-y", y});
        }
        pump(50);
    }
    std::string clipboard() { return tk::call({"clipboard", "get"}); }
    void write_history(const clip::History& h) {
        std::filesystem::create_directories(env.data_dir());
        testing_support::write_bytes(env.data_dir() / "clipboard.json", clip::history_text(h));
    }
};

TEST_F(ClipboardHistoryPage, RecordsWhatOtherProgramsCopyButNotSecrets) {
    build();
    const std::string arabic = "مرحبا يا عالم 😀\nسطر تاني";
    {
        Owner o(arabic);
        ASSERT_TRUE(o.ready());
        ASSERT_TRUE(pump_until([&] { return texts().size() == 1; }, 5000));
        EXPECT_EQ(texts(), std::vector<std::string>{arabic});
        // The page's own poll fills the table at once.
        ASSERT_EQ(rows().size(), 1u);
        EXPECT_EQ(shown_text(rows()[0]), "مرحبا يا عالم 😀 ⏎ سطر تاني");
    }
    {
        // A password manager's copy, marked secret, even though it does not
        // look like a password.
        Owner o("just some words from the vault", true);
        ASSERT_TRUE(o.ready());
        pump(2500);
        EXPECT_EQ(texts(), std::vector<std::string>{arabic});
    }
    {
        Owner o("plain words");
        ASSERT_TRUE(o.ready());
        ASSERT_TRUE(pump_until([&] { return texts().size() == 2; }, 5000));
    }
    {
        Owner o("Secret#2024x");  // looks like a password: never kept
        ASSERT_TRUE(o.ready());
        pump(2500);
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{arabic, "plain words"}));
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(ClipboardHistoryPage, DoubleClickPutsTheFullTextBackWithoutRecordingIt) {
    write_history({{1, "10:00", "older"}, {2, "10:01", "ab\ncd"}, {3, "10:02", "newest"}});
    build();
    // The page's first poll records what was on the clipboard (nothing here).
    pump(1300);
    ASSERT_EQ(rows(), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(shown_text("2"), "ab ⏎ cd");
    double_click_row("2");
    EXPECT_EQ(clipboard(), "ab\ncd");
    // The page knows it put that text there itself.
    pump(2300);
    EXPECT_EQ(texts(), (std::vector<std::string>{"older", "ab\ncd", "newest"}));

    // A click below the last row does nothing.
    tool->restore(2000);
    EXPECT_EQ(clipboard(), "ab\ncd");
}

TEST_F(ClipboardHistoryPage, RowsSharingAnIdEachRestoreTheirOwnRecord) {
    write_history({{42, "10:00", "first of 42"}, {42, "10:05", "second of 42"}});
    build();
    ASSERT_EQ(rows(), (std::vector<std::string>{"42", "42#2"}));
    double_click_row("42#2");
    EXPECT_EQ(clipboard(), "first of 42");
    double_click_row("42");
    EXPECT_EQ(clipboard(), "second of 42");

    // A record gone from the file since the table was filled: nothing.
    write_history({});
    tk::call({"clipboard", "clear"});
    tk::call({"clipboard", "append", "unchanged"});
    double_click_row("42");
    EXPECT_EQ(clipboard(), "unchanged");
}

TEST_F(ClipboardHistoryPage, OddRecordsShowAndComeBackWhole) {
    const std::string emoji = "قهوة ☕ و 😀 كمان";
    const std::string long_line = std::string(5000, 'w');
    std::filesystem::create_directories(env.data_dir());
    testing_support::write_bytes(
        env.data_dir() / "clipboard.json",
        "[{\"id\": 1, \"time\": \"10:00\", \"text\": \"nul\\u0000inside\"}, {\"id\": 2}, 5,"
        " {\"id\": 3, \"time\": \"10:01\", \"text\": \"" +
            long_line + "\"}, {\"id\": 4, \"time\": \"10:02\", \"text\": \"" + emoji + "\"}]");
    build();
    ASSERT_EQ(rows(), (std::vector<std::string>{"4", "3", "1"}));
    EXPECT_EQ(tk::plain_utf8(shown_text("4")), emoji);
    EXPECT_EQ(shown_text("3"), std::string(120, 'w'));
    double_click_row("4");
    EXPECT_EQ(tk::plain_utf8(clipboard()), emoji);
    double_click_row("3");
    EXPECT_EQ(clipboard(), long_line);
}

TEST_F(ClipboardHistoryPage, ARestoreIsRecordedAgainByARunningBackgroundCopy) {
    write_history({{1, "10:00", "older"}, {2, "10:01", "newer"}});
    build();
    auto bg = platform::Child::start({PROGRAM, "--background", "ClipboardHistory"},
                                     platform::ErrorSink::pipe, platform::Orphan::killed);
    pump(1500);
    double_click_row("1");
    ASSERT_EQ(clipboard(), "older");
    // The page knows the text; the background copy sees a new copy.
    EXPECT_TRUE(pump_until([] { return texts().size() == 3; }, 8000));
    EXPECT_EQ(texts(), (std::vector<std::string>{"older", "newer", "older"}));
    bg.kill_group();
    bg.wait();
}

TEST_F(ClipboardHistoryPage, ShowsTheNewestThreeHundred) {
    clip::History h;
    for (int i = 0; i < 500; ++i) h.push_back({i, "10:00", "text " + std::to_string(i)});
    write_history(h);
    build();
    auto r = rows();
    ASSERT_EQ(r.size(), 300u);
    EXPECT_EQ(r.front(), "499");
    EXPECT_EQ(r.back(), "200");
}

TEST_F(ClipboardHistoryPage, ClearAsksFirst) {
    write_history({{1, "10:00", "keep me"}});
    build();
    auto clear = find(frame, "ttk::button", "امسح السجل كله");
    ASSERT_TRUE(clear.valid());
    for (const std::string answer : {"no", "yes"}) {
        std::string title, question;
        tk::after(400, [&] {
            // The box belongs to the page: it is made inside the table.
            const std::string box = table.path() + ".__tk__messagebox";
            title = tk::call({"wm", "title", box});
            question = tk::call({box + ".msg", "cget", "-text"});
            tk::call({box + "." + answer, "invoke"});
        });
        clear.call({"invoke"});
        EXPECT_EQ(title, "تأكيد");
        EXPECT_FALSE(question.empty());
        if (answer == "no") {
            EXPECT_EQ(texts(), std::vector<std::string>{"keep me"});
            EXPECT_EQ(rows().size(), 1u);
        }
    }
    EXPECT_EQ(testing_support::read_bytes(env.data_dir() / "clipboard.json"), "[]");
    EXPECT_TRUE(rows().empty());
}

TEST_F(ClipboardHistoryPage, PollStopsWithThePage) {
    build();
    frame.destroy();
    Owner o("after the page closed");
    ASSERT_TRUE(o.ready());
    pump(2200);
    EXPECT_TRUE(texts().empty());
}

// ---- real processes ----

class ClipboardHistoryProcesses : public ::testing::Test {
  protected:
    testing_support::PrivateDisplay display;
    testing_support::ScratchEnv env;

    void SetUp() override { ASSERT_TRUE(display.ok()); }
    static bool wait_for(const std::function<bool()>& done, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }
};

TEST_F(ClipboardHistoryProcesses, BackgroundCopyRecordsOtherClientsCopiesButNotSecrets) {
    auto bg = platform::Child::start({PROGRAM, "--background", "ClipboardHistory"},
                                     platform::ErrorSink::pipe, platform::Orphan::killed);
    {
        Owner o("from another program");
        ASSERT_TRUE(o.ready());
        ASSERT_TRUE(wait_for([] { return texts().size() == 1; }, 8000));
    }
    {
        Owner o("vault entry", true);
        ASSERT_TRUE(o.ready());
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    {
        Owner o("next one");
        ASSERT_TRUE(o.ready());
        ASSERT_TRUE(wait_for([] { return texts().size() == 2; }, 8000));
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{"from another program", "next one"}));

    // A second background copy finds the job taken and ends at once.
    auto second = platform::run({PROGRAM, "--background", "ClipboardHistory"}, 20.0);
    EXPECT_EQ(second.status, 0);
    bg.kill_group();
    bg.wait();
}

TEST_F(ClipboardHistoryProcesses, TwoRecordersAtOnceLoseAndRepeatNothing) {
    constexpr int N = 150;
    for (int round = 0; round < 3; ++round) {
        clip::clear_history();
        auto a = platform::Child::start({ADDER, "a", std::to_string(N)}, platform::ErrorSink::pipe,
                                        platform::Orphan::killed);
        auto b = platform::Child::start({ADDER, "b", std::to_string(N)}, platform::ErrorSink::pipe,
                                        platform::Orphan::killed);
        ASSERT_EQ(a.collect(120.0).status, 0);
        ASSERT_EQ(b.collect(120.0).status, 0);
        auto got = texts();
        ASSERT_EQ(got.size(), 2u * N) << "round " << round;
        std::set<std::string> unique(got.begin(), got.end());
        EXPECT_EQ(unique.size(), 2u * N);
        // Each recorder's texts keep their order.
        std::vector<std::string> as;
        for (const auto& t : got)
            if (t[0] == 'a') as.push_back(t);
        for (int i = 0; i < N; ++i)
            EXPECT_EQ(as.at(static_cast<size_t>(i)), "a-" + std::to_string(i));
    }
}

}  // namespace
