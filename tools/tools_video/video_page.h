// Pieces the video tool pages share besides VideoBase.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "tk/tk.h"

namespace tools_video {

// A read-only combobox of `entries`, the first selected, packed against
// the right edge of `row` with 6 pixels on each side.
tk::Widget choice_box(const tk::Widget& row, std::span<const std::string_view> entries, int width,
                      tk::Options extra = {});
// The index of the box's selected entry; 0 when none is selected.
std::size_t chosen(const tk::Widget& box, std::size_t count);

}  // namespace tools_video
