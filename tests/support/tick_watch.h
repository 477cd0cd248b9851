// The longest pause between the ticks of a 20 ms UI timer, for tests that
// show the window keeps answering while slow work goes on beside it.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "tk/timer.h"

namespace testing_support {

class TickWatch {
  public:
    TickWatch() { tick(); }
    ~TickWatch() { *on_ = false; }
    TickWatch(const TickWatch&) = delete;
    TickWatch& operator=(const TickWatch&) = delete;
    double worst_ms() const { return *worst_; }

  private:
    void tick() {
        auto now = std::chrono::steady_clock::now();
        if (last_)
            *worst_ =
                std::max(*worst_, std::chrono::duration<double, std::milli>(now - *last_).count());
        last_ = now;
        tk::after(20, [this, on = on_] {
            if (*on) tick();
        });
    }
    std::shared_ptr<bool> on_ = std::make_shared<bool>(true);
    std::shared_ptr<double> worst_ = std::make_shared<double>(0);
    std::optional<std::chrono::steady_clock::time_point> last_;
};

// How long the slow stand-ins of such tests take to answer, and the pause
// the window may show at most meanwhile (a busy machine's scheduling, far
// from the delay).
inline constexpr double SLOW_ANSWER_S = 3;
inline constexpr double MAX_PAUSE_MS = 1000;

}  // namespace testing_support
