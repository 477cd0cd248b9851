// Tk timers for C++ callbacks (the `after` of Tcl, without a script).
#pragma once

#include <functional>

namespace tk {

class Widget;

using TimerId = unsigned long long;

// Calls `fn` once on the UI thread after `ms` milliseconds.
TimerId after(int ms, std::function<void()> fn);
// The same, but `fn` is dropped when `w` no longer exists by then: the
// check every periodic page timer needs before it reschedules itself.
TimerId after(const Widget& w, int ms, std::function<void()> fn);
// Calls `fn` once `ms` milliseconds after the top-level window holding `w`
// is first shown (after `ms` when it already is): for work that the
// window's first frame does not need and that would only slow it down.
// Dropped when `w` or its window goes first.
void after_shown(const Widget& w, int ms, std::function<void()> fn);
// Cancelling a timer that already fired or was cancelled does nothing.
void after_cancel(TimerId id);

// Calls `fn` once on the UI thread at the event loop's next turn. The one
// call of this layer that any thread may make (a signal watcher, say);
// before the interpreter exists, `fn` waits for it.
void post(std::function<void()> fn);
namespace detail {
// The interpreter now exists on this thread: what was posted before runs.
void ui_thread_ready();
}  // namespace detail

// A timer that is cancelled when this handle goes.
class Timer {
  public:
    Timer() = default;
    explicit Timer(TimerId id) : id_(id) {}
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    Timer(Timer&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    Timer& operator=(Timer&& o) noexcept;
    ~Timer() { cancel(); }
    void cancel();
    TimerId id() const { return id_; }

  private:
    TimerId id_ = 0;
};

}  // namespace tk
