// The desktop's own open, save and folder dialogs, asked for from a worker
// thread: on Linux the XDG desktop portal's file chooser, else the
// desktop's dialog program (kdialog under KDE, zenity); on Windows nothing
// (Tk's dialogs there are the system's own). What the desktop cannot show
// comes back as `unavailable`, and the caller uses the toolkit's dialog.
//
// Setting QRN_FILE_DIALOG=tk in the environment keeps to the toolkit's
// dialogs everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_stop.h"

namespace platform {

enum class ChooserKind { open, save, folder };

struct FileChooserRequest {
    ChooserKind kind = ChooserKind::open;
    std::string title;
    // Tk's id of the top-level window the dialog belongs to (0: none).
    std::uint64_t parent = 0;
    // (name, patterns such as "*.mp4 *.mkv"); the first is the one shown.
    std::vector<std::pair<std::string, std::string>> filters;
    std::string name;               // save: the suggested file name
    std::string folder;             // the folder shown first ("": the desktop's choice)
    bool confirm_overwrite = true;  // save: ask before replacing a file
};

struct FileChooserAnswer {
    enum class Kind { chosen, cancelled, unavailable };
    Kind kind = Kind::unavailable;
    std::vector<std::string> paths;  // chosen: UTF-8 paths
};

// Ends a dialog from another thread: the dialog program is killed with its
// process group, a portal request is closed, and a dialog that has not
// started yet never starts.
using FileChooserStop = ChildStop;

// False where asking would only ever give `unavailable` (Windows, or
// QRN_FILE_DIALOG=tk): the caller may go to the toolkit's dialog at once.
bool desktop_file_chooser();

// Shows the dialog and waits for the user, as long as they take. Worker
// thread only; never throws. A dialog that failed or was stopped counts as
// cancelled.
FileChooserAnswer choose_files(const FileChooserRequest& request, FileChooserStop& stop);

}  // namespace platform
