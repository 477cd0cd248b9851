/*
 * Hands the URL to xdg-open as a detached process; false means the spawn failed.
 */
#include "platform/browser.h"
#include "platform/process.h"

namespace platform {

bool open_in_browser(const std::string& url) {
    try {
        spawn_detached({"xdg-open", url});
        return true;
    } catch (const ProcessError&) {
        return false;
    }
}

}  // namespace platform
