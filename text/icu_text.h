// UTF-16 helpers over ICU shared by the files of the bidi module; not for
// use outside text/.
#pragma once

#include <string>
#include <string_view>

namespace bidi::detail {

// Malformed input reads as U+FFFD; an ICU failure gives an empty string.
std::u16string to16(std::string_view s);
std::string to8(std::u16string_view s);

// Joined presentation forms in logical order; lam followed by alef
// becomes one ligature, so the text may get shorter. Harakat stay
// combining marks.
std::u16string shape16(const std::u16string& in);

}  // namespace bidi::detail
