// Cost of the colour translation of one option list: it runs for every
// option list the program sends to Tk, timers that tick each second included.
#include <benchmark/benchmark.h>

#include "look/colour_maps.h"
#include "look/theme.h"
#include "look/translate.h"
#include "tk/hooks.h"
#include "tk/widget.h"

namespace {

const tk::Options kLight{{"-bg", "#FFFFFF"},
                         {"-fg", "#111827"},
                         {"-text", "Hello"},
                         {"-highlightbackground", "#e5e7eb"}};

// A copy of the list with its colours translated, as `_translate` gives it.
void BM_TranslateCopy(benchmark::State& state) {
    tk::Widget w(".w1.w2.w3", "label");
    for (auto _ : state) {
        auto out = theme::_translate(w, kLight);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_TranslateCopy);

// The filter as the Tk layer runs it: in place on the list that configure
// already owns. Half the pairs change, the rest are looked up and kept.
void BM_FilterInPlace(benchmark::State& state) {
    theme::install();
    tk::Widget w(".w1.w2.w3", "label");
    tk::Options opts = kLight;
    for (auto _ : state) {
        opts[0].value = "#FFFFFF";
        opts[1].value = "#111827";
        tk::apply_filters({w, tk::Site::Configure, "label"}, opts);
        benchmark::DoNotOptimize(opts);
    }
}
BENCHMARK(BM_FilterInPlace);

// A list whose colours no map knows (the common case in timers: texts and
// palette colours).
void BM_TranslateUnknown(benchmark::State& state) {
    tk::Options opts{{"-bg", "#101218"}, {"-fg", "#F7F5EF"}, {"-text", "12:30"}, {"-width", 5}};
    for (auto _ : state) {
        theme::translate_in_place(theme::target_of("label"), opts);
        benchmark::DoNotOptimize(opts);
    }
}
BENCHMARK(BM_TranslateUnknown);

}  // namespace

BENCHMARK_MAIN();
