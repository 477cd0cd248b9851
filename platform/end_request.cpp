/*
 * Keeps one process-wide notifier behind a mutex.
 */
#include "platform/end_request.h"

#include <mutex>

namespace platform::detail {

namespace {

std::mutex g_mutex;
std::function<void()> g_notify;

}  // namespace

void set_end_notifier(std::function<void()> notify) {
    std::lock_guard lock(g_mutex);
    g_notify = std::move(notify);
}

void notify_end_request() {
    std::function<void()> f;
    {
        std::lock_guard lock(g_mutex);
        // Copied so the call runs unlocked; a notifier may then set another without deadlock.
        f = g_notify;
    }
    if (f) f();
}

}  // namespace platform::detail
