// HTML character references decoded the way an HTML5 parser does in text.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Replaces named (longest match of the HTML5 table, ";" optional where the
// table allows), decimal and hexadecimal references in `text`. Anything
// that is not a reference stays as it was.
std::string decode_html_refs(std::string_view text);

}  // namespace text
