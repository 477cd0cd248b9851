// Pause to silence for the reader: the time from the engine being told to
// stop, mid-sentence, to the last sound that reaches the sound server
// (what the reader's pause and stop do). Aim: under 100 ms.
// Run under tests/with_services.sh, which gives it a sound server:
//   tests/with_services.sh build/bench/reader_pause_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "platform/speech.h"
#include "tests/support/sink_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const TEXT =
    "الجو النهارده حلو قوي، والشمس طالعة، والناس كلها في الشارع. "
    "الجو النهارده حلو قوي، والشمس طالعة، والناس كلها في الشارع. "
    "الجو النهارده حلو قوي، والشمس طالعة، والناس كلها في الشارع.";

void BM_PauseToSilence(benchmark::State& state) {
    testing_support::SinkRecorder rec;
    auto engine = platform::make_speech_engine();
    for (const auto& v : engine->voices())
        if (v.id.find("ar") != std::string::npos) {
            engine->select_voice(v.id);
            break;
        }
    for (auto _ : state) {
        engine->queue_speech(TEXT);
        std::thread speaking([&] { engine->run(); });
        // Well into the speech before the pause.
        auto started = Clock::now();
        while (!rec.last_loud() || *rec.last_loud() < started + 800ms)
            std::this_thread::sleep_for(5ms);
        const auto paused = Clock::now();
        engine->stop();
        speaking.join();
        std::this_thread::sleep_for(600ms);  // what still comes out is counted
        auto last = rec.last_loud().value_or(paused);
        double after = std::chrono::duration<double>(last - paused).count();
        state.SetIterationTime(after > 0 ? after : 0);
    }
}
BENCHMARK(BM_PauseToSilence)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
