#include "host/standalone.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <system_error>

#include "blocks/window_icon.h"
#include "host/common.h"
#include "look/display_text.h"
#include "look/theme.h"
#include "platform/system.h"
#include "text/utf8_path.h"
#include "tk/tk.h"

namespace standalone {

Start dispatch(const ToolClass& T, const std::vector<std::string>& argv) {
    const bool has_first = argv.size() >= 2;
    if (T.background && has_first && argv[1] == "--background") return Start::Background;
    if (T.headless && has_first && argv[1] == "--backup") return Start::Headless;
    if (T.early && T.early(argv)) return Start::Early;
    return Start::Window;
}

int run(const ToolClass& T, int argc, char** argv) {
    theme::install();
    display_text::install();
    common::load_settings();
    common::app_dir();

    std::vector<std::string> args(argv, argv + argc);
    switch (dispatch(T, args)) {
        case Start::Background:
            try {
                T.background();
            } catch (const tk::Error& e) {
                // A copy started at sign-in before a display exists has no
                // window to say this in.
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            return 0;
        case Start::Headless:
            T.headless(std::vector<std::string>(args.begin() + 2, args.end()));
            return 0;
        case Start::Early:
            return 0;
        case Start::Window:
            break;
    }
    // The window makes the Tk root itself, after DPI awareness.
    std::optional<ToolWindow> window;
    try {
        window.emplace(T);
    } catch (const tk::Error& e) {
        // Tk could not start (no display): there is no window to show the
        // message in.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    tk::mainloop();
    // Worker threads (link refresh, update check) are detached: returning
    // here ends the program without waiting for them.
    return 0;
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
    render();
}

void ToolWindow::render() {
    for (const auto& child : content_.children()) child.destroy();
    tool_ = T_.make();
    tool_->build(content_);
}

[[noreturn]] void exit_now(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

void dpi_aware() { platform::dpi_aware(); }

void apply_style(const tk::Widget& root) { theme::style(root); }

}  // namespace standalone
