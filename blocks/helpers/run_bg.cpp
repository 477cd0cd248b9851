#include "blocks/run_bg.h"

#include <thread>

#include "tk/timer.h"

namespace helpers {

void BgControl::cancel() {
    std::function<void()> hook;
    {
        std::lock_guard lock(m_);
        cancelled_.store(true, std::memory_order_release);
        hook = hook_;
    }
    if (hook) hook();
}

BgControl::Hook BgControl::on_cancel(std::function<void()> hook) {
    bool now;
    {
        std::lock_guard lock(m_);
        hook_ = hook;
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

namespace detail {

void start_worker(std::function<void()> body) { std::thread(std::move(body)).detach(); }

void poll(const tk::Widget& widget, std::shared_ptr<const std::atomic<bool>> finished,
          std::function<void()> deliver, std::function<void()> tick) {
    // tk::after(widget, ...) drops the look when the widget is gone.
    tk::after(widget, RUN_BG_POLL_MS,
              [widget, finished = std::move(finished), deliver = std::move(deliver),
               tick = std::move(tick)]() mutable {
                  if (tick) tick();
                  if (!finished->load(std::memory_order_acquire)) {
                      poll(widget, std::move(finished), std::move(deliver), std::move(tick));
                      return;
                  }
                  deliver();
              });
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
