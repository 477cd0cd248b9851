// A horizontal progress bar that fills from the right.
//
// Tk 8.6 places a horizontal ttk::progressbar's bar at the left end of its
// trough whatever the style's layout says (the widget sets the bar's box
// itself), so a right-to-left page cannot get a bar that grows from the
// right through `ttk::style layout`. This element draws the bar the
// widget placed mirrored within the widget: the same length, from the
// right end. Value, maximum and every other option stay as they are.
#pragma once

#include <string_view>

namespace tk {

// Registers the mirrored bar as `Horizontal.Progressbar.pbar` of theme
// `theme`, so every horizontal progress bar in that theme takes it. Its
// options: -background (the bar's colour) and -bordercolor (its outline).
// UI thread, after tk::init; false when Tk offers no themed elements.
bool mirror_horizontal_progress_bars(std::string_view theme);

}  // namespace tk
