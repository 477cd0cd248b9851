#include "tk/timer.h"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tk/interp.h"
#include "tk/widget.h"

namespace tk {
namespace {

// Scheduling is on the monotonic clock, which no clock setting moves.
// Tcl's own timer list compares against the wall clock, so our timers keep
// a list of their own, looked at by an event source of their own.
using Mono = std::chrono::steady_clock;

struct Entry {
    Mono::time_point due;
    std::optional<Mono::time_point> ran;  // the due time of the call in progress (or last)
    Mono::duration period{0};             // zero for a one-shot timer
    std::optional<Widget> owner;          // the call is dropped once it is gone
    std::function<void()> fn;
    bool running = false;
};

// Every pending timer by id; ids grow, so equal due times run in the order
// the timers were made.
std::map<TimerId, std::shared_ptr<Entry>>& entries() {
    static std::map<TimerId, std::shared_ptr<Entry>> e;
    return e;
}
TimerId g_next = 0;
bool g_queued = false;  // our event waits in Tcl's queue

// Wakes the UI thread when a due time has passed and it still waits. On
// X11 Tcl waits on a condition whose time-out is a wall-clock instant,
// computed before the wait: a clock set back during the wait would hold
// it (and every timer) for as long as the clock went back. A thread of
// its own, sleeping on the monotonic clock, alerts the notifier a little
// after each due time; when the UI thread kept its time it has already
// moved the alarm on and the alert is never sent. Tcl_ThreadAlert is
// Tcl's one call made for other threads; nothing else here leaves the UI
// thread.
class Waker {
  public:
    explicit Waker(Tcl_ThreadId ui) : ui_(ui) {
        std::thread([this] { run(); }).detach();
    }
    void arm(Mono::time_point at) {
        std::lock_guard lock(m_);
        if (at == at_) return;
        at_ = at;
        cv_.notify_one();
    }

