// The clipboard history page and its background copy on a real X server,
// with the clipboard set by other X clients the way desktop programs set it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_lock.h"
#include "platform/process.h"
#include "tests/support/fake_clock.h"
#include "tests/support/private_display.h"
#include "tests/support/program.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tk_env.h"
#include "tk/display.h"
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
    explicit Owner(const std::string& text, bool secret = false,
                   const std::vector<std::string>& delays = {}) {
        std::vector<std::string> argv{OWNER};
        if (secret) argv.push_back("--secret");
        for (const auto& d : delays) {
            argv.push_back("--delay");
            argv.push_back(d);
        }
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

// The status line: the label without a style that wraps at 640.
tk::Widget find_status(const tk::Widget& in) {
    for (const auto& c : in.children()) {
        if (c.type() == "ttk::label" && c.cget("-wraplength") == "640" && c.cget("-style").empty())
            return c;
        if (auto w = find_status(c); w.valid()) return w;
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
        status = find_status(frame);
        ASSERT_TRUE(status.valid());
        settle();
    }
    // The file work the page queued has ended (it shows "⏳ ..." meanwhile).
    void settle() {
        pump(50);
        ASSERT_TRUE(pump_until([&] { return status_text().find("⏳") == std::string::npos; }, 10000))
            << status_text();
    }
    std::string status_text() { return status.cget("-text"); }
    tk::Widget status;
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
        // The record is looked up in the file first, on a worker.
        settle();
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
        settle();
        EXPECT_EQ(texts(), std::vector<std::string>{arabic});
        // The page's own poll fills the table right after recording.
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

    // A double click below the last row does nothing.
    for (int i = 0; i < 2; ++i) {
        tk::call({"event", "generate", table.path(), "<ButtonPress-1>", "-x", "40", "-y", "2000"});
        tk::call(
            {"event", "generate", table.path(), "<ButtonRelease-1>", "-x", "40", "-y", "2000"});
    }
    settle();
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

TEST_F(ClipboardHistoryPage, ClearAsksFirstInArabicWithNoAsTheDefault) {
    write_history({{1, "10:00", "keep me"}});
    build();
    auto clear = find(frame, "ttk::button", "امسح السجل كله");
    ASSERT_TRUE(clear.valid());
    // The box stands over the page's window.
    const std::string box = ".__tk__messagebox";
    // First Enter, which takes the default, then a click on Yes.
    for (const std::string answer : {"Return", "yes"}) {
        std::string title, question, yes_text, no_text, no_default, yes_default, focused;
        tk::after(400, [&] {
            title = tk::call({"wm", "title", box});
            question = tk::call({box + ".msg", "cget", "-text"});
            yes_text = tk::call({box + ".yes", "cget", "-text"});
            no_text = tk::call({box + ".no", "cget", "-text"});
            yes_default = tk::call({box + ".yes", "cget", "-default"});
            no_default = tk::call({box + ".no", "cget", "-default"});
            focused = tk::call({"focus", "-lastfor", box});
            if (answer == "Return")
                tk::call({"event", "generate", focused, "<Key-Return>"});
            else
                tk::call({box + ".yes", "invoke"});
        });
        clear.call({"invoke"});
        settle();
        EXPECT_EQ(title, "تأكيد");
        EXPECT_FALSE(question.empty());
        EXPECT_EQ(yes_text, tk::display("أيوه"));
        EXPECT_EQ(no_text, tk::display("لأ"));
        EXPECT_EQ(no_default, "active");
        EXPECT_EQ(yes_default, "normal");
        EXPECT_EQ(focused, box + ".no");
        if (answer == "Return") {
            EXPECT_EQ(texts(), std::vector<std::string>{"keep me"});
            EXPECT_EQ(rows().size(), 1u);
        }
    }
    EXPECT_EQ(testing_support::read_bytes(env.data_dir() / "clipboard.json"), "[]");
    EXPECT_TRUE(rows().empty());
}

TEST_F(ClipboardHistoryPage, ADamagedHistoryIsShownKeptAsideAndCarriedOver) {
    clip::History h;
    for (int i = 0; i < 300; ++i) h.push_back({i, "10:00", "نسخة " + std::to_string(i)});
    std::string bytes = clip::history_text(h);
    bytes[bytes.find("نسخة 150\"") + 1] = '\xff';
    std::filesystem::create_directories(env.data_dir());
    const auto file = env.data_dir() / "clipboard.json";
    testing_support::write_bytes(file, bytes);
    build();
    // The readable records show, and the page says the file is damaged.
    EXPECT_EQ(rows().size(), 299u);
    EXPECT_NE(status_text().find("بايظ"), std::string::npos) << status_text();
    EXPECT_EQ(testing_support::read_bytes(file), bytes);

    Owner o("نسخة بعد العطل");
    ASSERT_TRUE(o.ready());
    ASSERT_TRUE(pump_until(
        [&] { return !testing_support::set_aside_files(env.data_dir(), "clipboard").empty(); },
        8000));
    settle();
    auto aside = testing_support::set_aside_files(env.data_dir(), "clipboard");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(testing_support::read_bytes(aside[0]), bytes);
    // The status line names the file kept aside.
    EXPECT_NE(status_text().find(aside[0].filename().string()), std::string::npos) << status_text();
    auto now = texts();
    ASSERT_EQ(now.size(), 300u);
    EXPECT_EQ(now.back(), "نسخة بعد العطل");
}

// A steady 20 ms timer on the UI thread and the longest it waited between
// two of its turns: how long the window could not redraw or take a key.
class Heartbeat {
  public:
    Heartbeat() { beat(); }
    ~Heartbeat() { *alive_ = false; }
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;
    long long longest_ms() const { return st_->longest; }

  private:
    struct State {
        std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
        long long longest = 0;
    };
    void beat() {
        auto st = st_;
        auto alive = alive_;
        tk::after(20, [this, st, alive] {
            if (!*alive) return;
            const auto now = std::chrono::steady_clock::now();
            st->longest = std::max<long long>(
                st->longest,
                std::chrono::duration_cast<std::chrono::milliseconds>(now - st->last).count());
            st->last = now;
            beat();
        });
    }
    std::shared_ptr<State> st_ = std::make_shared<State>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

TEST_F(ClipboardHistoryPage, TheWindowNeverWaitsForTheHistoryFile) {
    // 50 MB: 500 records of 100 KB each.
    clip::History h;
    const std::string long_text(100'000, 'x');
    for (int i = 0; i < 500; ++i) h.push_back({i, "10:00", long_text + std::to_string(i)});
    write_history(h);
    // Another recorder holds the history's lock for 3 s meanwhile.
    constexpr int LOCK_MS = 3000;
    auto lock = std::make_unique<platform::FileLock>(env.data_dir() / "clipboard.json.lock");
    tk::after(LOCK_MS, [&lock] { lock.reset(); });
    Heartbeat heart;
    build();
    const auto writes = clip::history_writes();
    Owner o("copied while the file was busy");
    ASSERT_TRUE(o.ready());
    ASSERT_TRUE(pump_until([&] { return clip::history_writes() > writes; }, 20000));
    settle();
    // Far below the lock's wait and the file's reading and writing, which
    // the window used to sit through; a busy machine's hiccups stay below.
    EXPECT_LT(heart.longest_ms(), 1000);
    EXPECT_EQ(rows().size(), 300u);
    auto now = texts();
    ASSERT_EQ(now.size(), 500u);
    EXPECT_EQ(now.back(), "copied while the file was busy");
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

// A password manager that answers the hint or the target list late must
// not get its secret recorded, nor put later answers out of step so that
// the next secrets are.
TEST_F(ClipboardHistoryProcesses, SlowOwnersNeverGetASecretRecorded) {
    auto bg = platform::Child::start({PROGRAM, "--background", "ClipboardHistory"},
                                     platform::ErrorSink::pipe, platform::Orphan::killed);
    struct Copy {
        std::string text;
        bool secret;
        std::vector<std::string> delays;
        bool kept;
    };
    const std::vector<Copy> copies = {
        {"before anything slow", false, {}, true},
        {"vault entry one", true, {"x-kde-passwordManagerHint=500"}, false},
        {"vault entry two", true, {"TARGETS=450"}, false},
        {"vault entry three", true, {"x-kde-passwordManagerHint=900", "TARGETS=450"}, false},
        {"vault entry four", true, {}, false},
        {"vault entry five", true, {}, false},
        {"vault entry six", true, {}, false},
        {"plain but a little slow", false, {"TARGETS=150"}, true},
        {"after the slow ones", false, {}, true},
    };
    std::vector<std::string> want;
    for (const auto& c : copies) {
        Owner o(c.text, c.secret, c.delays);
        ASSERT_TRUE(o.ready()) << c.text;
        if (c.kept) {
            want.push_back(c.text);
            ASSERT_TRUE(wait_for([&] { return texts().size() == want.size(); }, 8000)) << c.text;
        } else {
            // Several polls see it.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        }
        EXPECT_EQ(texts(), want) << c.text;
    }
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

// The background copy with its wall clock set back 90 seconds records the
// copies made meanwhile, each at the clock's own time.
TEST_F(ClipboardHistoryProcesses, BackgroundCopyRecordsThroughAClockSetBack) {
    testing_support::FakeClock clock(env.dir() / "clock", "+0");
    testing_support::Program bg("ClipboardHistory", {"--background", "ClipboardHistory"},
                                clock.env("UTC"));
    ASSERT_TRUE(bg.started());
    {
        Owner o("before the step");
        ASSERT_TRUE(o.ready());
        ASSERT_TRUE(wait_for([] { return texts().size() == 1; }, 15000));
    }
    clock.set("-90");
    const auto stepped = std::chrono::system_clock::now() - std::chrono::seconds(90);
    {
        Owner o("after the step");
        ASSERT_TRUE(o.ready());
        // Within a few polls, not after the 90 seconds that went back.
        ASSERT_TRUE(wait_for([] { return texts().size() == 2; }, 6000));
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{"before the step", "after the step"}));
    // Recorded at the time the clock showed then: "hh:mm" of the UTC clock
    // 90 seconds back (or the minute after, should one turn meanwhile).
    auto hm = [](std::chrono::system_clock::time_point t) {
        const std::time_t tt = std::chrono::system_clock::to_time_t(t);
        std::tm tm{};
        ::gmtime_r(&tt, &tm);
        char buf[8];
        std::strftime(buf, sizeof buf, "%H:%M", &tm);
        return std::string(buf);
    };
    const auto h = clip::read_history();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_TRUE(h[1].time == hm(stepped) || h[1].time == hm(stepped + std::chrono::seconds(10)))
        << h[1].time;
}

}  // namespace
