// A video conversion run from the compressor's page (worker thread, polled
// progress, Tk event loop running) against the bare ffmpeg command doing
// the same conversion. The page's FFmpeg runs with progress output and a
// 120 ms poll, which must cost next to nothing: aim for a ratio of at most
// 1.02. While the page converts, a 10 ms Tk timer measures how late the UI
// thread gets to it; the worst lateness is the counter ui_stall_max_ms
// (aim: under 50 ms). The same timer runs while the bare command converts
// on a thread: load_stall_max_ms is what the machine's load alone causes.
//
// Run under tests/with_services.sh (it needs a display):
//   build/bench/video_convert_bench --benchmark_repetitions=3
// bench/video_convert_ratio.sh prints the ratio and the stall.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/process.h"
#include "tk/tk.h"
#include "tools/tools_video.h"
#include "tools/tools_video/video_page.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path work_dir() {
    fs::path d = fs::temp_directory_path() / "qrn-video-bench";
    fs::create_directories(d);
    return d;
}

// Ten seconds of 640x360 at 25 frames with sound, made once.
fs::path source() {
    static fs::path p = [] {
        auto clip = work_dir() / "source.mp4";
        auto out = platform::run({"ffmpeg",    "-hide_banner",
                                  "-nostdin",  "-loglevel",
                                  "error",     "-y",
                                  "-f",        "lavfi",
                                  "-i",        "testsrc2=size=640x360:rate=25:duration=10",
                                  "-f",        "lavfi",
                                  "-i",        "sine=duration=10",
                                  "-c:v",      "libx264",
                                  "-preset",   "ultrafast",
                                  "-c:a",      "aac",
                                  "-shortest", clip.string()});
        if (out.status != 0) throw std::runtime_error("could not make the source clip: " + out.err);
        return clip;
    }();
    return p;
}

struct Page {
    tk::Widget frame;
    std::unique_ptr<tools_video::VideoCompress> tool;
    Page() {
        static bool started = [] {
            tk::init("video_convert_bench");
            return true;
        }();
        (void)started;
        frame = tk::make(tk::Widget::root(), "ttk::frame");
        frame.pack();
        tool = std::make_unique<tools_video::VideoCompress>();
        tool->build(frame);
        tool->page()->src->set(source().string());
        tool->options()->target->set("4");
    }
    ~Page() {
        tool.reset();
        frame.destroy();
    }
};

struct Lateness {
    double stall_ms = 0;  // worst lateness of the 10 ms timer while FFmpeg ran
    double last_ms = 0;   // the last look's, which waited for the end as well
};

// Runs Tk's own event loop until `running` turns false, looking every
// 10 ms how late the timer comes.
Lateness watch_until_done(const std::function<bool()>& running) {
    Lateness r;
    std::function<void(Clock::time_point)> watch = [&](Clock::time_point due) {
        double late = std::chrono::duration<double, std::milli>(Clock::now() - due).count();
        if (!running()) {
            r.last_ms = late;
            tk::call({"set", "::bench_done", 1});
            return;
        }
        r.stall_ms = std::max(r.stall_ms, late);
        tk::after(10,
                  [&watch, next = Clock::now() + std::chrono::milliseconds(10)] { watch(next); });
    };
    tk::after(10, [&watch, next = Clock::now() + std::chrono::milliseconds(10)] { watch(next); });
    tk::call({"vwait", "::bench_done"});
    return r;
}

// The page's conversion, started with its button; it has ended when the
// button is enabled again (the last look then includes the completion step).
Lateness convert_on_page(Page& page) {
    page.tool->page()->btn.call({"invoke"});
    return watch_until_done([&] { return page.tool->page()->busy(); });
}

// The bare command on a thread of its own while the same event loop runs:
// the lateness the machine's load alone causes.
Lateness convert_bare(const std::vector<std::string>& argv, bool& ok) {
    std::atomic<bool> running{true};
    std::thread t([&] {
        ok = platform::run(argv).status == 0;
        running = false;
    });
    auto r = watch_until_done([&] { return running.load(); });
    t.join();
    return r;
}

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The two sides alternate within one run, each going first every other
// time, so a machine whose load drifts slows both alike.
void BM_PageVersusBareFfmpeg(benchmark::State& state) {
    Page page;
    page.tool->page()->secs = ffmpeg::duration(source());
    auto job = page.tool->page()->job(source().string());
    std::vector<std::string> bare{"ffmpeg", "-hide_banner", "-y", "-nostdin", "-loglevel", "error"};
    bare.insert(bare.end(), job.args.begin(), job.args.end());
    double page_s = 0, bare_s = 0, stall = 0, done = 0, bare_stall = 0;
    bool bare_first = true;
    for (auto _ : state) {
        auto run_bare = [&] {
            auto t0 = Clock::now();
            bool ok = false;
            bare_stall = std::max(bare_stall, convert_bare(bare, ok).stall_ms);
            if (!ok) state.SkipWithError("ffmpeg failed");
            bare_s += seconds_since(t0);
        };
        auto run_page = [&] {
            auto t0 = Clock::now();
            auto r = convert_on_page(page);
            page_s += seconds_since(t0);
            stall = std::max(stall, r.stall_ms);
            done = std::max(done, r.last_ms);
        };
        // Each side goes first every other time.
        if (bare_first) {
            run_bare();
            run_page();
        } else {
            run_page();
            run_bare();
        }
        bare_first = !bare_first;
    }
    state.counters["page_ms"] = page_s * 1000 / double(state.iterations());
    state.counters["bare_ms"] = bare_s * 1000 / double(state.iterations());
    state.counters["ratio"] = page_s / bare_s;
    state.counters["ui_stall_max_ms"] = stall;
    state.counters["done_step_ms"] = done;
    state.counters["load_stall_max_ms"] = bare_stall;
}
BENCHMARK(BM_PageVersusBareFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
