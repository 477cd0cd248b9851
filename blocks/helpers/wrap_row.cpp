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

// A pack option of a packed widget ("-side", "-padx"), as Tk prints it.
std::string pack_option(const tk::Widget& w, std::string_view name) {
    const auto info = tk::Cmd{"pack", "info", w.path()}.run().list();
    for (std::size_t i = 0; i + 1 < info.size(); i += 2)
        if (info[i] == name) return info[i + 1];
    return {};
}

// The room a packed widget takes along the row: its width and padding.
int room(const tk::Widget& w) {
    int pad = 0;
    // One value stands on both sides; two are left and right.
    const auto sides = tk::obj(std::string_view(pack_option(w, "-padx"))).list();
    for (const auto& p : sides) pad += std::stoi(p);
    if (sides.size() == 1) pad *= 2;
    return pixels(w, "reqwidth") + pad;
}

struct Wrap {
    bool wrapped = false;
    // Each far-end widget's side in the row, to go back to.
    std::vector<std::string> sides;
};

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
    auto state = std::make_shared<Wrap>();
    auto fit = [row, line, strut, far_end = std::move(far_end),
                state](const std::vector<std::string>&) {
        if (!row.exists()) return;
        int need = 0;
        for (const auto& c : row.children())
            if (c != line && c != strut && tk::call({"winfo", "manager", c.path()}) == "pack")
                need += room(c);
        if (state->wrapped && pixels(strut, "reqwidth") != need)
            strut.configure({{"-width", need}});
        const bool narrow = need > pixels(row, "width");
        if (narrow == state->wrapped) return;
        state->wrapped = narrow;
        if (narrow) {
            const std::string first = tk::Cmd{"pack", "slaves", row.path()}.run().list().at(0);
            strut.configure({{"-width", need}});
            strut.pack({{"-side", "bottom"}, {"-before", first}});
            line.pack({{"-side", "bottom"}, {"-fill", "x"}, {"-pady", "6 0"}, {"-before", first}});
            // The new line starts at its right end, as a wrapped line of
            // Arabic words does, and keeps the order the widgets stood in:
            // from the right, those packed at the row's right in packing
            // order, then those packed at its left from the last one.
            state->sides.clear();
            std::vector<tk::Widget> from_right, from_left;
            for (const auto& w : far_end) {
                // One the page has taken away stays away.
                const bool packed = tk::call({"winfo", "manager", w.path()}) == "pack";
                state->sides.push_back(packed ? pack_option(w, "-side") : "");
                if (packed) (state->sides.back() == "left" ? from_left : from_right).push_back(w);
            }
            std::vector<tk::Widget> order = std::move(from_right);
            order.insert(order.end(), from_left.rbegin(), from_left.rend());
            for (const auto& w : order) w.pack({{"-in", line.path()}, {"-side", "right"}});
        } else {
            for (std::size_t i = 0; i < far_end.size(); ++i)
                if (!state->sides.at(i).empty())
                    far_end[i].pack({{"-in", row.path()}, {"-side", state->sides.at(i)}});
            tk::call({"pack", "forget", line.path(), strut.path()});
        }
    };
    tk::bind(row.path(), "<Configure>", {}, row, fit);
}

}  // namespace helpers
