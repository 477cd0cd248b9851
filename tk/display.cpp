#include "tk/display.h"

#include "blocks/bidi.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace tk {
namespace {

std::optional<bool> g_forced;
std::optional<bool> g_x11;  // asked once: the windowing system never changes

}  // namespace

bool needs_visual_text() {
    if (g_forced) return *g_forced;
    if (!initialised()) return false;
    if (!g_x11) g_x11 = call({"tk", "windowingsystem"}) == "x11";
    return *g_x11;
}

void force_visual_text(std::optional<bool> on) { g_forced = on; }

std::string display(std::string_view logical) {
    if (!needs_visual_text()) return std::string(logical);
    return bidi::visual(logical);
}

double text_width(std::string_view text, std::string_view font) {
    return Cmd{"font", "measure", font, "-displayof", ".", text}.run().real();
}

double pixels(const Value& distance) {
    return Cmd{"winfo", "fpixels", ".", distance}.run().real();
}

std::string display_wrapped(std::string_view logical, double width, std::string_view font) {
    if (!needs_visual_text() || !bidi::has_rtl(logical)) return std::string(logical);
    if (!(width > 0)) return bidi::visual(logical);
    const std::string f(font);
    return bidi::visual_wrapped(logical, width,
                                [&f](std::string_view s) { return text_width(s, f); });
}

std::string widget_font(const Widget& w) {
    std::string font = w.cget("-font");
    if (!font.empty()) return font;
    // Themed widgets leave -font empty and take their style's font.
    std::string style;
    try {
        style = w.cget("-style");
    } catch (const Error&) {
        return "TkDefaultFont";  // a classic widget without a font of its own
    }
    if (style.empty()) style = call({"winfo", "class", w.path()});
    font = call({"ttk::style", "lookup", style, "-font"});
    return font.empty() ? "TkDefaultFont" : font;
}

}  // namespace tk
