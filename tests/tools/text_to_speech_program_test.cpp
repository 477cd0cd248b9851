// The real program: closed while it reads aloud, it stops speaking and
// ends at once; killed while it saves, it never damages the file it was
// replacing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/process.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_env.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/tied_spawn.h"
#include "tests/support/tk_env.h"
#include "text/bidi.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/text_to_speech_page.h"
#include "tools/tools_daily2/text_to_speech_save.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

using namespace std::chrono_literals;
using testing_support::names_in;
using testing_support::pump_until;
using testing_support::SinkRecorder;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Sent into the program's interpreter: presses the read button the way a
// click does, and answers with the main window's frame for closing it.
// The read button is the window's one Accent.TButton (its text reaches Tk
// in display form, so the text cannot find it).
const char* const PRESS_READ = R"tcl(
proc qrn_find {w} {
    set found {}
    foreach c [winfo children $w] {
        if {[winfo class $c] eq "TButton" && [$c cget -style] eq "Accent.TButton"} { lappend found $c }
        lappend found {*}[qrn_find $c]
    }
    return $found
}
set buttons [qrn_find .]
if {[llength $buttons] != 1} { error "read button not found: $buttons" }
if {[[lindex $buttons 0] instate disabled]} { error "the voices are not in yet" }
[lindex $buttons 0] invoke
wm frame .
)tcl";

// What a window manager sends when the user closes a window.
void close_window(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &ev);
    XFlush(d);
    XCloseDisplay(d);
}

TEST(TextToSpeechProgram, ClosingTheWindowMidReadingStopsSpeechAndExitsAtOnce) {
    testing_support::ScratchEnv env;  // the program's remembered choices
    SinkRecorder rec;                 // the program inherits the recorded sink
    testing_support::start_tk();
    const std::string me = tk::call({"tk", "appname"});

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        if (!testing_support::tie_to_parent(parent, SIGKILL)) _exit(127);
        execl(QRN_BUILD_DIR "/TextToSpeech", "TextToSpeech", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};

    std::string frame;
    ASSERT_TRUE(pump_until(
        [&] {
            for (const auto& app : tk::Cmd{"winfo", "interps"}.run().list()) {
                if (app == me) continue;
                try {
                    // Other tests' interpreters share the display.
                    if (tk::call({"send", app, "pid"}) != std::to_string(pid)) continue;
                    frame = tk::call({"send", app, PRESS_READ});
                    return true;
                } catch (const tk::Error&) {
                    // Gone meanwhile, or the page is not built yet.
                }
            }
            return false;
        },
        15000));
    ASSERT_TRUE(pump_until([&] { return rec.first_loud().has_value(); }, 5000));
    std::this_thread::sleep_for(500ms);

    auto closed_at = Clock::now();
    close_window(std::stoul(frame, nullptr, 0));
    int status = 0;
    pid_t done = 0;
    while (done == 0 && Clock::now() - closed_at < 5s) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(10ms);
    }
    auto took = Clock::now() - closed_at;
    ASSERT_EQ(done, pid) << "the program still runs 5 s after its window was closed";
    reaper.pid = 0;
    EXPECT_LT(took, 2s);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_LT(rec.loud_seconds(closed_at + 300ms), 0.05);
}

// Sent into the program's interpreter once the page is up: `qrn_save path
// text` pastes the text into the page and presses save, with the save
// dialog answering `path`.
const char* const SAVE_PROC = R"tcl(
proc qrn_all {w} {
    set found [list $w]
    foreach c [winfo children $w] { lappend found {*}[qrn_all $c] }
    return $found
}
proc qrn_save {path text} {
    proc ::tk_getSaveFile args [list return $path]
    foreach w [qrn_all .] {
        if {[winfo class $w] eq "Text"} {
            # Pasted over the whole box as a user would (the box keeps its
            # own copy of the text, and the text of the last run comes back).
            clipboard clear
            clipboard append -- $text
            event generate $w <<SelectAll>>
            event generate $w <<Paste>>
        }
    }
    # The save button, by the formats it names (the widget holds the
    # Arabic as drawn, not as written): the row beside it holds other
    # buttons and boxes too.
    foreach w [qrn_all .] {
        if {[winfo class $w] eq "TButton" && [string match "*MP3/WAV*" [$w cget -text]]} {
            if {[$w instate disabled]} { error "the voices are not in yet" }
            $w invoke
            return ok
        }
    }
    error "save button not found"
}
)tcl";

