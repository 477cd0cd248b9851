// Stopping a child process from another thread, safely against its end.
#pragma once

#include <mutex>

#include "platform/process.h"

namespace platform {

// `stop` kills the running child with its whole process group, and work
// whose child has not started yet never starts one (it looks at `stopped`).
class ChildStop {
  public:
    void stop();  // any thread
    bool stopped() const;

  private:
    friend class ChildStopScope;
    mutable std::mutex m_;
    bool stopped_ = false;
    Child* child_ = nullptr;  // while a child runs and is not yet reaped
};

// Lends a running child to its ChildStop (none: nothing to lend) until
// `release`, which comes before the child is reaped, so a kill never
// reaches a process id that may already belong to someone else.
class ChildStopScope {
  public:
    ChildStopScope(ChildStop* stop, Child& child);
    ~ChildStopScope() { release(); }
    ChildStopScope(const ChildStopScope&) = delete;
    ChildStopScope& operator=(const ChildStopScope&) = delete;
    void release();

  private:
    ChildStop* stop_;
};

}  // namespace platform
