// Scheduling hints for worker threads.
#pragma once

namespace platform {

// Lowers the calling thread's scheduling priority, so optional background
// work (TLS set-up loads hundreds of certificates) never takes the processor
// from the UI thread. Cosmetic: failures are ignored.
void background_priority();

}  // namespace platform
