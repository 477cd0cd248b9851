/*
 * Opens https addresses through the opener that was set or, without one, in the system browser; an
 * address with any other beginning is dropped silently.
 */
#include "host/common.h"
#include "platform/browser.h"

namespace common {

namespace {

std::function<void(const std::string&)>& opener() {
    static std::function<void(const std::string&)> fn;
    return fn;
}

}  // namespace

void set_url_opener(std::function<void(const std::string&)> fn) { opener() = std::move(fn); }

void open_url(const std::string& url) {
    if (url.rfind("https://", 0) != 0) return;
    if (opener())
        opener()(url);
    else
        platform::open_in_browser(url);
}

}  // namespace common
