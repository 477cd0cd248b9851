#include "blocks/helpers/window_icon.h"

#include <system_error>

#include "blocks/helpers/app_files.h"
#include "text/utf8_path.h"
#include "tk/tk.h"

namespace helpers {

bool use_icon_file(const tk::Widget& root, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    const std::string path = utext::utf8_of(file);
    try {
        if (file.extension() == ".ico") {
            tk::call({"wm", "iconbitmap", root.path(), "-default", path});
        } else {
            std::string img = tk::call({"image", "create", "photo", "-file", path});
            tk::call({"wm", "iconphoto", root.path(), "-default", img});
        }
    } catch (const tk::Error&) {
        // A broken icon file leaves Tk's own icon; the window works without it.
        return false;
    }
    return true;
}

void set_window_icon(const tk::Widget& root) {
    // Windows takes the .ico with all its sizes; X11 and macOS take a photo.
    if (tk::call({"tk", "windowingsystem"}) == "win32" &&
        use_icon_file(root, resource({"app.ico"})))
        return;
    use_icon_file(root, resource({"app.png"}));
}

}  // namespace helpers
