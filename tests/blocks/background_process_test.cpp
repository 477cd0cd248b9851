// The background copy as real processes of a small tool program.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "blocks/helpers/app_files.h"
#include "blocks/helpers/background.h"
#include "blocks/helpers/background_tray.h"
#include "tests/support/fake_tray.h"
#include "tests/support/scratch_env.h"
#include "tests/support/tied_spawn.h"
#include "tests/support/tk_env.h"
#include "tk/display.h"

extern char** environ;

using testing_support::read_bytes;
using testing_support::ScratchEnv;

namespace {

const std::filesystem::path BGTOOL = QRN_BUILD_DIR "/tests/qrn_test_bgtool";

struct LogLine {
    std::string word;
    pid_t pid = 0;
    std::string exe;
};

class BackgroundProcess : public ::testing::Test {
  protected:
    ScratchEnv env;
    std::filesystem::path log_path = env.dir() / "probe.log";
    std::vector<pid_t> started;  // whatever ran in the background, killed at the end

    void SetUp() override { ::setenv("QRN_BGPROBE_LOG", log_path.c_str(), 1); }
    void TearDown() override {
        for (const auto& l : log())
            if (l.word == "running" || l.word == "page") ::kill(l.pid, SIGKILL);
        for (pid_t p : started) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
    }

    std::vector<LogLine> log() const {
        std::vector<LogLine> lines;
        std::istringstream in(read_bytes(log_path));
        std::string line;
        while (std::getline(in, line)) {
            LogLine l;
            auto a = line.find('\t'), b = line.find('\t', a + 1);
            l.word = line.substr(0, a);
            l.pid = std::stoi(line.substr(a + 1, b - a - 1));
            l.exe = line.substr(b + 1);
            lines.push_back(l);
        }
        return lines;
    }
    std::vector<LogLine> with_word(const std::string& word) const {
        std::vector<LogLine> out;
        for (const auto& l : log())
            if (l.word == word) out.push_back(l);
        return out;
    }
    // The copies' first words, "running" or "busy", in order.
    std::vector<LogLine> starts() const {
        std::vector<LogLine> out;
        for (const auto& l : log())
            if (l.word == "running" || l.word == "busy") out.push_back(l);
        return out;
    }
    bool wait_for(const std::function<bool()>& done, int ms = 10000) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    pid_t start(const std::vector<std::string>& argv) {
        pid_t pid = testing_support::spawn_tied(argv, nullptr, environ, "KILL");
        if (pid <= 0) return -1;
        started.push_back(pid);
        return pid;
    }
    // The exit status of `pid`, waiting at most `ms`; -1 while it still runs.
    int exit_status(pid_t pid, int ms = 10000) {
        int st = 0;
        bool done = wait_for([&] { return ::waitpid(pid, &st, WNOHANG) == pid; }, ms);
        if (!done) return -1;
        std::erase(started, pid);
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    int run(const std::vector<std::string>& argv) { return exit_status(start(argv), 20000); }
};

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// What a desktop session, a terminal and `kill` send end a background copy
// the way its window's end would: cleanly, and the job is free at once.
TEST_F(BackgroundProcess, PoliteSignalsEndTheCopyCleanly) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const size_t before = with_word("running").size();
        pid_t pid = start({BGTOOL, "--background", "BgProbe"});
        ASSERT_TRUE(wait_for([&] { return with_word("running").size() == before + 1; }))
            << read_bytes(log_path);
        ASSERT_EQ(with_word("running").back().pid, pid);
        ::kill(pid, sig);
        EXPECT_EQ(exit_status(pid), 0);
    }
}

