// Text as Tcl 8.6 hands it out, made plain UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tk {

// Tcl keeps text in a modified UTF-8: U+0000 as the two bytes C0 80, and a
// character past U+FFFF as its two UTF-16 halves of three bytes each.
// Returns the same text in standard UTF-8; every other byte is kept.
std::string plain_utf8(std::string_view tcl_text);

}  // namespace tk
