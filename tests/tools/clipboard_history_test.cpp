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
#include <tuple>
#include <utility>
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
    // The middle of the row's height, scrolled into view; "" when the row
    // is not shown.
    std::string row_y(const std::string& iid) {
        table.call({"see", iid});
        pump(50);
        auto box = table.call({"bbox", iid}).list();
        if (box.size() != 4u) return {};
        return std::to_string(std::stoi(box[1]) + std::stoi(box[3]) / 2);
    }
    void double_click_row(const std::string& iid) {
        const std::string y = row_y(iid);
        ASSERT_FALSE(y.empty()) << iid;
        for (int i = 0; i < 2; ++i) {
            tk::call({"event", "generate", table.path(), "<ButtonPress-1>", "-x", "40", "-y", y});
            tk::call({"event", "generate", table.path(), "<ButtonRelease-1>", "-x", "40", "-y", y});
        }
        // The record is looked up in the file first, on a worker.
        settle();
    }
    std::string clipboard() { return tk::call({"clipboard", "get"}); }
    // A key pressed with the keyboard's focus on `w`.
    void press(const tk::Widget& w, const std::string& keysym) {
        tk::call({"focus", "-force", w.path()});
        pump(30);
        tk::call({"event", "generate", w.path(), "<KeyPress>", "-keysym", keysym});
        tk::call({"event", "generate", w.path(), "<KeyRelease>", "-keysym", keysym});
        settle();
    }
    void click_row(const std::string& iid) {
        const std::string y = row_y(iid);
        ASSERT_FALSE(y.empty()) << iid;
        tk::call({"event", "generate", table.path(), "<ButtonPress-1>", "-x", "40", "-y", y});
        tk::call({"event", "generate", table.path(), "<ButtonRelease-1>", "-x", "40", "-y", y});
        pump(30);
    }
    // Right-clicks the row and returns the labels of the menu that opened
    // (a separator as "-") and the menu's path.
    std::pair<std::vector<std::string>, std::string> right_click_row(const std::string& iid) {
        const std::string y = row_y(iid);
        if (y.empty()) return {};
        tk::call({"event", "generate", table.path(), "<Button-3>", "-x", "40", "-y", y, "-rootx",
                  "60", "-rooty", "60"});
        pump(50);
        std::string menu;
        for (const auto& child : table.children())
            if (tk::call({"winfo", "class", child.path()}) == "Menu") menu = child.path();
        if (menu.empty()) return {};
        std::vector<std::string> labels;
        const int last = std::stoi(tk::call({menu, "index", "end"}));
        for (int i = 0; i <= last; ++i)
            labels.push_back(tk::call({menu, "type", i}) == "separator"
                                 ? "-"
                                 : tk::call({menu, "entrycget", i, "-label"}));
        return {labels, menu};
    }
    // Chooses the entry `label` of an open menu, as a click on it would.
    void choose(const std::string& menu, const std::string& label) {
        const int last = std::stoi(tk::call({menu, "index", "end"}));
        int at = -1;
        for (int i = 0; i <= last; ++i)
            if (tk::call({menu, "type", i}) != "separator" &&
                tk::call({menu, "entrycget", i, "-label"}) == label)
                at = i;
        ASSERT_GE(at, 0) << label;
        tk::call({menu, "unpost"});
        tk::call({"grab", "release", menu});
        tk::call({menu, "invoke", at});
        settle();
    }
    std::vector<std::string> shown_texts() {
        std::vector<std::string> out;
        for (const auto& iid : rows()) out.push_back(tk::plain_utf8(shown_text(iid)));
        return out;
    }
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
            // A key reaches the window that has the display's focus, and
            // with no window manager that is the window under the pointer,
            // which a small page's window may not reach: the focus is given
            // to where the box put it, as a window manager would.
            if (answer == "Return") {
                tk::call({"focus", "-force", focused});
                tk::call({"event", "generate", focused, "<Key-Return>"});
            } else {
                tk::call({box + ".yes", "invoke"});
            }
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

