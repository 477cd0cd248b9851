/*
 * One mutex guards both the flag and the lent pointer, so whichever of stop and lending comes
 * second sees the other and the child is killed.
 */
#include "platform/child_stop.h"

namespace platform {

void ChildStop::stop() {
    std::lock_guard lock(m_);
    stopped_ = true;
    if (child_) child_->kill_group();
}

bool ChildStop::stopped() const {
    std::lock_guard lock(m_);
    return stopped_;
}

ChildStopScope::ChildStopScope(ChildStop* stop, Child& child) : stop_(stop) {
    if (!stop_) return;
    std::lock_guard lock(stop_->m_);
    stop_->child_ = &child;
    // A stop that came while the child was starting.
    if (stop_->stopped_) child.kill_group();
}

void ChildStopScope::release() {
    if (!stop_) return;
    // Waits for a kill in progress; clearing stop_ then makes the destructor's call harmless.
    std::lock_guard lock(stop_->m_);
    stop_->child_ = nullptr;
    stop_ = nullptr;
}

}  // namespace platform
