// The clipboard history's cost per new copy at a full history (500 records
// of 5,000 characters), and the polls of an unchanged clipboard, which must
// touch no file. bench/clipboard_history_ratio.sh compares the first with
// the same work done by Python's json module.
//
// The history goes to the folder named by QRN_BENCH_DIR (default: a fresh
// folder under /tmp); put it on the same file system for both sides.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "blocks/helpers.h"
#include "blocks/helpers/data_store.h"
#include "tk/tk.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/clipboard_history_logic.h"

namespace {

namespace clip = tools_daily2::clipboard;

void use_bench_folder() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string dir;
    if (const char* d = std::getenv("QRN_BENCH_DIR")) {
        dir = d;
    } else {
        std::string tmpl = "/tmp/qrn-clipbench-XXXXXX";
        dir = ::mkdtemp(tmpl.data());
    }
    ::setenv("APPDATA", dir.c_str(), 1);
}

void fill_history() {
    clip::History h;
    for (int i = 0; i < 500; ++i)
        h.push_back({i, "10:00", std::string(4990, 'x') + std::to_string(1000000 + i)});
    clip::clear_history();
    std::filesystem::path file = helpers::data_path(clip::FILE_NAME);
    std::string tmp = file.string() + ".tmp";
    {
        FILE* f = std::fopen(tmp.c_str(), "wb");
        auto text = clip::history_text(h);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        std::filesystem::rename(tmp, file);
    }
}

void BM_AddClipFullHistory(benchmark::State& state) {
    use_bench_folder();
    fill_history();
    long long n = 0;
    const std::string body(4990, 'y');
    for (auto _ : state) {
        auto v = clip::add_clip(body + std::to_string(2000000 + n++), {n, "11:00"});
        if (v != clip::Verdict::Record) state.SkipWithError("not recorded");
    }
    state.counters["records"] = static_cast<double>(clip::read_history().size());
}
BENCHMARK(BM_AddClipFullHistory)->Unit(benchmark::kMillisecond);

// The page's poll once a second with the same text on the clipboard: one
// clipboard read, no file read or write. Needs a display.
void BM_PollUnchangedClipboard(benchmark::State& state) {
    use_bench_folder();
    tk::init("clipboard_history_bench");
    auto frame = tk::make(tk::Widget::root(), "ttk::frame");
    tools_daily2::ClipboardHistory tool;
    tool.build(frame);
    const std::string text = "the same text all along";
    helpers::copy_text(frame, text);
    // The first poll records it.
    auto recorded = [&] {
        auto h = clip::read_history();
        return !h.empty() && h.back().text == text;
    };
    for (int i = 0; i < 500 && !recorded(); ++i) {
        tk::update();
        ::usleep(10000);
    }
    if (!recorded()) state.SkipWithError("the first poll recorded nothing");
    const auto before = clip::history_writes();
    int polls = 0;
    for (auto _ : state) {
        // One poll's worth of time on the page's timer.
        for (int i = 0; i < 100; ++i) {
            tk::update();
            ::usleep(10000);
        }
        ++polls;
    }
    state.counters["polls"] = polls;
    state.counters["file_writes"] = static_cast<double>(clip::history_writes() - before);
    frame.destroy();
}
BENCHMARK(BM_PollUnchangedClipboard)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
