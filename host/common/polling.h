// How often the UI thread looks for what a chrome worker handed over.
#pragma once

#include <string_view>

#include "blocks/helpers/run_bg.h"
#include "tk/widget.h"

namespace common {

using helpers::Polling;

// The footer's link refresh: the last look 10.5 s after the footer was built.
inline constexpr Polling LINKS_POLL{500, 500, 21};
// The update check: the last look 15.8 s after the check started.
inline constexpr Polling UPDATE_POLL{800, 500, 31};

// The same as in host/common.h, with other timing (tests use short ones).
tk::Widget footer(const tk::Widget& root, const Polling& timing);
void update_button(const tk::Widget& parent, std::string_view product, const Polling& timing);

}  // namespace common
