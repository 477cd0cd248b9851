// Cost of one day's prayer times (the page's countdown may compute them
// once a second after Isha, the background copy every 30 seconds) and of
// the countdown's decision for one tick.
#include <benchmark/benchmark.h>

#include "tools/tools_daily2/prayer_times_logic.h"

namespace {

using namespace std::chrono;
using namespace tools_daily2;

void BM_PrayerTimes(benchmark::State& state) {
    Date date = 2024y / June / 21;
    for (auto _ : state) {
        auto t = prayer_times(30.0444, 31.2357, date, 19.5, 17.5, 3);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_PrayerTimes);

// Every city and method over a year: the same call on changing inputs.
void BM_PrayerTimesYearAllPlaces(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& c : EGYPT_CITIES)
            for (const auto& m : METHODS)
                for (int d = 0; d < 366; ++d) {
                    auto t =
                        prayer_times(c.lat, c.lng, Date(sys_days(2024y / January / 1) + days(d)),
                                     m.fajr_angle, m.isha_angle, 2);
                    benchmark::DoNotOptimize(t);
                }
    }
    state.SetItemsProcessed(state.iterations() * EGYPT_CITIES.size() * METHODS.size() * 366);
}
BENCHMARK(BM_PrayerTimesYearAllPlaces)->Unit(benchmark::kMillisecond);

void BM_CountdownTick(benchmark::State& state) {
    const DayTimes day = prayer_times(30.0444, 31.2357, 2024y / June / 21, 19.5, 17.5, 3);
    const LocalTime now = LocalTime(local_days(2024y / June / 21).time_since_epoch() + hours(13));
    for (auto _ : state) {
        auto target = prayer::next_prayer(day, now);
        auto text = prayer::countdown_text(*target, now);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_CountdownTick);

}  // namespace
BENCHMARK_MAIN();
