/*
 * Lets Tk handle events in short turns on the calling thread, sleeping 5 ms between them, until a
 * steady-clock deadline passes or a condition holds.
 */
#include "tests/support/tk_env.h"

#include <thread>

namespace testing_support {

void start_tk() { tk::init("qrn-tests"); }

void pump(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // With `ms` at 0 or below, no events are handled.
    while (std::chrono::steady_clock::now() < end) {
        tk::update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool pump_until(const std::function<bool()>& done, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        tk::update();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The deadline may pass during the last sleep, so `done` gets one more look; with a timeout of
    // 0 it is the only one.
    tk::update();
    return done();
}

}  // namespace testing_support
