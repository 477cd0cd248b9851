// The cost of the break reminder's background check, and the share of one
// core it takes at one check every CHECK_MS (target: under 0.5 %, shown as
// the counter core_pct). Run under tests/with_services.sh (it needs a
// display); use a Release build for figures.
//
//   IdleQuestions: the two questions asked of the X server at each check
//                  (idle time, full-screen window in front).
//   WholeCheck:    the whole check as the background copy runs it: the
//                  settings file read, the two questions, the decision.
#include <benchmark/benchmark.h>

#include "platform/idle.h"
#include "tk/tk.h"
#include "tools/tools_daily2/break_reminder_logic.h"
#include "tools/tools_daily2/break_reminder_page.h"

namespace {

namespace breaks = tools_daily2::breaks;

// Time per check over the check period, in percent: a rate counter of
// period / 100 per iteration, inverted, is time per iteration / (period / 100).
benchmark::Counter core_pct() {
    return benchmark::Counter(breaks::CHECK_MS / 1000.0 / 100.0,
                              benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

void IdleQuestions(benchmark::State& state) {
    if (!platform::user_idle_time()) state.SkipWithError("no idle time on this display");
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::user_idle_time());
        benchmark::DoNotOptimize(platform::foreground_is_fullscreen());
    }
    state.counters["core_pct"] = core_pct();
}
BENCHMARK(IdleQuestions)->Unit(benchmark::kMicrosecond);

void WholeCheck(benchmark::State& state) {
    tk::init("break-idle-bench");
    const auto root = tk::Widget::root();
    // Just started, so nothing is due and no toast pops: the check itself.
    const double now = 1e9;
    auto last = breaks::started_at(now);
    for (auto _ : state) benchmark::DoNotOptimize(tools_daily2::background_check(root, last, now));
    state.counters["core_pct"] = core_pct();
}
BENCHMARK(WholeCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
