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
// Cancelling a timer that already fired or was cancelled does nothing.
void after_cancel(TimerId id);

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
