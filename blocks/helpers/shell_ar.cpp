#include "blocks/helpers/shell.h"
#include "text/bidi.h"

namespace helpers {

// Image drawers place characters left to right and neither join Arabic
// letters nor reorder: the text must reach them shaped and in visual order.
std::string ar(std::string_view s) { return bidi::visual(s); }

}  // namespace helpers
