// Cost of one world clock tick: the fifteen rows removed and made again for
// a new moment, with the redraw that follows. Target: under 2 ms.
// Run under tests/with_services.sh (it needs a display); the page's CPU
// use over a minute is measured by bench/world_clock_cpu.sh.
#include <benchmark/benchmark.h>

#include <chrono>

#include "host/common.h"
#include "host/standalone.h"
#include "look/theme.h"
#include "tk/tk.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/world_clock_page.h"

namespace {

void BM_WorldClockTick(benchmark::State& state) {
    theme::install();
    common::load_settings();
    standalone::ToolWindow window(standalone::tool_class<tools_daily2::WorldClock>());
    while (tk::call({"winfo", "ismapped", "."}) != "1") tk::update();
    // A page of our own in the real window, so its refresh can be called
    // directly; the window's page goes with its widgets.
    for (const auto& c : window.content().children()) c.destroy();
    tools_daily2::WorldClock clock;
    clock.build(window.content());
    auto& page = *clock.page();
    auto t = std::chrono::system_clock::now();
    page.now = [&t] { return t; };
    tk::update();
    for (auto _ : state) {
        t += std::chrono::minutes(1);  // every cell's text changes
        page.refresh();
        tk::call({"update", "idletasks"});
    }
}
BENCHMARK(BM_WorldClockTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
