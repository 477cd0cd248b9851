#include "host/standalone.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "blocks/helpers.h"
#include "blocks/helpers/app_files.h"
#include "blocks/helpers/run_bg.h"
#include "blocks/helpers/window_icon.h"
#include "host/common.h"
#include "look/display_text.h"
#include "look/theme.h"
#include "platform/end_request.h"
#include "platform/system.h"
#include "text/utf8_path.h"
#include "tk/hooks.h"
#include "tk/tk.h"

namespace standalone {

Start dispatch(const ToolClass& T, const std::vector<std::string>& argv) {
    const bool has_first = argv.size() >= 2;
    if (T.background && has_first && argv[1] == "--background") return Start::Background;
    if (T.headless && has_first && argv[1] == "--backup") return Start::Headless;
    if (T.early && T.early(argv)) return Start::Early;
    return Start::Window;
}

namespace {

// How long an ending program waits for its workers' clean-up (a stopped
// FFmpeg reaped, its part file removed); a killed process goes in
// milliseconds, a part file in less.
constexpr auto CLEAN_UP_WAIT = std::chrono::seconds(5);

// A polite end request (a signal, the session ending) closes the main
// window as its close button does, on the UI thread: the pages' ends stop
// their work, and the event loop then returns as after a close.
void close_main_window() {
    if (!tk::initialised() || !tk::Widget::root().exists()) return;
    std::string handler = tk::call({"wm", "protocol", ".", "WM_DELETE_WINDOW"});
    if (handler.empty())
        tk::Widget::root().destroy();
    else
        tk::call({"uplevel", "#0", handler});
}

// Every main window, a background copy's hidden one included, closes at
// the session's end.
// Set once an end request has come: Tk going away under start-up code is
// then the end asked for, not a failure.
std::atomic<bool> g_end_requested{false};

void catch_end_requests() {
    try {
        platform::catch_end_requests([] {
            g_end_requested = true;
            tk::post(close_main_window);
        });
    } catch (const std::system_error&) {
        // Requests keep the system's default: the process ends at once.
    }
}

// A window's requests are caught from the moment its Tk root exists, not
// from the process's start: catching them starts a thread, and once a
// process has a second thread every character Xlib reads while Tk opens
// the display (its compose table, a character at a time) takes a lock,
// tens of milliseconds of start-up. A request before then ends the process
// at once, while nothing of the user's is open yet.
class SessionEnd : public tk::OptionFilter {
  public:
    void root_created(const tk::Widget&) override {
        close_on_session_end();
        catch_end_requests();
    }
};

void end_with_the_session() {
    static bool filter_added = false;
    if (!std::exchange(filter_added, true)) tk::add_filter(std::make_shared<SessionEnd>());
}

// Waits for the workers' clean-up, then passes `status` on.
int ended(int status) {
    helpers::wait_exit_holds(CLEAN_UP_WAIT);
    return status;
}

}  // namespace

void close_on_session_end() {
    // On Windows the window system tells a window of log-off and shut-down,
    // and Tk hands that to this protocol; X11 sessions send a signal.
    try {
        if (tk::call({"tk", "windowingsystem"}) != "win32") return;
        tk::call({"wm", "protocol", ".", "WM_SAVE_YOURSELF",
                  tk::command(tk::Widget::root(), close_main_window)});
    } catch (const tk::Error&) {
        // The session's end then ends the program as it would anyway.
    }
}

int run(const ToolClass& T, int argc, char** argv) {
    platform::cache_compose_table(helpers::APP_DIR_NAME);
    theme::install();
    display_text::install();
    common::load_settings();
    common::app_dir();

    std::vector<std::string> args(argv, argv + argc);
    switch (dispatch(T, args)) {
        case Start::Background:
            end_with_the_session();
            catch_end_requests();
            try {
                T.background();
            } catch (const tk::Error& e) {
                // Closed by an end request while it was starting.
                if (g_end_requested) return ended(0);
                // A copy started at sign-in before a display exists has no
                // window to say this in.
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            return ended(0);
        case Start::Headless:
            T.headless(std::vector<std::string>(args.begin() + 2, args.end()));
            return 0;
        case Start::Early:
            return 0;
        case Start::Window:
            break;
    }
    end_with_the_session();
    // The window makes the Tk root itself, after DPI awareness.
    std::optional<ToolWindow> window;
    try {
        window.emplace(T);
    } catch (const tk::Error& e) {
        // Closed by an end request while it was being built.
        if (g_end_requested) return ended(0);
        // Tk could not start (no display): there is no window to show the
        // message in.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    tk::mainloop();
    // Worker threads (link refresh, update check) are detached: returning
    // here ends the program without waiting for them, once the ones
    // cleaning up after stopped work are done.
    return ended(0);
}

ToolWindow::ToolWindow(ToolClass T) : T_(std::move(T)) {
    dpi_aware();
    tk::init(utext::utf8_of(platform::executable_path()).c_str());
    root_ = tk::Widget::root();
    pid_ = T_.product_id;
    tk::call({"wm", "title", ".", T_.name + " — " + std::string(common::BRAND)});
    tk::call({"wm", "geometry", ".", "1000x760"});
    tk::call({"wm", "minsize", ".", 780, 540});
    apply_style(root_);
    set_window_icon(root_);
    tk::Widget buttons = common::brand_header(root_, T_.name, T_.category);
    common::footer(root_);
    common::update_button(buttons, pid_);
    content_ = tk::make(root_, "ttk::frame", {{"-padding", 24}});
    content_.pack({{"-fill", "both"}, {"-expand", 1}});
    // A page taller than the window (the smallest is 780x540) scrolls as a
    // whole; one that fits takes the full height.
    helpers::ScrollFrame scroll(content_, helpers::ScrollFrame::Fit::Stretch);
    scroll.frame().pack({{"-fill", "both"}, {"-expand", 1}});
    page_ = scroll.inner();
    render();
}

void ToolWindow::render() {
    for (const auto& child : page_.children()) child.destroy();
    tool_ = T_.make();
    tool_->build(page_);
}

[[noreturn]] void exit_now(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

void dpi_aware() { platform::dpi_aware(); }

void apply_style(const tk::Widget& root) { theme::style(root); }

}  // namespace standalone
