// Slow work on a worker thread, its outcome handed back to the UI thread.
//
//   helpers::run_bg(page_widget,
//       [] { return convert(...); },                  // worker thread, no Tcl
//       [](helpers::Outcome<Result> o) { ... },        // UI thread, once
//       [] { bar.set(progress.load()); });             // UI thread, every poll
//
// The UI thread looks every 120 ms on a timer of `widget`; `tick` runs at
// every look (also the last), then `done` once the work has ended. When the
// widget is gone by a look, nothing more is called and the worker's outcome
// is dropped. Workers are detached: the program never waits for one at exit.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "tk/widget.h"

namespace helpers {

inline constexpr int RUN_BG_POLL_MS = 120;
// Work a window starts for itself (a list to fill, a check online) begins
// this long after the window first shows: before, its thread would only
// compete with the drawing of the first frame.
inline constexpr int AFTER_FIRST_FRAME_MS = 100;

// When the UI thread looks whether the work has ended: first `first_ms`
// after the start, then every `every_ms`, at most `looks` times in all
// (0: until it has ended). Work that ends after the last look is dropped
// like work whose widget is gone.
struct Polling {
    int first_ms;
    int every_ms;
    int looks;
};
inline constexpr Polling RUN_BG_POLLING{RUN_BG_POLL_MS, RUN_BG_POLL_MS, 0};

// The value that the work returned, or the error that ended it.
template <class T>
class Outcome {
public:
    explicit Outcome(T value) : v_(std::move(value)) {}
    explicit Outcome(std::exception_ptr error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    const std::exception_ptr& error() const { return std::get<1>(v_); }
    // The error's what() (or a fixed text for a non-standard exception);
    // "" when the work succeeded.
    std::string message() const;

private:
    std::variant<T, std::exception_ptr> v_;
};

// Work without a result delivers Outcome<Done>.
struct Done {};

// What a page and its worker share besides the outcome: the latest
// progress (only the last value matters) and a request to stop.
class BgControl {
public:
    std::atomic<double> progress{0.0};

    // UI thread: asks the work to stop; runs the stop hook, if one is set.
    void cancel();
    bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // Worker: `hook` runs on cancel() (at once when already cancelled) until
    // the returned guard goes; it stops a blocking call (an engine, a child
    // process) from the UI thread and must be quick.
    class Hook {
    public:
        Hook() = default;
        explicit Hook(BgControl* c) : c_(c) {}
        Hook(Hook&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
        Hook& operator=(Hook&&) = delete;
        ~Hook();

    private:
        BgControl* c_ = nullptr;
    };
    [[nodiscard]] Hook on_cancel(std::function<void()> hook);

private:
    std::atomic<bool> cancelled_{false};
    std::mutex m_;
    std::function<void()> hook_;
};

// Held by a worker while it cleans up after work that was stopped (a part
// file to remove, a child process to reap): the program does not end
// before every hold has gone, or a few seconds have passed (see
// wait_exit_holds), so closing the window never leaves half a file behind.
class ExitHold {
public:
    ExitHold();
    ~ExitHold();
    ExitHold(const ExitHold&) = delete;
    ExitHold& operator=(const ExitHold&) = delete;
};
// Waits until no ExitHold is left or `limit` has passed; true when none is.
bool wait_exit_holds(std::chrono::milliseconds limit);

// Starts `body` on a worker thread that the program never waits for (the
// one way threads are started detached). Throws std::system_error when no
// thread can be started.
void run_detached(std::function<void()> body);

namespace detail {
// Looks whether `finished` is set, as `timing` says, as described above.
void poll(const tk::Widget& widget, const Polling& timing,
          std::shared_ptr<const std::atomic<bool>> finished, std::function<void()> deliver,
          std::function<void()> tick);
std::string error_message(const std::exception_ptr& e);
}  // namespace detail

template <class T>
std::string Outcome<T>::message() const {
    return ok() ? std::string() : detail::error_message(error());
}

template <class Work>
using WorkResult = std::conditional_t<std::is_void_v<std::invoke_result_t<Work&>>, Done,
                                      std::invoke_result_t<Work&>>;

// run_bg with other looks: the chrome's workers (link refresh, update
// check) give up looking after a while and leave a late answer unused.
template <class Work, class DoneFn>
void run_bg_polled(const tk::Widget& widget, const Polling& timing, Work work, DoneFn done,
                   std::function<void()> tick = {}) {
    using T = WorkResult<Work>;
    struct State {
        std::atomic<bool> finished{false};
        std::unique_ptr<Outcome<T>> outcome;
    };
    auto st = std::make_shared<State>();
    auto body = [st, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                work();
                st->outcome = std::make_unique<Outcome<T>>(Done{});
            } else {
                st->outcome = std::make_unique<Outcome<T>>(work());
            }
        } catch (...) {
            st->outcome = std::make_unique<Outcome<T>>(std::current_exception());
        }
        // Written before it counts as finished; read only after that.
        st->finished.store(true, std::memory_order_release);
    };
    try {
        run_detached(std::move(body));
    } catch (...) {
        // No thread to run it on: the failure is the outcome, delivered at
        // the first look like any other.
        st->outcome = std::make_unique<Outcome<T>>(std::current_exception());
        st->finished.store(true, std::memory_order_release);
    }
    std::shared_ptr<const std::atomic<bool>> finished(st, &st->finished);
    detail::poll(
        widget, timing, std::move(finished),
        [st, done = std::move(done)]() mutable { done(std::move(*st->outcome)); },
        std::move(tick));
}

template <class Work, class DoneFn>
void run_bg(const tk::Widget& widget, Work work, DoneFn done, std::function<void()> tick = {}) {
    run_bg_polled(widget, RUN_BG_POLLING, std::move(work), std::move(done), std::move(tick));
}

}  // namespace helpers