// A saved file that is whole: a WAV whose header tells its true size, or
// an MP3 that FFmpeg reads to the end.
bool complete(const std::filesystem::path& p) {
    std::string b = testing_support::read_file(p);
    if (p.extension() == ".wav") {
        if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0) return false;
        uint32_t data = 0;
        for (int i = 3; i >= 0; --i) data = data << 8 | uint8_t(b[40 + size_t(i)]);
        return b.size() == 44 + size_t(data);
    }
    auto out = platform::run({"ffmpeg", "-v", "error", "-i", p.string(), "-f", "null", "-"}, 120);
    return out.status == 0 && out.err.empty();
}

// Once the program `pid` (beside this test's interpreter `me`) is up,
// saves `text` to `target` through its own save button; false when it
// never came up.
bool start_save(const std::string& me, pid_t pid, const fs::path& target, const std::string& text) {
    return pump_until(
        [&] {
            for (const auto& app : tk::Cmd{"winfo", "interps"}.run().list()) {
                if (app == me) continue;
                try {
                    if (tk::call({"send", app, "pid"}) != std::to_string(pid)) continue;
                    tk::call({"send", app, SAVE_PROC});
                    tk::call(
                        {"send", app, tk::list_obj({"qrn_save", target.string(), text}).str()});
                    return true;
                } catch (const tk::Error&) {
                    // Not up yet.
                }
            }
            return false;
        },
        15000);
}

TEST(TextToSpeechProgram, KilledDuringASaveTheOldFileStaysWhole) {
    testing_support::ScratchEnv env;
    testing_support::start_tk();
    const std::string me = tk::call({"tk", "appname"});
    testing_support::ScratchDir dir;
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "الجو النهارده حلو قوي، والشمس طالعة، والناس كلها في الشارع. ";
    // Kills land in the speech step, and for an MP3 also in FFmpeg's; on a
    // fast machine the last ones may come after the save completed.
    const int delays_ms[] = {150, 700, 1500, 3000};
    // For an MP3, kills also land at these times after FFmpeg started.
    const int ffmpeg_delays_ms[] = {0, 500, 1500};
    auto ffmpeg_runs = [&] {
        return !platform::run({"pgrep", "-f", "ffmpeg.*" + dir.path().string()}, 30).out.empty();
    };
    for (const char* name : {"old.wav", "old.mp3"}) {
        auto target = dir / name;
        std::string old = "the user's old file, ";
        for (int i = 0; i < 12; ++i) old += old;
        testing_support::write_file(target, old);
        int interrupted = 0;
        std::vector<std::pair<int, bool>> kills;  // delay, counted from FFmpeg's start
        for (int d : delays_ms) kills.push_back({d, false});
        if (std::string(name).ends_with(".mp3"))
            for (int d : ffmpeg_delays_ms) kills.push_back({d, true});
        for (auto [delay, after_ffmpeg] : kills) {
            SCOPED_TRACE(std::string(name) + " killed after " + std::to_string(delay) + " ms" +
                         (after_ffmpeg ? " of FFmpeg" : ""));
            const pid_t parent = getpid();
            pid_t pid = fork();
            if (pid == 0) {
                if (!testing_support::tie_to_parent(parent, SIGKILL)) _exit(127);
                execl(QRN_BUILD_DIR "/TextToSpeech", "TextToSpeech", static_cast<char*>(nullptr));
                _exit(127);
            }
            ASSERT_GT(pid, 0);
            bool saving = start_save(me, pid, target, text);
            if (after_ffmpeg) {
                EXPECT_TRUE(pump_until(ffmpeg_runs, 60000));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            ASSERT_TRUE(saving);
            // The old file whole, or else the whole new one.
            if (testing_support::read_file(target) == old)
                ++interrupted;
            else
                EXPECT_TRUE(complete(target)) << "neither the old file nor a complete new one";
            // FFmpeg does not run on without the program.
            EXPECT_TRUE(pump_until([&] { return !ffmpeg_runs(); }, 3000));
        }
        EXPECT_GE(interrupted, 2) << name;
    }
    // The next save replaces the file and clears what the killed ones left.
    tk::Widget frame = tk::make(tk::Widget::root(), "ttk::frame");
    tools_daily2::TextToSpeech tool;
    tool.build(frame);
    auto page = tool.page();
    ASSERT_TRUE(pump_until([&] { return page->voices_ready; }, 15000));
    // Not the long text the killed runs left remembered: a short save.
    page->text_box->set_text("كلام قصير للحفظ");
    for (const char* name : {"old.wav", "old.mp3"}) {
        tools_daily2::set_save_dialog([&] { return (dir / name).string(); });
        page->save();
        ASSERT_TRUE(pump_until([&] { return !page->saving; }, 60000));
        EXPECT_EQ(page->status.cget("-text"), "✔ اتحفظ: " + bidi::ltr((dir / name).string()));
    }
    tools_daily2::set_save_dialog({});
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"old.mp3", "old.wav"}));
}

