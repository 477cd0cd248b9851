// wrap_when_narrow: a row whose far end moves to a line of its own.
#include <memory>
#include <string>
#include <vector>

#include "blocks/helpers.h"

namespace helpers {
namespace {

int pixels(const tk::Widget& w, const char* what) {
    return static_cast<int>(tk::Cmd{"winfo", what, w.path()}.run().integer());
}

// The room a packed widget takes along the row: its width and padding.
int room(const tk::Widget& w) {
    int pad = 0;
    const auto info = tk::Cmd{"pack", "info", w.path()}.run().list();
    for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
        if (info[i] != "-padx") continue;
        // One value stands on both sides; two are left and right.
        const auto sides = tk::obj(std::string_view(info[i + 1])).list();
        for (const auto& p : sides) pad += std::stoi(p);
        if (sides.size() == 1) pad *= 2;
    }
    return pixels(w, "reqwidth") + pad;
}

}  // namespace

void wrap_when_narrow(const tk::Widget& row, std::vector<tk::Widget> far_end) {
    auto line = tk::make(row, "ttk::frame");
    // While the far end is on its own line, the row still asks for the
    // width of one line: what the row asks for never depends on how it is
    // wrapped. Otherwise, in a window that takes the size its content asks
    // for, wrapping would shrink the window, the smaller window would
    // arrive after the row was unwrapped again, the larger one after it
    // was wrapped again, and the row would never settle.
    auto strut = tk::make(row, "ttk::frame", {{"-height", 0}});
    // Made after the widgets they will hold, they would stand above them
    // and hide them.
    tk::call({"lower", line.path()});
    tk::call({"lower", strut.path()});
    auto wrapped = std::make_shared<bool>(false);
    auto fit = [row, line, strut, far_end = std::move(far_end),
                wrapped](const std::vector<std::string>&) {
        if (!row.exists()) return;
        int need = 0;
        for (const auto& c : row.children())
            if (c != line && c != strut && tk::call({"winfo", "manager", c.path()}) == "pack")
                need += room(c);
        if (*wrapped && pixels(strut, "reqwidth") != need) strut.configure({{"-width", need}});
        const bool narrow = need > pixels(row, "width");
        if (narrow == *wrapped) return;
        *wrapped = narrow;
        if (narrow) {
            const std::string first = tk::Cmd{"pack", "slaves", row.path()}.run().list().at(0);
            strut.configure({{"-width", need}});
            strut.pack({{"-side", "bottom"}, {"-before", first}});
            line.pack({{"-side", "bottom"}, {"-fill", "x"}, {"-pady", "6 0"}, {"-before", first}});
            for (const auto& w : far_end) w.pack({{"-in", line.path()}});
        } else {
            for (const auto& w : far_end) w.pack({{"-in", row.path()}});
            tk::call({"pack", "forget", line.path(), strut.path()});
        }
    };
    tk::bind(row.path(), "<Configure>", {}, row, fit);
}

}  // namespace helpers
