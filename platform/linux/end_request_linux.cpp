// The signals are turned into bytes on a pipe (the handler does nothing
// else, as only a few calls are safe inside one); a thread of our own reads
// the pipe and calls the notifier as ordinary code.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/end_request.h"

namespace platform {

namespace {

constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

int g_write_end = -1;

extern "C" void on_signal(int sig) {
    const int saved = errno;
    const char b = static_cast<char>(sig);
    // A full pipe already holds requests enough; the byte may be dropped.
    [[maybe_unused]] auto n = ::write(g_write_end, &b, 1);
    errno = saved;
}

void watch(int read_end) {
    for (;;) {
        char b = 0;
        ssize_t n = ::read(read_end, &b, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        detail::notify_end_request();
    }
}

}  // namespace

void catch_end_requests(std::function<void()> notify) {
    detail::set_end_notifier(std::move(notify));
    if (g_write_end >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
    // The handler must never block, whatever piles up.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    g_write_end = fds[1];
    // The watcher takes no signal itself: they go to threads that can be
    // interrupted without harm.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        std::thread(watch, fds[0]).detach();
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // Calls a signal interrupts start again rather than fail halfway.
    sa.sa_flags = SA_RESTART;
    for (int s : SIGNALS) ::sigaction(s, &sa, nullptr);
}

}  // namespace platform
