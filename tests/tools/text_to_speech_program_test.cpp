// The real program, closed while it reads aloud, stops speaking and ends
// at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sink_recorder.h"
#include "tests/support/tk_env.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

using namespace std::chrono_literals;
using testing_support::pump_until;
using testing_support::SinkRecorder;
using Clock = std::chrono::steady_clock;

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
    SinkRecorder rec;  // the program inherits the recorded sink
    testing_support::start_tk();
    const std::string me = tk::call({"tk", "appname"});

    pid_t pid = fork();
    if (pid == 0) {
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

}  // namespace
