#include "tk/timer.h"

#include <tcl.h>
#include <tk.h>

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tk/interp.h"
#include "tk/widget.h"

namespace tk {
namespace {

struct Pending {
    Tcl_TimerToken token;
    std::function<void()> fn;
};

std::unordered_map<TimerId, Pending>& pending_timers() {
    static std::unordered_map<TimerId, Pending> p;
    return p;
}
TimerId g_next = 0;

void fire(ClientData data) {
    auto id = static_cast<TimerId>(reinterpret_cast<uintptr_t>(data));
    auto it = pending_timers().find(id);
    if (it == pending_timers().end()) return;
    auto fn = std::move(it->second.fn);
    pending_timers().erase(it);
    try {
        fn();
    } catch (const std::exception& e) {
        report_callback_error(e.what());
    } catch (...) {
        report_callback_error("unknown error");
    }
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

TimerId after(int ms, std::function<void()> fn) {
    interp();  // UI thread only
    TimerId id = ++g_next;
    auto token = Tcl_CreateTimerHandler(ms, fire, reinterpret_cast<ClientData>(uintptr_t(id)));
    pending_timers().emplace(id, Pending{token, std::move(fn)});
    return id;
}

TimerId after(const Widget& w, int ms, std::function<void()> fn) {
    return after(ms, [w, fn = std::move(fn)] {
        if (w.exists()) fn();
    });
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

void after_cancel(TimerId id) {
    auto it = pending_timers().find(id);
    if (it == pending_timers().end()) return;
    Tcl_DeleteTimerHandler(it->second.token);
    pending_timers().erase(it);
}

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

}  // namespace tk
