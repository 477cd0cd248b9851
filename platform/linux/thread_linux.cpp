#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/thread.h"

namespace platform {

// On Linux a nice value set for a thread id applies to that thread alone.
// 10 rather than the lowest, 19: at 19 a busy machine can starve the worker
// for many seconds, past the window's last look for its answer.
void background_priority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
}

}  // namespace platform
