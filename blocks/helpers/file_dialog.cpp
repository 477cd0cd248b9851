#include "blocks/helpers/file_dialog.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "blocks/helpers/run_bg.h"
#include "platform/window.h"
#include "text/utf8_path.h"
#include "tk/dialogs.h"
#include "tk/tk.h"

namespace helpers {
namespace {

using platform::ChooserKind;
using Answer = platform::FileChooserAnswer;

// The toolkit's own dialog, with the same request.
std::string tk_dialog(const FileDialog& d) {
    tk::Options opts;
    if (!d.title.empty()) opts.push_back({"-title", d.title});
    if (!d.folder.empty()) opts.push_back({"-initialdir", d.folder});
    switch (d.kind) {
        case ChooserKind::open:
            return tk::get_open_file(std::move(opts), d.types);
        case ChooserKind::folder:
            return tk::choose_directory(std::move(opts));
        case ChooserKind::save:
            break;
    }
    if (!d.name.empty()) opts.push_back({"-initialfile", d.name});
    if (!d.extension.empty()) opts.push_back({"-defaultextension", d.extension});
    return tk::get_save_file(std::move(opts), d.types);
}

// Tk's id of the top-level window that holds `w`.
std::uint64_t window_id(const tk::Widget& w) {
    try {
        const std::string top = tk::call({"winfo", "toplevel", w.path()});
        return std::stoull(tk::call({"winfo", "id", top}), nullptr, 0);
    } catch (const std::exception&) {
        return 0;
    }
}

// A save name chosen without an ending gets the dialog's, as Tk's own
// save dialog does.
std::string with_extension(std::string path, const FileDialog& d) {
    if (d.kind != ChooserKind::save || d.extension.empty()) return path;
    if (utext::path_from_utf8(path).has_extension()) return path;
    return path + d.extension;
}

// A dialog of ours is open: a second ask meanwhile (another click, a key)
// does not stack a dialog on it.
bool g_open = false;

// Whether `w` is still there; false too once the program's windows are
// gone (Tk's commands go with them).
bool still_there(const tk::Widget& w) {
    try {
        return w.exists();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string ask_path(const tk::Widget& near_widget, const FileDialog& dialog) {
    if (g_open) return {};
    g_open = true;
    struct Closed {
        ~Closed() { g_open = false; }
    } closed;
    // Copies: the event loop below may destroy the caller's widget, and the
    // callback that asked with it.
    const tk::Widget near = near_widget;
    const FileDialog d = dialog;
    if (!platform::desktop_file_chooser()) return tk_dialog(d);

    platform::FileChooserRequest req;
    req.kind = d.kind;
    req.title = d.title;
    req.parent = platform::top_level_handle(window_id(near));
    req.filters = d.types;
    req.name = d.name;
    req.folder = d.folder;
    auto stop = std::make_shared<platform::FileChooserStop>();
    auto answer = std::make_shared<std::optional<Answer>>();
    // However the wait ends without an answer (the window gone, the program
    // ending, an error), the desktop's dialog is taken down.
    struct TakeDown {
        std::shared_ptr<platform::FileChooserStop> stop;
        std::shared_ptr<std::optional<Answer>> answer;
        ~TakeDown() {
            if (!answer->has_value()) stop->stop();
        }
    } take_down{stop, answer};
    run_bg(
        near, [req, stop] { return platform::choose_files(req, *stop); },
        [answer](Outcome<Answer> o) {
            *answer = o.ok() ? std::move(o.value()) : Answer{Answer::Kind::cancelled, {}};
        });
    tk::wait_until([&] { return answer->has_value() || !still_there(near); });
    // A window that went meanwhile takes its answer with it: the page that
    // asked is no longer there to use it.
    if (!answer->has_value() || !still_there(near)) return {};
    const Answer& a = **answer;
    switch (a.kind) {
        case Answer::Kind::chosen:
            return with_extension(a.paths.front(), d);
        case Answer::Kind::cancelled:
            return {};
        case Answer::Kind::unavailable:
            break;
    }
    return tk_dialog(d);
}

}  // namespace helpers
