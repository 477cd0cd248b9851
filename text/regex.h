// Regular expressions over UTF-8 text in Unicode mode: classes such as \w,
// \s and \b see letters and digits of every script.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace text {

class Regex {
  public:
    // Throws std::invalid_argument when the pattern does not compile.
    explicit Regex(std::string_view pattern);
    // Every match replaced with `literal` (taken as plain text).
    std::string replace_all(std::string_view subject, std::string_view literal) const;

  private:
    struct Code;
    std::shared_ptr<const Code> code_;
};

}  // namespace text