TEST_F(ClipboardHistoryPage, SearchFiltersAsYouTypeFromTheFieldAtTheRight) {
    write_history({{1, "10:00", "مُحَمَّد رسول الله"},
                   {2, "10:01", "Meeting at 12"},
                   {3, "10:02", "الموعد الساعة ١٢"},
                   {4, "10:03", "مدرسة الأمل"},
                   {5, "10:04", "nothing else"}});
    build();
    auto field = find(frame, "ttk::entry");
    ASSERT_TRUE(field.valid());
    auto label = find(frame, "ttk::label", "دوّر في السجل:");
    ASSERT_TRUE(label.valid());
    // Mirrored: the label at the right, its field to its left, both above
    // the table.
    auto x = [](const tk::Widget& w) { return std::stoi(tk::call({"winfo", "rootx", w.path()})); };
    auto y = [](const tk::Widget& w) { return std::stoi(tk::call({"winfo", "rooty", w.path()})); };
    EXPECT_GT(x(label), x(field));
    EXPECT_LT(y(field), y(table));
    EXPECT_EQ(field.cget("-justify"), "right");

    auto type = [&](const std::string& text) {
        field.call({"delete", 0, "end"});
        field.call({"insert", "end", text});
        pump(30);
        return rows();
    };
    EXPECT_EQ(type("محمد"), std::vector<std::string>{"1"});
    EXPECT_EQ(type("12"), (std::vector<std::string>{"3", "2"}));
    EXPECT_EQ(type("مدرسه الامل"), std::vector<std::string>{"4"});
    // Nothing found: the page says so beside the field.
    EXPECT_TRUE(type("لا يوجد").empty());
    auto no_match = find(frame, "ttk::label", "مفيش سطر فيه اللي بتدوّر عليه.");
    EXPECT_TRUE(no_match.valid());
    // Emptied, every row is back in its order, and the word is gone.
    EXPECT_EQ(type(""), (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(no_match.cget("-text"), "");

    // Keys pressed in the field filter too, letter by letter.
    press(field, "E");
    EXPECT_EQ(rows(), (std::vector<std::string>{"5", "2"}));  // "nothing else", "Meeting"
    press(field, "e");
    EXPECT_EQ(rows(), std::vector<std::string>{"2"});
    // Enter in the field puts the first row found back on the clipboard.
    press(field, "Return");
    EXPECT_EQ(clipboard(), "Meeting at 12");
    EXPECT_EQ(status_text(), "✔ اتنسخ للحافظة.");

    // A fresh filling (here: a copy recorded) keeps the filter.
    Owner o("one more Meeting");
    ASSERT_TRUE(o.ready());
    ASSERT_TRUE(pump_until([&] { return texts().size() == 6; }, 5000));
    settle();
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(ClipboardHistoryPage, DeleteKeyAndEnterActOnTheSelectedRow) {
    write_history({{1, "10:00", "older"}, {2, "10:01", "ab\ncd"}});
    build();
    // Another program copies; the page records it.
    Owner o("from another program");
    ASSERT_TRUE(o.ready());
    ASSERT_TRUE(pump_until([&] { return texts().size() == 3; }, 5000));
    settle();
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(clipboard(), "from another program");

    // Enter on a selected row takes the clipboard back from its owner.
    click_row("2");
    press(table, "Return");
    EXPECT_EQ(clipboard(), "ab\ncd");
    EXPECT_EQ(status_text(), "✔ اتنسخ للحافظة.");
    // Not recorded again by the page's own poll.
    pump(1300);
    EXPECT_EQ(texts().size(), 3u);

    // Delete removes that one record, from the file and the table; the row
    // after it is selected, so Delete again goes on down the table.
    press(table, "Delete");
    EXPECT_EQ(texts(), (std::vector<std::string>{"older", "from another program"}));
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"from another program", "older"}));
    EXPECT_EQ(table.call({"selection"}).list(), std::vector<std::string>{rows()[1]});
    press(table, "Delete");
    EXPECT_EQ(texts(), std::vector<std::string>{"from another program"});
    // The clipboard keeps what it held.
    EXPECT_EQ(clipboard(), "ab\ncd");

    // With no row selected, the keys do nothing.
    table.call({"selection", "set", tk::list_obj({})});
    press(table, "Delete");
    press(table, "Return");
    EXPECT_EQ(texts(), std::vector<std::string>{"from another program"});
    EXPECT_EQ(clipboard(), "ab\ncd");
}

