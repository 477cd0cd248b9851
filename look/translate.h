// The colour translation as the Tk layer sees it: the raw test and the
// translation of one option list for one widget.
#pragma once

#include "tk/widget.h"

namespace theme {

// True when the widget or any widget above it has raw colours set.
bool _is_raw(const tk::Widget& w);

// `opts` with every known light colour replaced for widget `w`; the list
// given is not changed.
tk::Options _translate(const tk::Widget& w, const tk::Options& opts);

}  // namespace theme
