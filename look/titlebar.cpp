#include <charconv>
#include <exception>

#include "look/theme.h"
#include "platform/window.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace theme {

std::uint32_t colorref(std::string_view hex) {
    if (hex.size() != 7 || hex.front() != '#') return 0;
    auto byte = [&](size_t at) -> int {
        unsigned v = 0;
        auto [end, ec] = std::from_chars(hex.data() + at, hex.data() + at + 2, v, 16);
        return (ec == std::errc() && end == hex.data() + at + 2) ? static_cast<int>(v) : -1;
    };
    int r = byte(1), g = byte(3), b = byte(5);
    if (r < 0 || g < 0 || b < 0) return 0;
    // COLORREF keeps red in the lowest byte: the pairs go in as blue,
    // green, red.
    return (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(r);
}

void dark_titlebar(const tk::Widget& window, bool redraw) {
    // Purely cosmetic: whatever fails, the window works with a light bar.
    try {
        if (!window.exists()) return;
        // The native window and its frame exist once Tk's idle work ran.
        tk::call({"update", "idletasks"});
        std::string id = tk::call({"winfo", "id", window.path()});
        std::uint64_t native = 0;
        auto digits = std::string_view(id);
        if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), native, 16);
        if (ec != std::errc() || end != digits.data() + digits.size()) return;
        platform::dark_title_bar(native, colorref(SIDE), redraw);
    } catch (const std::exception&) {
    }
}

void darken_on_first_map(const tk::Widget& top) {
    tk::bind(top.path(), "<Map>", {"%W"}, top, [top](const std::vector<std::string>& args) {
        if (args.empty() || args[0] != top.path()) return;
        if (tk::attr(top, "_dark_done")) return;
        tk::set_attr(top, "_dark_done", "1");
        dark_titlebar(top, true);
    });
}

}  // namespace theme