TEST_F(ClipboardHistoryPage, TheRowMenuCopiesPinsAndDeletesInArabic) {
    clip::History h;
    for (int i = 0; i < 310; ++i) h.push_back({i, "10:00", "text " + std::to_string(i)});
    write_history(h);
    build();
    ASSERT_EQ(rows().size(), 300u);
    // The oldest row shown; pinned, it goes to the top with its mark.
    auto [labels, menu] = right_click_row("10");
    EXPECT_EQ(labels, (std::vector<std::string>{"انسخ للحافظة", "ثبّته فوق", "-", "امسح السطر ده"}));
    choose(menu, "ثبّته فوق");
    ASSERT_EQ(rows().size(), 300u);
    EXPECT_EQ(rows().front(), "10");
    EXPECT_EQ(tk::plain_utf8(shown_text("10")), "📌 text 10");
    EXPECT_TRUE(clip::read_history()[10].pinned);

    // Copied from the menu.
    std::tie(labels, menu) = right_click_row("10");
    EXPECT_EQ(labels[1], "شيل التثبيت");
    choose(menu, "انسخ للحافظة");
    EXPECT_EQ(clipboard(), "text 10");
    EXPECT_EQ(status_text(), "✔ اتنسخ للحافظة.");

    // Another program's copies push the oldest out of the table, never the
    // pinned row.
    for (int i = 0; i < 3; ++i) {
        Owner o("copy " + std::to_string(i));
        ASSERT_TRUE(o.ready());
        ASSERT_TRUE(
            pump_until([&] { return texts().size() == static_cast<size_t>(311 + i); }, 5000));
        settle();
    }
    EXPECT_EQ(rows().front(), "10");
    EXPECT_EQ(rows().size(), 300u);

    // Deleted from the menu: gone from the file and the table.
    std::tie(labels, menu) = right_click_row("10");
    choose(menu, "امسح السطر ده");
    auto now = texts();
    EXPECT_EQ(std::count(now.begin(), now.end(), "text 10"), 0);
    EXPECT_EQ(now.size(), 312u);
    const auto left = rows();
    EXPECT_EQ(std::count(left.begin(), left.end(), "10"), 0);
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

// Deleting and pinning from the page while another recorder writes as
// fast as it can: nothing the recorder adds is lost, and each edit holds.
TEST_F(ClipboardHistoryProcesses, EditsBesideARecorderLoseNothing) {
    clip::History h;
    for (int i = 0; i < 60; ++i) h.push_back({i, "10:00", "old-" + std::to_string(i)});
    std::filesystem::create_directories(env.data_dir());
    testing_support::write_bytes(env.data_dir() / "clipboard.json", clip::history_text(h));
    constexpr int N = 150;
    auto adder = platform::Child::start({ADDER, "new", std::to_string(N)},
                                        platform::ErrorSink::pipe, platform::Orphan::killed);
    // The edits begin once the recorder is writing.
    ASSERT_TRUE(wait_for([] { return clip::read_history().size() > 60; }, 20000));
    for (int i = 0; i < 60; i += 2) {
        ASSERT_EQ(clip::remove_clip(i, "old-" + std::to_string(i)), clip::Edit::Done);
        ASSERT_EQ(clip::pin_clip(i + 1, "old-" + std::to_string(i + 1), true), clip::Edit::Done);
    }
    ASSERT_EQ(adder.collect(120.0).status, 0);
    const auto after = clip::read_history();
    std::vector<std::string> olds, news;
    for (const auto& c : after) {
        if (c.text.starts_with("old-")) {
            olds.push_back(c.text);
            EXPECT_TRUE(c.pinned) << c.text;
        } else {
            news.push_back(c.text);
            EXPECT_FALSE(c.pinned) << c.text;
        }
    }
    ASSERT_EQ(olds.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(olds[i], "old-" + std::to_string(2 * i + 1));
    ASSERT_EQ(news.size(), static_cast<size_t>(N));
    for (int i = 0; i < N; ++i) EXPECT_EQ(news[i], "new-" + std::to_string(i));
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