  private:
    static constexpr auto SLACK = std::chrono::milliseconds(25);
    void run() {
        std::unique_lock lock(m_);
        for (;;) {
            if (at_ == Mono::time_point::max()) {
                cv_.wait(lock);
                continue;
            }
            const auto at = at_;
            if (cv_.wait_until(lock, at + SLACK) == std::cv_status::timeout && at_ == at) {
                at_ = Mono::time_point::max();
                Tcl_ThreadAlert(ui_);
            }
        }
    }
    const Tcl_ThreadId ui_;
    std::mutex m_;
    std::condition_variable cv_;
    Mono::time_point at_ = Mono::time_point::max();
};

// Lives for the whole process: its thread may still sleep while the
// program ends.
Waker* g_waker = nullptr;

std::optional<Mono::time_point> earliest() {
    std::optional<Mono::time_point> first;
    for (const auto& [id, e] : entries())
        if (!e->running && (!first || e->due < *first)) first = e->due;
    return first;
}

void run_entry(TimerId id) {
    auto it = entries().find(id);
    if (it == entries().end()) return;  // cancelled by an earlier call
    std::shared_ptr<Entry> e = it->second;
    const auto now = Mono::now();
    if (e->running || e->due > now) return;
    if (e->owner && !e->owner->exists()) {
        entries().erase(it);
        return;
    }
    if (e->period == Mono::duration::zero()) {
        entries().erase(it);
    } else {
        e->ran = e->due;
        e->due += e->period;
        // Late by a period or more: one call now, the rhythm picked up
        // from here, no burst of the missed ones.
        if (e->due <= now) e->due = now + e->period;
    }
    e->running = true;
    try {
        e->fn();
    } catch (const std::exception& ex) {
        report_callback_error(ex.what());
    } catch (...) {
        report_callback_error("unknown error");
    }
    e->running = false;
}

int service(Tcl_Event*, int flags) {
    if (!(flags & TCL_TIMER_EVENTS)) return 0;
    g_queued = false;
    // Only what is due now: a timer made or moved by these calls waits for
    // the next turn, so one that keeps asking for 0 ms cannot hold the loop.
    const auto now = Mono::now();
    std::vector<std::pair<Mono::time_point, TimerId>> due;
    for (const auto& [id, e] : entries())
        if (!e->running && e->due <= now) due.emplace_back(e->due, id);
    std::sort(due.begin(), due.end());
    for (const auto& [at, id] : due) run_entry(id);
    return 1;
}

void setup(ClientData, int flags) {
    if (!(flags & TCL_TIMER_EVENTS)) return;
    const auto first = earliest();
    g_waker->arm(first ? *first : Mono::time_point::max());
    if (!first) return;
    auto wait = std::chrono::ceil<std::chrono::microseconds>(*first - Mono::now());
    if (wait.count() < 0) wait = std::chrono::microseconds(0);
    Tcl_Time t;
    t.sec = static_cast<long>(wait.count() / 1000000);
    t.usec = static_cast<long>(wait.count() % 1000000);
    Tcl_SetMaxBlockTime(&t);
}

void check(ClientData, int flags) {
    if (!(flags & TCL_TIMER_EVENTS) || g_queued) return;
    const auto first = earliest();
    if (!first || *first > Mono::now()) return;
    auto* ev = static_cast<Tcl_Event*>(ckalloc(sizeof(Tcl_Event)));
    ev->proc = service;
    Tcl_QueueEvent(ev, TCL_QUEUE_TAIL);
    g_queued = true;
}

TimerId add(int first_ms, int period_ms, std::optional<Widget> owner, std::function<void()> fn) {
    interp();  // UI thread only
    if (!g_waker) {
        g_waker = new Waker(Tcl_GetCurrentThread());
        Tcl_CreateEventSource(setup, check, nullptr);
    }
    auto e = std::make_shared<Entry>();
    e->due = Mono::now() + std::chrono::milliseconds(std::max(first_ms, 0));
    e->period = std::chrono::milliseconds(std::max(period_ms, 0));
    e->owner = std::move(owner);
    e->fn = std::move(fn);
    TimerId id = ++g_next;
    entries().emplace(id, std::move(e));
    return id;
}

// A wait for a top-level window's first map, on Tk's own structure events
// of that window (a binding would stay behind after it fired).
struct ShownWait {
    Tk_Window top;
    Widget w;
    int ms;
    std::function<void()> fn;
};

void on_top_structure(ClientData data, XEvent* ev) {
    if (ev->type != MapNotify && ev->type != DestroyNotify) return;
    std::unique_ptr<ShownWait> wait(static_cast<ShownWait*>(data));
    Tk_DeleteEventHandler(wait->top, StructureNotifyMask, on_top_structure, data);
    if (ev->type == MapNotify) after(wait->w, wait->ms, std::move(wait->fn));
}

// ---- posting from any thread ----

std::mutex g_post_mutex;
std::optional<Tcl_ThreadId> g_post_thread;
std::vector<std::function<void()>> g_early_posts;

struct PostEvent {
    Tcl_Event header;  // first: Tcl sees a Tcl_Event*
    std::function<void()>* fn;
};

int run_posted(Tcl_Event* ev, int) {
    std::unique_ptr<std::function<void()>> fn(reinterpret_cast<PostEvent*>(ev)->fn);
    try {
        (*fn)();
    } catch (const std::exception& e) {
        report_callback_error(e.what());
    } catch (...) {
        report_callback_error("unknown error");
    }
    return 1;
}

void queue(Tcl_ThreadId thread, std::function<void()> fn) {
    auto* ev = static_cast<PostEvent*>(static_cast<void*>(Tcl_Alloc(sizeof(PostEvent))));
    ev->header.proc = run_posted;
    ev->header.nextPtr = nullptr;
    ev->fn = new std::function<void()>(std::move(fn));
    Tcl_ThreadQueueEvent(thread, &ev->header, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(thread);
}

}  // namespace

void post(std::function<void()> fn) {
    std::lock_guard lock(g_post_mutex);
    if (!g_post_thread) {
        g_early_posts.push_back(std::move(fn));
        return;
    }
    queue(*g_post_thread, std::move(fn));
}

void detail::ui_thread_ready() {
    std::lock_guard lock(g_post_mutex);
    g_post_thread = Tcl_GetCurrentThread();
    for (auto& fn : g_early_posts) queue(*g_post_thread, std::move(fn));
    g_early_posts.clear();
}

TimerId after(int ms, std::function<void()> fn) { return add(ms, 0, std::nullopt, std::move(fn)); }

TimerId after(const Widget& w, int ms, std::function<void()> fn) {
    return add(ms, 0, w, std::move(fn));
}

void after_shown(const Widget& w, int ms, std::function<void()> fn) {
    Tcl_Interp* in = interp();
    const std::string top = call({"winfo", "toplevel", w.path()});
    Tk_Window top_win = Tk_NameToWindow(in, top.c_str(), Tk_MainWindow(in));
    if (!top_win) {
        Tcl_ResetResult(in);
        return;
    }
    if (Tk_IsMapped(top_win)) {
        after(w, ms, std::move(fn));
        return;
    }
    Tk_CreateEventHandler(top_win, StructureNotifyMask, on_top_structure,
                          new ShownWait{top_win, w, ms, std::move(fn)});
}

void after_cancel(TimerId id) { entries().erase(id); }

Timer& Timer::operator=(Timer&& o) noexcept {
    if (this != &o) {
        cancel();
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void Timer::cancel() {
    if (id_) after_cancel(id_);
    id_ = 0;
}

Repeat::Repeat(const Widget& w, int period_ms, std::function<void()> fn, int first_ms)
    : id_(add(first_ms < 0 ? period_ms : first_ms, std::max(period_ms, 1), w, std::move(fn))) {}

Repeat& Repeat::operator=(Repeat&& o) noexcept {
    if (this != &o) {
        stop();
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void Repeat::set_period(int ms) {
    auto it = entries().find(id_);
    if (it == entries().end()) return;
    Entry& e = *it->second;
    e.period = std::chrono::milliseconds(std::max(ms, 1));
    if (e.ran) e.due = *e.ran + e.period;  // before the first call its time stays
}

void Repeat::stop() {
    if (id_) after_cancel(id_);
    id_ = 0;
}

bool Repeat::active() const { return id_ && entries().count(id_); }

}  // namespace tk
