// The open, save and folder dialogs, the one way pages ask for a path.
//
// The desktop's own dialog is asked for first (platform/file_chooser.h: the
// XDG portal, else zenity or kdialog), on a worker through run_bg; Tk's
// dialog comes up only where the desktop has none (and always on Windows,
// where Tk's dialogs are the system's).
//
// The call is synchronous, like Tk's dialogs: it returns the path once the
// user has answered, and until then runs the event loop inside it, so the
// window is redrawn and answers (timers run, a reading goes on). A second
// ask while a dialog is open returns "" at once, whichever dialog it is.
// One whose window closes meanwhile returns "" too, even when the answer
// came with the close (its dialog is taken down): a caller acts only on a
// path, and its page is still there when it gets one. The caller's state
// may have changed under the dialog; what it checked before asking, it
// checks again after.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/file_chooser.h"
#include "tk/widget.h"

namespace helpers {

using FileTypes = std::vector<std::pair<std::string, std::string>>;  // (description, patterns)

struct FileDialog {
    platform::ChooserKind kind = platform::ChooserKind::open;
    std::string title{};      // "": the desktop's own title
    FileTypes types{};        // the first one is shown first
    std::string name{};       // save: the suggested file name
    std::string folder{};     // where the dialog starts ("": its own choice)
    std::string extension{};  // save: added (".wav") to a name chosen without one
};

// The chosen path; "" when the user cancelled. `near`: a widget of the
// window the dialog belongs to.
std::string ask_path(const tk::Widget& near, const FileDialog& dialog);

}  // namespace helpers
