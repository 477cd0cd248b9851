// The reader's speakable text made from 1 MB of Arabic prose with dates,
// times, amounts, percentages and a few English sentences, as it runs
// before every reading and save. Target: at least 50 MB/s (the
// bytes_per_second counter).
#include <benchmark/benchmark.h>

#include <string>

#include "tools/tools_daily2/text_to_speech_normalize.h"

namespace {

std::string mixed_text(std::size_t bytes) {
    const char* parts[] = {
        "الاجتماع يوم ١٥/١٢/٢٠٢٦ الساعة 10:30 ص في القاعة №3، ",
        "والتذكرة بـ $150 أو 2,500 ج.م بعد خصم ٪١٥ من السعر. ",
        "الحرارة وصلت −3° بالليل و25°C الضهر، والمعدل زاد 3,5% في سنة. ",
        "The report was filed on 15/12/2026 at 9:45 and cost $1,200 (3.5%). ",
        "الناتج 12 × 4 = 48 والباقي 1,000,000 تقريبًا، والفرق 10 - 4 بس. ",
        "كلام عادي من غير أي أرقام بيتقري زي ما هو من غير أي تغيير خالص. ",
    };
    std::string t;
    while (t.size() < bytes)
        for (const char* p : parts) t += p;
    return t;
}

void BM_Speakable(benchmark::State& state) {
    const std::string text = mixed_text(1 << 20);
    for (auto _ : state) {
        auto said = tools_daily2::reader::speakable(text);
        benchmark::DoNotOptimize(said);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Speakable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
