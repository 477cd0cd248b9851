// Polite requests to end the program from outside its window: the signals
// a desktop session, a terminal or `kill` send on Linux (SIGTERM, SIGINT,
// SIGHUP), a console's close, log-off and shut-down events on Windows.
// Caught, they end the program the way closing its window does, instead of
// killing it midway through a file.
#pragma once

#include <functional>

namespace platform {

// From now on such a request no longer ends the process at once: `notify`
// is called instead, on a thread of this service's own (never inside a
// signal handler), once for every request. `notify` must return quickly;
// it only hands the request to the UI thread. A request that comes during
// a console's close, log-off or shut-down leaves the process a few seconds
// to end by itself before the system ends it. Call once; a second call
// replaces `notify`. Throws std::system_error when the requests cannot be
// caught.
void catch_end_requests(std::function<void()> notify);

namespace detail {
// The backends' shared part: the notifier in force, and calling it.
void set_end_notifier(std::function<void()> notify);
void notify_end_request();
}  // namespace detail

}  // namespace platform
