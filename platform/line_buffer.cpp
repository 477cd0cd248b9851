/*
 * Cuts lines off the front of a byte buffer, remembering a CR between calls.
 */
#include "platform/line_buffer.h"

#include <utility>

namespace platform {

bool LineBuffer::next(std::string& line) {
    // The LF may arrive in a later chunk, so the flag waits for a byte.
    if (skip_lf_ && !buf_.empty()) {
        if (buf_[0] == '\n') buf_.erase(0, 1);
        skip_lf_ = false;
    }
    const auto end = buf_.find_first_of("\r\n");
    if (end == std::string::npos) return false;
    line.assign(buf_, 0, end);
    skip_lf_ = buf_[end] == '\r';
    buf_.erase(0, end + 1);
    return true;
}

std::string LineBuffer::take_rest() { return std::exchange(buf_, std::string()); }

}  // namespace platform