// What a desktop session, a terminal and `kill` send, during the MP3 step
// of a save: the program ends as closing its window does, FFmpeg with it,
// and the file the save was to replace stays as it was. The conversion is
// held up by a stand-in that waits before it runs the real FFmpeg, so the
// signal always lands in it.
TEST(TextToSpeechProgram, PoliteSignalsDuringAnMp3SaveLeaveNoFfmpegAndNoPart) {
    testing_support::ScratchEnv env;
    testing_support::start_tk();
    const std::string me = tk::call({"tk", "appname"});
    testing_support::ScratchDir dir;
    fs::create_directories(dir / "bin");
    auto slow = testing_support::write_script(
        dir / "bin" / "ffmpeg",
        "case \"$*\" in *-progress*) sleep 60;; esac\nexec ffmpeg \"$@\"\n");
    testing_support::EnvVar named("QRN_FFMPEG", slow.string());
    std::string text;
    for (int i = 0; i < 20; ++i) text += "الجو النهارده حلو قوي، والشمس طالعة. ";
    const auto target = dir / "كلام.mp3";
    const std::string old = "the user's earlier recording";
    testing_support::write_file(target, old);
    auto ffmpeg_runs = [&] {
        return !platform::run({"pgrep", "-f", "ffmpeg.*" + dir.path().string()}, 30).out.empty();
    };
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const pid_t parent = getpid();
        pid_t pid = fork();
        if (pid == 0) {
            if (!testing_support::tie_to_parent(parent, SIGKILL)) _exit(127);
            execl(QRN_BUILD_DIR "/TextToSpeech", "TextToSpeech", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        bool saving = start_save(me, pid, target, text);
        bool converting = saving && pump_until(ffmpeg_runs, 60000);
        kill(pid, converting ? sig : SIGKILL);
        int status = 0;
        bool ended = pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(saving);
        ASSERT_TRUE(converting);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(ffmpeg_runs());
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"bin", "كلام.mp3"}));
        EXPECT_EQ(testing_support::read_file(target), old);
    }
}

