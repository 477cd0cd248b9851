// A tool with a background copy, for tests that start real processes.
//
//   --background BgProbe   the background copy: takes the job "bgprobe",
//                          logs "running" or "busy", then stays up hidden
//                          with its tray icon, logging each change of its
//                          state ("active" or "paused", "+tray" while a
//                          tray shows it) and "ended" when its loop ends
//   (no arguments)         the page: logs "page"
//   --autostart on|off     switches the sign-in entry, logs "ok" or the error
//   --box on|off ...       builds the page's check box and clicks it until
//                          it shows each state in turn, logging its value
//                          and "toast <title>" for each toast it shows
//   --run-bg-exit x        a page whose run_bg worker never ends: logs
//                          "working" once it runs, closes the window, logs
//                          "closed" and ends like every program's entry
//
// Every log line goes to the file named by QRN_BGPROBE_LOG: the word, the
// process id and the program's own path, tab-separated.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/helpers/background.h"
#include "blocks/helpers/background_tray.h"
#include "blocks/helpers/run_bg.h"
#include "host/standalone.h"
#include "platform/system.h"
#include "text/json_text.h"

namespace {

void log(const std::string& word) {
    const char* path = std::getenv("QRN_BGPROBE_LOG");
    if (!path) return;
    std::string line = word + "\t" + std::to_string(::getpid()) + "\t" +
                       platform::executable_path().string() + "\n";
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

struct BgProbe {
    static constexpr std::string_view product_id = "BgProbe";
    static constexpr std::string_view name = "Probe";
    static constexpr std::string_view category = "Tests";

    void build(const tk::Widget& parent) {
        helpers::autostart_box(parent, product_id);
        helpers::background_state(parent, "bgprobe");
        log("page");
    }

    static void background() {
        if (!helpers::single_instance("bgprobe")) {
            log("busy");
            return;
        }
        auto root = helpers::background_root();
        log("running");
        helpers::BackgroundTray tray(root, product_id, name);
        std::string state;
        tk::Repeat watch(
            root, 50,
            [&] {
                std::string now = std::string(tray.paused() ? "paused" : "active") +
                                  (tray.shown() ? "+tray" : "");
                if (now != state) log(state = now);
            },
            0);
        helpers::toast(root, "BgProbe", "running", 1);
        tk::mainloop();
        log("ended");
    }

    static bool early(const std::vector<std::string>& argv) {
        if (argv.size() < 3) return false;
        if (argv[1] == "--autostart") {
            try {
                helpers::set_autostart(product_id, argv[2] == "on");
                log("ok");
            } catch (const std::exception& e) {
                log(std::string("error ") + e.what());
            }
            return true;
        }
        if (argv[1] == "--box") {
            tk::init(argv[0].c_str());
            auto var = helpers::autostart_box(tk::Widget::root(), product_id);
            log("box " + var->get());
            auto box = tk::Widget::root().children().back();
            std::size_t toasts = 0;
            for (size_t i = 2; i < argv.size(); ++i) {
                if (var->get() != (argv[i] == "on" ? "1" : "0")) box.call({"invoke"});
                log("box " + var->get());
                // A toast is a toplevel of its own; its first label is the title.
                auto kids = tk::Widget::root().children();
                std::vector<tk::Widget> tops;
                for (const auto& k : kids)
                    if (tk::call({"winfo", "class", k.path()}) == "Toplevel") tops.push_back(k);
                for (; toasts < tops.size(); ++toasts)
                    log("toast " + tops[toasts].children().front().cget("-text"));
            }
            return true;
        }
        if (argv[1] == "--run-bg-exit") {
            tk::init(argv[0].c_str());
            auto page = tk::make(tk::Widget::root(), "frame");
            auto started = std::make_shared<std::atomic<bool>>(false);
            helpers::run_bg(
                page,
                [started] {
                    log("working");
                    started->store(true);
                    // Busy inside the libraries the whole time, as a real
                    // worker (a network read, a conversion) would be.
                    for (;;) (void)text::read_json_file(standalone::resource({"links.json"}));
                },
                [](helpers::Outcome<helpers::Done>) { log("done"); },
                [started] {
                    if (started->load()) tk::call({"destroy", "."});
                });
            tk::mainloop();
            log("closed");
            return true;
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) { standalone::exit_now(standalone::run<BgProbe>(argc, argv)); }
