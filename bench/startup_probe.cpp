// Start-up time and memory of a windowed program, seen from outside.
//
//   startup_probe RUNS NAME PROGRAM [ARGS...]
//
// Each run starts PROGRAM and measures, from just before the process is
// spawned, when the last window inside its main window (the top-level
// window titled NAME, or of window class NAME) was mapped by the X server: Tk makes and maps a
// widget's X window when the widget first shows, so that is the moment the
// window stands with its whole page. The run counts as settled when nothing
// more was mapped for 1.5 s (not counted). It then reads the process's peak
// resident memory (VmHWM), asks the window to close the way a window
// manager does (WM_DELETE_WINDOW) and waits for the process to end.
// Prints one line per run and the medians, as "key value" pairs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/host/x11_probe.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string title_of(Display* d, Window w) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        out.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return out;
}

// The class half of WM_CLASS (the tool programs' class is their product
// name, which keeps a caller free of the translated titles).
std::string class_of(Display* d, Window w) {
    XClassHint hint{};
    std::string out;
    if (XGetClassHint(d, w, &hint)) {
        if (hint.res_class) out = hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return out;
}

long vm_hwm_kb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Waits for the next X event up to `until`; false on time-out.
bool next_event(Display* d, XEvent& ev, Clock::time_point until) {
    while (!XPending(d)) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        timeval tv{static_cast<time_t>(left.count() / 1000000),
                   static_cast<suseconds_t>(left.count() % 1000000)};
        select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
    }
    XNextEvent(d, &ev);
    return true;
}

struct Run {
    double first_map_ms = -1;  // the main window itself appeared
    double page_ms = -1;       // the last widget inside it was mapped
    long hwm_kb = -1;
    int exit_status = -1;
};

// Watches `w` and everything already inside it for windows being made and
// mapped (Tk makes a widget's X window when the widget is first mapped).
// True when some of them were mapped before we watched them: the probe
// then counts the moment it saw them, a little late.
bool watch_tree(Display* d, Window w) {
    XSelectInput(d, w, SubstructureNotifyMask);
    bool mapped = false;
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, kids[i], &a) && a.map_state != IsUnmapped) mapped = true;
            mapped = watch_tree(d, kids[i]) || mapped;
        }
        if (kids) XFree(kids);
    }
    return mapped;
}

Run one_run(Display* d, const std::string& title, std::vector<char*> argv) {
    using std::chrono::milliseconds;
    Run r;
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, True);
    const auto t0 = Clock::now();
    auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return r;

    // Top-level windows of the program (menus and other override-redirect
    // windows left out) and when anything inside them was last mapped.
    std::vector<Window> tops;
    std::optional<Window> main_win;
    auto quiet_since = Clock::now();
    const auto give_up = t0 + std::chrono::seconds(60);
    // The page is complete once the titled window exists and nothing more
    // was mapped for 1.5 s; those 1.5 s are not counted.
    while (Clock::now() < give_up) {
        auto until = main_win ? quiet_since + milliseconds(1500) : give_up;
        XEvent ev;
        if (!next_event(d, ev, until)) {
            if (main_win) break;
            continue;
        }
        if (ev.type == CreateNotify && !ev.xcreatewindow.override_redirect) {
            if (ev.xcreatewindow.parent == root) tops.push_back(ev.xcreatewindow.window);
            if (watch_tree(d, ev.xcreatewindow.window)) {
                r.page_ms = ms();
                quiet_since = Clock::now();
            }
        } else if (ev.type == MapNotify && !ev.xmap.override_redirect) {
            if (ev.xmap.event == root) {
                if (r.first_map_ms < 0) r.first_map_ms = ms();
            }
            r.page_ms = ms();
            quiet_since = Clock::now();
        }
        if (!main_win)
            for (Window w : tops)
                if (title_of(d, w) == title || class_of(d, w) == title) main_win = w;
    }
    XSelectInput(d, root, NoEventMask);
    if (main_win && r.first_map_ms >= 0) {
        r.hwm_kb = vm_hwm_kb(pid);
        x11_probe::send_close(*main_win);
    } else {
        r.page_ms = -1;
        kill(pid, SIGKILL);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    r.exit_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS NAME PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string title = argv[2];
    std::vector<char*> prog(argv + 3, argv + argc);
    prog.push_back(nullptr);
    // The server resets when its last client leaves (the previous run), and
    // refuses connections for that moment.
    Display* d = XOpenDisplay(nullptr);
    for (int i = 0; !d && i < 50; ++i) {
        usleep(100000);
        d = XOpenDisplay(nullptr);
    }
    if (!d) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    std::vector<double> times;
    std::vector<long> hwm;
    for (int i = 0; i < runs; ++i) {
        Run r = one_run(d, title, prog);
        std::printf("run %d first_map_ms %.1f page_ms %.1f vm_hwm_kb %ld exit %d\n", i + 1,
                    r.first_map_ms, r.page_ms, r.hwm_kb, r.exit_status);
        if (r.page_ms < 0) return 1;
        times.push_back(r.page_ms);
        hwm.push_back(r.hwm_kb);
    }
    std::sort(times.begin(), times.end());
    std::sort(hwm.begin(), hwm.end());
    std::printf("median_page_ms %.1f median_vm_hwm_kb %ld max_vm_hwm_kb %ld\n",
                times[times.size() / 2], hwm[hwm.size() / 2], hwm.back());
    XCloseDisplay(d);
    return 0;
}
