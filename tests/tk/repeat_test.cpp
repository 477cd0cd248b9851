// Timers on the monotonic clock: repeating calls, their end, their rhythm,
// and what a step of the wall clock does to them.
#include <gtest/gtest.h>
#include <tcl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/tk_env.h"
#include "tk/tk.h"

using testing_support::pump;
using testing_support::pump_until;
using Mono = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

class Repeat : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::start_tk();
        // A loop that never wakes would hang the run: end it instead.
        ::alarm(60);
    }
    void TearDown() override { ::alarm(0); }
};

// The event loop as the programs run it: waiting in the notifier until
// something is due, not polling.
void run_until(const std::function<bool()>& done) {
    while (!done()) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

TEST_F(Repeat, CallsEveryPeriodUntilItIsStoppedOrItsHandleGoes) {
    auto root = tk::Widget::root();
    struct Case {
        const char* name;
        int stop_after;
        // How a call ends the calls: stop(), or the handle replaced.
        bool replace_handle;
    } cases[] = {{"stop inside the call", 3, false}, {"handle replaced inside the call", 4, true}};
    for (const auto& c : cases) {
        int calls = 0;
        tk::Repeat r;
        r = tk::Repeat(root, 20, [&] {
            if (++calls < c.stop_after) return;
            if (c.replace_handle)
                r = tk::Repeat();
            else
                r.stop();
        });
        EXPECT_TRUE(r.active()) << c.name;
        ASSERT_TRUE(pump_until([&] { return calls == c.stop_after; })) << c.name;
        pump(150);
        EXPECT_EQ(calls, c.stop_after) << c.name;
        EXPECT_FALSE(r.active()) << c.name;
    }

    // The handle going ends the calls.
    int calls = 0;
    {
        tk::Repeat r(root, 20, [&] { ++calls; });
        ASSERT_TRUE(pump_until([&] { return calls >= 2; }));
    }
    const int seen = calls;
    pump(150);
    EXPECT_EQ(calls, seen);
}

TEST_F(Repeat, EndsWithItsWidget) {
    auto f = tk::make(tk::Widget::root(), "frame");
    int calls = 0;
    tk::Repeat r(f, 20, [&] { ++calls; });
    ASSERT_TRUE(pump_until([&] { return calls >= 2; }));
    f.destroy();
    const int seen = calls;
    pump(150);
    EXPECT_EQ(calls, seen);
    EXPECT_FALSE(r.active());
}

TEST_F(Repeat, FirstCallAtOnceOrAfterItsOwnDelay) {
    auto root = tk::Widget::root();
    int at_once = 0, later = 0;
    tk::Repeat a(
        root, 10000, [&] { ++at_once; }, 0);
    tk::Repeat b(
        root, 20, [&] { ++later; }, 400);
    tk::update();
    EXPECT_EQ(at_once, 1);
    pump(200);
    EXPECT_EQ(later, 0);
    ASSERT_TRUE(pump_until([&] { return later >= 2; }));
    EXPECT_EQ(at_once, 1);
}

TEST_F(Repeat, AFailingCallDoesNotEndTheCalls) {
    int calls = 0;
    tk::Repeat r(tk::Widget::root(), 20, [&] {
        if (++calls == 1) throw std::runtime_error("first call failed");
    });
    ASSERT_TRUE(pump_until([&] { return calls >= 3; }));
    EXPECT_EQ(tk::last_callback_error(), "first call failed");
}

TEST_F(Repeat, ThePeriodCanChangeFromInsideACall) {
    std::vector<Mono::time_point> at;
    tk::Repeat r;
    r = tk::Repeat(tk::Widget::root(), 20, [&] {
        at.push_back(Mono::now());
        if (at.size() == 2) r.set_period(400);
    });
    run_until([&] { return at.size() >= 4; });
    EXPECT_LT(at[1] - at[0], 300ms);
    EXPECT_GE(at[2] - at[1], 380ms);
    EXPECT_GE(at[3] - at[2], 380ms);
}

TEST_F(Repeat, KeepsItsRhythmAndMakesUpNoMissedCallsAfterAStall) {
    std::vector<Mono::time_point> at;
    tk::Repeat r(tk::Widget::root(), 50, [&] {
        at.push_back(Mono::now());
        // The thread is held for eight periods in the third call.
        if (at.size() == 3) std::this_thread::sleep_for(400ms);
    });
    run_until([&] { return at.size() >= 9; });
    // The call after the stall comes at once; the missed ones are not
    // made up with a burst: the rhythm starts again from there, and no
    // call comes before its turn in it (a late one may be followed by one
    // on time, so single gaps can be shorter).
    EXPECT_GE(at[3] - at[2], 390ms);
    for (std::size_t k = 4; k < at.size(); ++k)
        EXPECT_GE(at[k] - at[3], static_cast<int>(k - 3) * 50ms - 1ms) << "call " << k;
}

// Tcl's idea of the wall clock, moved by the test: what Tcl's own timers and
// its waits are computed from.
std::atomic<long long> g_offset_us{0};

void shifted_time(Tcl_Time* t, ClientData) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long long us =
        std::chrono::duration_cast<std::chrono::microseconds>(now).count() + g_offset_us.load();
    t->sec = static_cast<long>(us / 1000000);
    t->usec = static_cast<long>(us % 1000000);
}
void unscaled(Tcl_Time*, ClientData) {}

TEST_F(Repeat, TimersKeepTimeWhenTheWallClockSteps) {
    Tcl_SetTimeProc(shifted_time, unscaled, nullptr);
    struct Case {
        const char* name;
        long long step_s;
    } cases[] = {{"back 90 s", -90}, {"forward an hour", 3600}, {"back an hour", -3600}};
    for (const auto& c : cases) {
        g_offset_us = 0;
        int repeats = 0, once = 0;
        tk::Repeat r(tk::Widget::root(), 50, [&] { ++repeats; });
        run_until([&] { return repeats >= 2; });

        tk::after(200, [&] { ++once; });
        // Tcl's own timer, made at the same moment, for comparison.
        bool tcl_fired = false;
        Tcl_TimerToken tcl = Tcl_CreateTimerHandler(
            200, [](ClientData d) { *static_cast<bool*>(d) = true; }, &tcl_fired);
        g_offset_us = c.step_s * 1000000;
        const auto t0 = Mono::now();
        const int before = repeats;
        // About a second of calls, while the wait in the notifier is
        // computed from a clock that is off by the whole step.
        run_until([&] { return repeats >= before + 20 && once == 1; });
        EXPECT_LT(Mono::now() - t0, 10s) << c.name;
        if (c.step_s < 0) EXPECT_FALSE(tcl_fired) << c.name << ": Tcl's own timer waits on";
        Tcl_DeleteTimerHandler(tcl);
    }
    g_offset_us = 0;
    Tcl_SetTimeProc(shifted_time, unscaled, nullptr);
}

}  // namespace
