#include "tk/timer.h"

#include <tcl.h>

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
