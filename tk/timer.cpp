#include "tk/timer.h"

#include <tcl.h>
#include <tk.h>

#include <memory>
#include <unordered_map>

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

}  // namespace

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
