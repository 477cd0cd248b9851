// The dark look: palette, colour translation, themed styles, title bar.
#pragma once

#include "tk/widget.h"

namespace theme {

// Installs the colour translation into the Tk layer; once per process,
// before the first window. A second call does nothing.
void install();

// The style step for a main window; running it twice changes nothing.
void style(const tk::Widget& root);

}  // namespace theme
