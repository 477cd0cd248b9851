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

#include <chrono>

#include "platform/idle.h"
#include "tk/tk.h"
#include "tools/tools_daily2/break_reminder_logic.h"
#include "tools/tools_daily2/break_reminder_page.h"

namespace {

namespace breaks = tools_daily2::breaks;

// The share of one core, in percent, that `seconds` spent on `checks`
// checks take at one check every CHECK_MS. Wall time, so the waits for
// the X server count too: an upper bound of the process's own CPU time.
double core_pct(double seconds, benchmark::IterationCount checks) {
    return 100.0 * seconds / static_cast<double>(checks) / (breaks::CHECK_MS / 1000.0);
}

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void IdleQuestions(benchmark::State& state) {
    if (!platform::user_idle_time()) state.SkipWithError("no idle time on this display");
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::user_idle_time());
        benchmark::DoNotOptimize(platform::foreground_is_fullscreen());
    }
    state.counters["core_pct"] = core_pct(since(t0), state.iterations());
}
BENCHMARK(IdleQuestions)->Unit(benchmark::kMicrosecond);

void WholeCheck(benchmark::State& state) {
    tk::init("break-idle-bench");
    const auto root = tk::Widget::root();
    // Just started, so nothing is due and no toast pops: the check itself.
    const double now = 1e9;
    auto last = breaks::started_at(now);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(tools_daily2::background_check(root, last, now));
    state.counters["core_pct"] = core_pct(since(t0), state.iterations());
}
BENCHMARK(WholeCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
