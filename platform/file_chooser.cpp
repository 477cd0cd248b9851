/*
 * Sets the stop flag and kills a lent child's process group under one lock.
 */
#include "platform/file_chooser.h"

#include "platform/process.h"

namespace platform {

void FileChooserStop::stop() {
    std::lock_guard lock(m_);
    stopped_ = true;
    if (child_) child_->kill_group();
}

bool FileChooserStop::stopped() const {
    std::lock_guard lock(m_);
    return stopped_;
}

}  // namespace platform
