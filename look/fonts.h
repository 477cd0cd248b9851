// Which installed font family stands in for FONT, and the rewriting of
// font options that name FONT so tools keep typing "Segoe UI" everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/value.h"

namespace theme {

struct Families {
    std::string regular;             // shown for FONT
    std::string semibold;            // shown for FONT_SEMIBOLD
    bool bold_for_semibold = false;  // no semibold face: the regular one in bold
    bool native = true;              // FONT itself is installed; nothing is rewritten
};

// Picks the families from the installed ones (names as Tk lists them).
Families choose_families(const std::vector<std::string>& installed);

// The families of this display, decided once from Tk's font list.
const Families& families();

// `desc` with FONT or FONT_SEMIBOLD replaced by the installed family, or
// nothing when it names neither.
std::optional<std::string> map_font(std::string_view desc, const Families& f);

// Rewrites every -font option of `opts` that names FONT.
void map_fonts(tk::Options& opts);

// Where Tk shapes text itself, every named Tk font (TkDefaultFont and the
// rest, but the fixed-width one) takes the family shown for FONT, so each
// line is drawn with one font that has Arabic letters.
void unify_named_fonts();

}  // namespace theme
