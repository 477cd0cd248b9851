/*
 * Drops the calling thread to two steps below its process's normal priority.
 */
#include <windows.h>

#include "platform/thread.h"

namespace platform {

void background_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST); }

}  // namespace platform
