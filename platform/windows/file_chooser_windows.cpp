// Tk's open and save dialogs on Windows are the system's own: nothing to
// add here.
#include "platform/file_chooser.h"

namespace platform {

bool desktop_file_chooser() { return false; }

FileChooserAnswer choose_files(const FileChooserRequest&, FileChooserStop&) { return {}; }

}  // namespace platform
