// Text as Tcl 8.6 keeps it, and plain UTF-8 as the rest of the program
// keeps it: the one conversion each way, used wherever text crosses.
#pragma once

#include <string>
#include <string_view>

namespace tk {

// Tcl keeps text in a modified UTF-8: U+0000 as the two bytes C0 80, and a
// character past U+FFFF, once Tcl has worked on it, as its two UTF-16
// halves of three bytes each. Returns the same text in standard UTF-8: the
// halves joined, a lone half (never a character) as U+FFFD; every other
// byte is kept.
std::string plain_utf8(std::string_view tcl_text);

// Plain UTF-8 as Tcl takes it: U+0000 as C0 80, which no C string of Tcl's
// can cut short. A four-byte character is kept whole: Tcl 8.6 reads it as
// its two halves itself.
std::string tcl_utf8(std::string_view plain);

}  // namespace tk
