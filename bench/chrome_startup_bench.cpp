// Start-up of the TextToSpeech window while the maker's site accepts the
// connection and never answers, against start-up while the site refuses
// at once. The chrome's network work runs on worker threads, so the two
// must take the same time; the ratio of the medians is printed at the end.
//
// Each measurement is a fresh process (this program with --child), timed
// from its first line to the moment the window is mapped and drawn.
// Run under tests/with_services.sh (it needs a display).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/common.h"
#include "host/standalone.h"
#include "look/theme.h"
#include "tk/tk.h"
#include "tools/tools_daily2.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int child(const char* settings) {
    const auto t0 = std::chrono::steady_clock::now();
    setenv("QRN_LINKS_JSON", settings, 1);
    theme::install();
    common::load_settings();
    common::app_dir();
    standalone::ToolWindow window(standalone::tool_class<tools_daily2::TextToSpeech>());
    while (tk::call({"winfo", "ismapped", "."}) != "1") tk::update();
    tk::call({"update"});
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    std::printf("%lld\n", static_cast<long long>(us));
    std::fflush(stdout);
    _exit(0);  // the chrome's workers are abandoned, as when the window closes
}

// A listening socket on 127.0.0.1; `answer` false: accepts and never says a
// word. The refusing case uses a port where nothing listens.
struct Port {
    int fd = -1;
    int port = 0;
    explicit Port(bool keep_listening) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 128);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        if (!keep_listening) {
            close(fd);
            fd = -1;
            return;
        }
        std::thread([fd = fd] {
            std::vector<int> held;  // kept open, never written to
            for (int c; (c = accept(fd, nullptr, nullptr)) >= 0;) held.push_back(c);
        }).detach();
    }
};

fs::path g_dir;
std::pair<double, double> g_summary;  // medians: refused, never answers

std::string settings_for(int port, const std::string& name) {
    const fs::path file = g_dir / (name + ".json");
    std::ofstream(file)
        << R"({"owner_ar": "زورفان", "owner_en": "Zorvane", "site": "https://127.0.0.1:)" << port
        << R"(", "links": [["الموقع", "https://zorvane.invalid/"]]})";
    return file.string();
}

double run_child(const std::string& settings) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string flag = "--child";
    std::string arg = settings;
    char* argv[] = {self.data(), flag.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    std::string text;
    char buf[64];
    for (ssize_t n; rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    return text.empty() ? -1 : std::stod(text) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Each iteration starts one window of each kind, in turns, so that the
// machine's changing load falls on both alike. The iteration's time is the
// never-answering start.
void startup(benchmark::State& state) {
    Port silent_port(true);
    const int refused_port = Port(false).port;
    const std::string silent = settings_for(silent_port.port, "silent");
    const std::string refused = settings_for(refused_port, "refused");
    std::vector<double> s_times, r_times;
    bool silent_first = false;
    for (auto _ : state) {
        silent_first = !silent_first;
        const double a = run_child(silent_first ? silent : refused);
        const double b = run_child(silent_first ? refused : silent);
        if (a < 0 || b < 0) {
            state.SkipWithError("the window did not start");
            break;
        }
        s_times.push_back(silent_first ? a : b);
        r_times.push_back(silent_first ? b : a);
        state.SetIterationTime(s_times.back());
    }
    const double r = median(r_times), s = median(s_times);
    state.counters["refused_ms"] = r * 1e3;
    state.counters["never_answers_ms"] = s * 1e3;
    state.counters["ratio"] = r > 0 ? s / r : 0;
    g_summary = {r, s};
}

}  // namespace

BENCHMARK(startup)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") return child(argv[2]);
    g_dir = fs::temp_directory_path() / ("qrn-startup-bench-" + std::to_string(getpid()));
    fs::create_directories(g_dir);
    setenv("APPDATA", (g_dir / "appdata").c_str(), 1);  // no cache from earlier runs
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_summary.first > 0)
        std::printf("median start-up: refused %.1f ms, never answers %.1f ms, ratio %.3f\n",
                    g_summary.first * 1e3, g_summary.second * 1e3,
                    g_summary.second / g_summary.first);
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return 0;
}
