// A child's output split into lines as its bytes arrive: LF, CR and CR LF
// each end one line.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class LineBuffer {
  public:
    void append(const char* data, std::size_t n) { buf_.append(data, n); }
    // The next complete line without its end; false when none is complete.
    bool next(std::string& line);
    // Whatever has not been taken as a line, leaving the buffer empty.
    std::string take_rest();
    bool empty() const { return buf_.empty(); }

  private:
    std::string buf_;
    bool skip_lf_ = false;  // the last line ended in "\r": a "\n" next belongs to it
};

}  // namespace platform
