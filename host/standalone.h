// The launcher and the main window.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/helpers/app_files.h"
#include "blocks/helpers/window_icon.h"
#include "host/tool_class.h"
#include "tk/widget.h"

namespace standalone {

// What `run` decided to do with a command line.
enum class Start { Background, Headless, Early, Window };

// The dispatch rule alone: only argv[1] is compared, exactly.
// `early` is called when the class offers it and nothing before matched;
// Start::Early means it claimed the start.
Start dispatch(const ToolClass& T, const std::vector<std::string>& argv);

// Start-up before dispatch (look, built-in settings, app data folder),
// then dispatch; opens the window and runs the event loop when nothing else
// claims the start. Returns the process's exit status.
int run(const ToolClass& T, int argc, char** argv);

template <Tool T>
int run(int argc, char** argv) {
    return run(tool_class<T>(), argc, argv);
}

// Ends the process with `status` at once. Detached workers (link refresh,
// update check, a reading) may still be inside libraries when the window
// closes; running static destructors and exit handlers under them could
// crash, so a program's entry ends through this after `run` returns.
[[noreturn]] void exit_now(int status);

// The main window; it is the Tk root itself.
class ToolWindow {
  public:
    explicit ToolWindow(ToolClass T);
    ToolWindow(const ToolWindow&) = delete;
    ToolWindow& operator=(const ToolWindow&) = delete;

    // Destroys the page frame's children, makes a fresh tool instance and
    // builds it into the page frame.
    void render();

    const ToolClass& T() const { return T_; }
    const std::string& pid() const { return pid_; }
    // The padded frame under the header, and the page's own frame inside it
    // (it scrolls when the page is taller than the window).
    const tk::Widget& content() const { return content_; }
    const tk::Widget& page() const { return page_; }
    ToolInstance* tool() const { return tool_.get(); }

  private:
    ToolClass T_;
    std::string pid_;
    tk::Widget root_;
    tk::Widget content_;
    tk::Widget page_;
    std::unique_ptr<ToolInstance> tool_;
};

// The resource folder and the program's icon live with the blocks, where a
// background copy's window finds them too.
using helpers::resource;
using helpers::resource_dir;
using helpers::set_window_icon;
using helpers::use_icon_file;

// The session's end, where the window system reports it to the window
// (Windows), closes the main window as its close button does.
void close_on_session_end();

// Where the platform has per-process DPI awareness, turns it on; errors ignored.
void dpi_aware();
// The style step (themed styles, dark title bar, clipboard keys); harmless twice.
void apply_style(const tk::Widget& root);

}  // namespace standalone
