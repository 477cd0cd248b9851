/*
 * Starts detached threads and lets the UI thread learn of their end by timer looks instead of a
 * call from the worker. A look that sees the finished flag delivers the outcome and ends the
 * chain. Cancelling goes the other way, through a flag and a hook set under one mutex. Separately,
 * a process-wide count of holds lets a caller wait a limited time for cleanup.
 */
#include "blocks/helpers/run_bg.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "tk/timer.h"

namespace helpers {

void BgControl::cancel() {
    std::function<void()> hook;
    {
        std::lock_guard lock(m_);
        cancelled_.store(true, std::memory_order_release);
        // The copy is called after the lock is released, so a hook that reaches back into this
        // object does not deadlock on m_.
        hook = hook_;
    }
    if (hook) hook();
}

BgControl::Hook BgControl::on_cancel(std::function<void()> hook) {
    bool now;
    {
        std::lock_guard lock(m_);
        hook_ = hook;
        // Both steps share one lock, so a first cancel() either finds the hook or is seen here,
        // never neither and never both.
        now = cancelled_.load(std::memory_order_acquire);
    }
    // A cancel that came before the hook was set still stops the call.
    if (now && hook) hook();
    return Hook(this);
}

BgControl::Hook::~Hook() {
    if (!c_) return;
    std::lock_guard lock(c_->m_);
    c_->hook_ = nullptr;
}

namespace {

std::mutex g_hold_mutex;
std::condition_variable g_hold_cv;
int g_holds = 0;

}  // namespace

ExitHold::ExitHold() {
    std::lock_guard lock(g_hold_mutex);
    ++g_holds;
}

ExitHold::~ExitHold() {
    std::lock_guard lock(g_hold_mutex);
    if (--g_holds == 0) g_hold_cv.notify_all();
}

bool wait_exit_holds(std::chrono::milliseconds limit) {
    std::unique_lock lock(g_hold_mutex);
    return g_hold_cv.wait_for(lock, limit, [] { return g_holds == 0; });
}

void run_detached(std::function<void()> body) { std::thread(std::move(body)).detach(); }

namespace detail {

namespace {

void look(const tk::Widget& widget, const Polling& timing, int looked, int wait_ms,
          std::shared_ptr<const std::atomic<bool>> finished, std::function<void()> deliver,
          std::function<void()> tick) {
    // tk::after(widget, ...) drops the look when the widget is gone.
    tk::after(widget, wait_ms,
              [widget, timing, looked, finished = std::move(finished), deliver = std::move(deliver),
               tick = std::move(tick)]() mutable {
                  if (tick) tick();
                  if (finished->load(std::memory_order_acquire)) {
                      deliver();
                      return;
                  }
                  // With looks = 3, looked runs 0, 1, 2, and the third look ends the chain because
                  // 2 + 1 >= 3.
                  if (timing.looks > 0 && looked + 1 >= timing.looks) return;
                  look(widget, timing, looked + 1, timing.every_ms, std::move(finished),
                       std::move(deliver), std::move(tick));
              });
}

}  // namespace

void poll(const tk::Widget& widget, const Polling& timing,
          std::shared_ptr<const std::atomic<bool>> finished, std::function<void()> deliver,
          std::function<void()> tick) {
    look(widget, timing, 0, timing.first_ms, std::move(finished), std::move(deliver),
         std::move(tick));
}

std::string error_message(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace detail
}  // namespace helpers
