// Unicode text rules the link list and the update check share. Texts are
// UTF-8; lengths count code points. White space is what Python's str.strip
// takes away: general category Zs or bidi class WS, B or S.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace utext {

bool is_space(char32_t c);
std::string strip(std::string_view s);
// The first white-space-separated word, or "" when there is none.
std::string first_word(std::string_view s);
std::string to_lower(std::string_view s);
std::size_t length(std::string_view s);
// The first `n` code points.
std::string prefix(std::string_view s, std::size_t n);
// Splits at every line end: LF, CR, CR LF, VT, FF, U+001C..U+001E, U+0085,
// U+2028 and U+2029; the line ends themselves are dropped.
std::vector<std::string> split_lines(std::string_view s);

// Decodes one code point at `i` and moves `i` past it; a malformed byte
// reads as U+FFFD and moves one byte.
char32_t next(std::string_view s, std::size_t& i);
void append(std::string& out, char32_t c);

}  // namespace utext
