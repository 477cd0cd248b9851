// Tk timers for C++ callbacks (the `after` of Tcl, without a script).
//
// Every timer here runs on the monotonic clock, not on the wall clock that
// Tcl's own `after` follows: setting the clock back an hour would
// otherwise hold every timer for an hour, and setting it forward would
// fire them all at once. The wall clock is only for times shown and
// compared.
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

// Calls `fn` on the UI thread every `period_ms` milliseconds for as long as
// this handle lives and `w` exists; the first call comes `first_ms` after
// it is made (0: at the event loop's next turn; the period when not given).
// The rhythm is kept from one due time to the next, so a slow call does not
// make the calls drift; a run that comes late (the program was stopped, the
// thread was busy) is made once, never caught up with a burst. An
// exception from `fn` goes to report_callback_error and the calls go on.
class Repeat {
  public:
    Repeat() = default;
    Repeat(const Widget& w, int period_ms, std::function<void()> fn, int first_ms = -1);
    Repeat(const Repeat&) = delete;
    Repeat& operator=(const Repeat&) = delete;
    Repeat(Repeat&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    Repeat& operator=(Repeat&& o) noexcept;
    ~Repeat() { stop(); }

    // From the next call on, every `ms`, counted from the due time of the
    // call in progress (or of the last one). May be called from `fn`.
    void set_period(int ms);
    // No more calls. May be called from `fn`.
    void stop();
    // True while calls are still to come.
    bool active() const;

  private:
    TimerId id_ = 0;
};

}  // namespace tk