TEST_F(BackgroundProcess, TwoCopiesOfOneJobStartedTogetherRunOnce) {
    pid_t a = start({BGTOOL, "--background", "BgProbe"});
    pid_t b = start({BGTOOL, "--background", "BgProbe"});
    ASSERT_TRUE(wait_for([&] { return starts().size() == 2; })) << read_bytes(log_path);
    auto running = with_word("running");
    auto busy = with_word("busy");
    ASSERT_EQ(running.size(), 1u);
    ASSERT_EQ(busy.size(), 1u);
    pid_t winner = running[0].pid, loser = busy[0].pid;
    EXPECT_TRUE((winner == a && loser == b) || (winner == b && loser == a));
    // The second copy ends at once and quietly; the first stays up.
    EXPECT_EQ(exit_status(loser), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(exit_status(winner, 0), -1);

    // Once the running copy is killed, the job is free for the next one.
    ::kill(winner, SIGKILL);
    EXPECT_EQ(exit_status(winner), 128 + SIGKILL);
    pid_t c = start({BGTOOL, "--background", "BgProbe"});
    ASSERT_TRUE(wait_for([&] { return starts().size() == 3; }));
    EXPECT_EQ(starts().back().word, "running");
    EXPECT_EQ(starts().back().pid, c);
    // And while it runs, a later copy finds the job taken again.
    EXPECT_EQ(run({BGTOOL, "--background", "BgProbe"}), 0);
    EXPECT_EQ(starts().back().word, "busy");
}

// The sign-in entry, read and started by a real desktop-entry launcher,
// runs the program from a folder whose name needs every kind of quoting.
TEST_F(BackgroundProcess, TheSignInEntryStartsTheProgramFromAnOddPath) {
    const std::string base = env.dir().string();
    ASSERT_EQ(base.find_first_of(" \"$\\`%="), std::string::npos);
    auto odd_dir = env.dir() / R"(my apps "q" $HOME `x` back\slash)";
    std::filesystem::create_directories(odd_dir);
    auto exe = odd_dir / "bg tool";
    std::filesystem::copy_file(BGTOOL, exe);

    ASSERT_EQ(run({exe, "--autostart", "on"}), 0);
    ASSERT_EQ(with_word("ok").size(), 1u) << read_bytes(log_path);
    auto entry = env.config() / "autostart" / "Brixmont-BgProbe.desktop";
    const std::string text = read_bytes(entry);
    // Quoted for the command line, then every backslash doubled once more
    // for the entry's string value.
    const std::string exec =
        "Exec=\"" + base +
        R"(/my apps \\"q\\" \\$HOME \\`x\\` back\\\\slash/bg tool" --background BgProbe)";
    EXPECT_NE(text.find("\n" + exec + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=Brixmont BgProbe\n"), std::string::npos) << text;

    ASSERT_EQ(run({"/usr/bin/gio", "launch", entry}), 0);
    ASSERT_TRUE(wait_for([&] { return !with_word("running").empty(); })) << read_bytes(log_path);
    EXPECT_EQ(with_word("running")[0].exe, exe.string());

    ASSERT_EQ(run({exe, "--autostart", "off"}), 0);
    EXPECT_FALSE(std::filesystem::exists(entry));
    ASSERT_EQ(run({exe, "--autostart", "off"}), 0);
    EXPECT_EQ(with_word("ok").size(), 3u) << read_bytes(log_path);
}

// The page's check box: ticking writes the entry and starts the copy at
// once; ticking it off and on again starts another, which finds the job
// taken, so one copy runs.
TEST_F(BackgroundProcess, TheCheckBoxSwitchesTheEntryAndStartsOneCopy) {
    ASSERT_EQ(run({BGTOOL, "--box", "on", "off", "on"}), 0);
    auto box_values = [&] {
        std::vector<std::string> v;
        std::istringstream in(read_bytes(log_path));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("box ", 0) == 0) v.push_back(line.substr(4, 1));
        return v;
    };
    EXPECT_EQ(box_values(), (std::vector<std::string>{"0", "1", "0", "1"}));
    EXPECT_TRUE(std::filesystem::exists(env.config() / "autostart" / "Brixmont-BgProbe.desktop"));
    ASSERT_TRUE(wait_for([&] {
        return with_word("running").size() + with_word("busy").size() == 2;
    })) << read_bytes(log_path);
    EXPECT_EQ(with_word("running").size(), 1u);
    EXPECT_EQ(with_word("busy").size(), 1u);
    EXPECT_TRUE(alive(with_word("running")[0].pid));

    // A page opened later shows the box ticked and starts nothing.
    ASSERT_EQ(run({BGTOOL, "--box", "on"}), 0);
    EXPECT_EQ(box_values(), (std::vector<std::string>{"0", "1", "0", "1", "1", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(with_word("running").size() + with_word("busy").size(), 2u);
}

// The toast that says the copy started comes with each tick, not with
// the untick.
TEST_F(BackgroundProcess, TickingTheBoxSaysTheCopyStarted) {
    ASSERT_EQ(run({BGTOOL, "--box", "on", "off", "on"}), 0);
    std::vector<std::string> toasts;
    std::istringstream in(read_bytes(log_path));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("toast ", 0) == 0) toasts.push_back(line.substr(6, line.find('\t') - 6));
    // The toast's label holds the title as X11 gets it: shaped and reordered.
    testing_support::start_tk();
    EXPECT_EQ(toasts, (std::vector<std::string>(2, tk::display(helpers::STARTED_TITLE))));
}

std::string item_name(pid_t pid) {
    return "org.kde.StatusNotifierItem-" + std::to_string(pid) + "-1";
}

std::vector<std::string> labels(const nlohmann::json& layout) {
    std::vector<std::string> v;
    for (const auto& l : layout.value("labels", nlohmann::json::array())) v.push_back(l);
    return v;
}

// The copy's icon as a panel sees it: registered with the watcher, its
// tooltip and menu in Arabic, and each menu item doing what it says.
TEST_F(BackgroundProcess, TheTrayMenuStepsTheRealCopy) {
    testing_support::FakeTray tray;
    ASSERT_TRUE(tray.ready());
    ASSERT_EQ(run({BGTOOL, "--autostart", "on"}), 0);
    pid_t pid = start({BGTOOL, "--background", "BgProbe"});
    ASSERT_TRUE(wait_for([&] { return !with_word("active+tray").empty(); }))
        << read_bytes(log_path);
    const std::string item = item_name(pid);
    ASSERT_EQ(tray.registered(), std::vector<std::string>{item});

    auto props = tray.ask("props", item);
    EXPECT_EQ(props.value("Id", ""), "BgProbe") << props;
    EXPECT_EQ(props.value("Title", ""), "Probe");
    EXPECT_EQ(props.value("Category", ""), "ApplicationStatus");
    EXPECT_EQ(props.value("Status", ""), "Active");
    EXPECT_EQ(props.value("Menu", ""), "/MenuBar");
    // The panel finds the icon by name in the folder it is given.
    const std::filesystem::path icon_dir = props.value("IconThemePath", "");
    EXPECT_TRUE(std::filesystem::exists(icon_dir / (props.value("IconName", "") + ".png")))
        << props;
    const auto tip = props.value("ToolTip", nlohmann::json::array());
    ASSERT_EQ(tip.size(), 4u) << props;
    EXPECT_EQ(tip[2], "Probe");
    EXPECT_EQ(tip[3], std::string(helpers::TRAY_RUNNING));

    auto menu = tray.ask("layout", item);
    EXPECT_EQ(menu.value("version", 0), 3) << menu;
    EXPECT_EQ(labels(menu),
              (std::vector<std::string>{"افتح Probe", "وقّف ساعة", "اقفل التشغيل في الخلفية"}));
    const auto ids = menu.value("ids", std::vector<int>{});
    ASSERT_EQ(ids.size(), 3u);

    // Pause, then resume: the copy's alerts see it, and so do the menu
    // and the tooltip.
    ASSERT_EQ(tray.click(item, ids[1]), 0);
    ASSERT_TRUE(wait_for([&] { return !with_word("paused+tray").empty(); }))
        << read_bytes(log_path);
    auto paused_menu = tray.ask("layout", item);
    EXPECT_EQ(labels(paused_menu)[1], "كمّل");
    EXPECT_GT(paused_menu.value("revision", 0), menu.value("revision", 0));
    EXPECT_EQ(tray.ask("props", item)["ToolTip"][3], std::string(helpers::TRAY_PAUSED));
    ASSERT_EQ(tray.click(item, ids[1]), 0);
    ASSERT_TRUE(wait_for([&] { return with_word("active+tray").size() == 2; }))
        << read_bytes(log_path);
    EXPECT_EQ(labels(tray.ask("layout", item))[1], "وقّف ساعة");

    // "Open" and the icon's own click each start the program with its window.
    ASSERT_EQ(tray.click(item, ids[0]), 0);
    ASSERT_TRUE(wait_for([&] { return with_word("page").size() == 1; }, 20000))
        << read_bytes(log_path);
    EXPECT_NE(with_word("page")[0].pid, pid);
    ASSERT_EQ(tray.activate(item), 0);
    ASSERT_TRUE(wait_for([&] { return with_word("page").size() == 2; }, 20000))
        << read_bytes(log_path);

    // "Quit" ends the copy cleanly and leaves the sign-in entry alone.
    ASSERT_EQ(tray.click(item, ids[2]), 0);
    EXPECT_EQ(exit_status(pid), 0);
    EXPECT_EQ(with_word("ended").size(), 1u);
    EXPECT_TRUE(helpers::is_autostart("BgProbe"));
    EXPECT_FALSE(helpers::background_running("bgprobe"));
}

// Without a panel the copy runs as it always did; a panel that starts
// later (the copy came first at sign-in) still gets the icon.
TEST_F(BackgroundProcess, WithoutATrayTheCopyRunsAndAPanelStartedLaterShowsIt) {
    testing_support::FakeTray tray(false);
    pid_t pid = start({BGTOOL, "--background", "BgProbe"});
    ASSERT_TRUE(wait_for([&] { return !with_word("active").empty(); })) << read_bytes(log_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(with_word("active+tray").empty());
    EXPECT_EQ(exit_status(pid, 0), -1);

    tray.start_watcher();
    ASSERT_TRUE(wait_for([&] { return !with_word("active+tray").empty(); }))
        << read_bytes(log_path);
    EXPECT_EQ(tray.registered(), std::vector<std::string>{item_name(pid)});
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exit_status(pid), 0);
}

// No session bus at all: no icon, and nothing else changes.
TEST_F(BackgroundProcess, WithoutASessionBusTheCopyRunsAsBefore) {
    testing_support::EnvVar no_bus("DBUS_SESSION_BUS_ADDRESS",
                                   "unix:path=" + (env.dir() / "no-bus").string());
    pid_t pid = start({BGTOOL, "--background", "BgProbe"});
    ASSERT_TRUE(wait_for([&] { return !with_word("active").empty(); })) << read_bytes(log_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(exit_status(pid, 0), -1);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exit_status(pid), 0);
}

// The page's line follows a real copy, and its button ends it.
TEST_F(BackgroundProcess, ThePageShowsTheRunningCopyAndStopsIt) {
    testing_support::start_tk();
    auto frame = tk::make(tk::Widget::root(), "ttk::frame");
    frame.pack();
    tk::Widget row = helpers::background_state(frame, "bgprobe");
    auto children = row.children();
    ASSERT_EQ(children.size(), 2u);
    tk::Widget label = children[0], button = children[1];
    auto shows = [&](std::string_view text) { return label.cget("-text") == text; };

    EXPECT_TRUE(testing_support::pump_until([&] { return shows(helpers::STATE_STOPPED); }));
    EXPECT_EQ(button.cget("-state"), "disabled");

    pid_t pid = start({BGTOOL, "--background", "BgProbe"});
    // Its loop runs (an end asked for while it starts ends it as well, but
    // before the loop that logs its end).
    ASSERT_TRUE(wait_for([&] { return !with_word("active").empty(); })) << read_bytes(log_path);
    ASSERT_TRUE(testing_support::pump_until([&] { return shows(helpers::STATE_RUNNING); },
                                            3 * helpers::STATE_CHECK_MS + 5000));
    EXPECT_EQ(button.cget("-state"), "normal");

    button.call({"invoke"});
    int status = -1;
    ASSERT_TRUE(
        testing_support::pump_until([&] { return (status = exit_status(pid, 0)) != -1; }, 10000));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(with_word("ended").size(), 1u);
    EXPECT_TRUE(testing_support::pump_until([&] { return shows(helpers::STATE_STOPPED); }, 5000));
    EXPECT_EQ(button.cget("-state"), "disabled");
}

}  // namespace
