// The clipboard history's search at a full table: 300 rows of 5,000
// characters. A keystroke costs the query's folding and one pass over the
// rows' keys, which must stay under 10 ms; the keys themselves are made
// once per filling of the table, on a worker (BM_FoldFullTable).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/tools_daily2/clipboard_history_logic.h"

namespace {

namespace clip = tools_daily2::clipboard;

// Arabic with harakat, tatweel, Arabic-Indic digits and some Latin: the
// slowest kind of text to fold, and one in which almost every byte starts
// a candidate match of an Arabic query.
std::string long_text(int n) {
    const std::string words[] = {"الْحَمْدُ", "لِلَّهِ", "رَبِّ", "الْعَالَمِينَ", "مـــدرسة",
                                 "أحمد",     "إلى",   "١٢٣",  "Meeting",      "notes"};
    std::string out;
    std::size_t chars = 0, i = static_cast<std::size_t>(n);
    while (chars < clip::MAX_CHARS - 20) {
        const std::string& w = words[i++ % 10];
        out += w;
        out += ' ';
        chars += w.size() / 2 + 1;  // about two bytes a character
    }
    return out + std::to_string(n);
}

clip::History full_history() {
    clip::History h;
    for (int i = 0; i < static_cast<int>(clip::SHOWN); ++i)
        h.push_back({i, "10:00", long_text(i)});
    return h;
}

void BM_FoldFullTable(benchmark::State& state) {
    const clip::History h = full_history();
    for (auto _ : state) benchmark::DoNotOptimize(clip::rows_for(h));
}
BENCHMARK(BM_FoldFullTable)->Unit(benchmark::kMillisecond);

// One keystroke: what the field holds after it, folded, looked for in every
// row. The queries grow as typed; the last one is found nowhere, so every
// row is searched to its end.
void BM_Keystroke(benchmark::State& state) {
    static const std::vector<clip::Row> rows = clip::rows_for(full_history());
    static const std::string queries[] = {"ا", "الح", "الحمد لله", "مدرسه",
                                          "123", "meet", "الحمد للهِ ربِّ الناس"};
    const std::string& query = queries[static_cast<std::size_t>(state.range(0))];
    std::size_t found = 0;
    for (auto _ : state) {
        const std::string key = clip::search_key(query);
        found = 0;
        for (const clip::Row& r : rows) found += clip::matches(r, key) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(query);
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_Keystroke)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