// Sent into the program's interpreter: `qrn_choose text` selects the
// box's text and pastes `text` over it as a user would, picks the last
// voice and puts the slider at 5; `qrn_chosen` answers with the voice
// shown, the slider and the box's lines as shown.
const char* const CHOOSE_PROC = R"tcl(
proc qrn_all {w} {
    set found [list $w]
    foreach c [winfo children $w] { lappend found {*}[qrn_all $c] }
    return $found
}
proc qrn_of {class} {
    foreach w [qrn_all .] { if {[winfo class $w] eq $class} { return $w } }
    error "no $class"
}
proc qrn_choose {text} {
    set box [qrn_of Text]
    set voices [qrn_of TCombobox]
    if {[llength [$voices cget -values]] < 2} { error "the voices are not in yet" }
    focus -force $box
    clipboard clear
    clipboard append -- $text
    event generate $box <<SelectAll>>
    event generate $box <<Paste>>
    $voices current [expr {[llength [$voices cget -values]] - 1}]
    event generate $voices <<ComboboxSelected>>
    [qrn_of TScale] set 5
    return [$voices get]
}
proc qrn_chosen {} {
    if {[llength [[qrn_of TCombobox] cget -values]] < 2} { error "the voices are not in yet" }
    list [[qrn_of TCombobox] get] [[qrn_of TScale] get] [[qrn_of Text] get 1.0 end-1c]
}
)tcl";

struct Program {
    pid_t pid = 0;
    std::string app;  // its interpreter's name, once found

    Program() {
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            if (!testing_support::tie_to_parent(parent, SIGKILL)) _exit(127);
            execl(QRN_BUILD_DIR "/TextToSpeech", "TextToSpeech", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Sends `script` until it succeeds (the page may not be up yet).
    bool send(const std::string& me, const std::string& script, std::string& answer) {
        return pump_until(
            [&] {
                for (const auto& a : tk::Cmd{"winfo", "interps"}.run().list()) {
                    if (a == me) continue;
                    try {
                        if (tk::call({"send", a, "pid"}) != std::to_string(pid)) continue;
                        tk::call({"send", a, CHOOSE_PROC});
                        answer = tk::call({"send", a, script});
                        app = a;
                        return true;
                    } catch (const tk::Error&) {
                        // Not up yet.
                    }
                }
                return false;
            },
            20000);
    }
    // Closes the window as a window manager does; true once it ended well.
    bool close() {
        std::string frame = tk::call({"send", app, "wm frame ."});
        close_window(std::stoul(frame, nullptr, 0));
        int status = 0;
        bool ended = pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
        if (ended) pid = 0;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST(TextToSpeechProgram, ChoicesComeBackAfterARestart) {
    testing_support::ScratchEnv env;
    testing_support::start_tk();
    const std::string me = tk::call({"tk", "appname"});
    const std::string text = "Remembered text, line one";
    std::string voice;
    {
        Program first;
        ASSERT_GT(first.pid, 0);
        ASSERT_TRUE(first.send(me, tk::list_obj({"qrn_choose", text}).str(), voice));
        ASSERT_FALSE(voice.empty());
        // Closed soon after the change: what was chosen is kept all the same.
        std::this_thread::sleep_for(1500ms);
        ASSERT_TRUE(first.close());
    }
    const auto file = env.data_dir() / "text_to_speech.json";
    ASSERT_TRUE(fs::exists(file));
    const std::string kept = testing_support::read_bytes(file);
    EXPECT_NE(kept.find("\"speed\": 5"), std::string::npos) << kept;
    EXPECT_NE(kept.find(text), std::string::npos) << kept;

    Program second;
    ASSERT_GT(second.pid, 0);
    std::string chosen;
    ASSERT_TRUE(second.send(me, "qrn_chosen", chosen));
    auto got = tk::obj(std::string_view(chosen)).list();
    ASSERT_EQ(got.size(), 3u) << chosen;
    EXPECT_EQ(got[0], voice);
    EXPECT_EQ(std::stod(got[1]), 5.0);
    EXPECT_EQ(got[2], text);
    ASSERT_TRUE(second.close());
    // Nothing changed: the file is as the first run left it.
    EXPECT_EQ(testing_support::read_bytes(file), kept);
}

}  // namespace
