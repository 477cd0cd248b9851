// The text view under typing and pasting: from the key event (or paste)
// to the redrawn box. Targets: a keystroke in a 5,000-character text
// under 16 ms; pasting 100,000 characters under 300 ms. Needs a display
// (run it under tests/with_services.sh).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "blocks/helpers/text_view.h"
#include "tk/tk.h"

namespace {

const std::string kSentence = "الجو النهارده حلو قوي، والشمس طالعة (12 ساعة) مع MP3 كمان. ";

std::string text_of(std::size_t chars) {
    std::string t;
    std::size_t n = 0;
    const std::size_t per = 60;  // code points of kSentence
    while (n + per <= chars) {
        t += kSentence;
        n += per;
        if (n % 1200 == 0) t += "\n", ++n;
    }
    return t;
}

std::unique_ptr<helpers::TextView> make_view() {
    tk::init("text-view-bench");
    tk::call({"wm", "geometry", ".", "900x500+0+0"});
    auto v = std::make_unique<helpers::TextView>(
        tk::Widget::root(),
        tk::Options{{"-height", 9}, {"-font", tk::list_obj({"Segoe UI", "13"}).str()}});
    v->widget().pack({{"-fill", "both"}, {"-expand", 1}});
    tk::update();
    tk::call({"focus", "-force", v->widget().path()});
    tk::update();
    return v;
}

void BM_KeystrokeIn5000Chars(benchmark::State& state) {
    auto v = make_view();
    v->set_text(text_of(5000));
    tk::update();
    const std::string path = v->widget().path();
    bool type = true;
    for (auto _ : state) {
        // A letter, then Backspace, so the text keeps its size.
        tk::call({"event", "generate", path, "<KeyPress>", "-keysym", type ? "a" : "BackSpace"});
        tk::call({"update", "idletasks"});
        type = !type;
    }
    v->widget().destroy();
}
BENCHMARK(BM_KeystrokeIn5000Chars)->Unit(benchmark::kMillisecond);

void BM_Paste100000Chars(benchmark::State& state) {
    auto v = make_view();
    const std::string big = text_of(100000);
    tk::call({"clipboard", "clear"});
    tk::call({"clipboard", "append", "--", big});
    const std::string path = v->widget().path();
    for (auto _ : state) {
        state.PauseTiming();
        v->set_text("");
        tk::call({"update", "idletasks"});
        state.ResumeTiming();
        tk::call({"event", "generate", path, "<<Paste>>"});
        tk::call({"update", "idletasks"});
    }
    v->widget().destroy();
}
BENCHMARK(BM_Paste100000Chars)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
