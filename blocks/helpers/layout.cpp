// header, row, labeled, status_line and show_folding.
#include <algorithm>
#include <string>
#include <vector>

#include "blocks/helpers.h"

namespace helpers {

void header(const tk::Widget& parent, std::string_view title, std::string_view desc) {
    tk::make(parent, "ttk::label", {{"-text", title}, {"-style", "Title.TLabel"}})
        .pack({{"-anchor", "e"}});
    tk::make(
        parent, "ttk::label",
        {{"-text", desc}, {"-style", "Desc.TLabel"}, {"-wraplength", 640}, {"-justify", "right"}})
        .pack({{"-anchor", "e"}, {"-pady", "2 12"}});
}

tk::Widget row(const tk::Widget& parent, int pady) {
    auto f = tk::make(parent, "ttk::frame");
    f.pack({{"-fill", "x"}, {"-pady", pady}});
    return f;
}

tk::Widget labeled(const tk::Widget& parent, std::string_view text, const tk::Var& var, int width,
                   tk::Options entry_opts, Direction dir) {
    tk::make(parent, "ttk::label", {{"-text", text}}).pack({{"-side", "right"}});
    tk::Options opts{{"-width", width}};
    if (!tk::find(entry_opts, "-justify")) opts.push_back({"-justify", "center"});
    opts.insert(opts.end(), entry_opts.begin(), entry_opts.end());
    auto e = line_field(parent, var, std::move(opts), dir);
    e.pack({{"-side", "right"}, {"-padx", "6 14"}});
    return e;
}

namespace {

// Where a status line stands: at the bottom, before `before` in packing
// order (nothing: ahead of everything).
void pack_status(const tk::Widget& l, const std::string& before) {
    tk::Options where{{"-side", "bottom"}, {"-anchor", "e"}, {"-pady", 6}};
    if (!before.empty()) where.push_back({"-before", before});
    l.pack(std::move(where));
}

std::vector<std::string> packed_in(const tk::Widget& parent) {
    return tk::obj(std::string_view(tk::call({"pack", "slaves", parent.path()}))).list();
}

}  // namespace

tk::Widget status_line(const tk::Widget& parent) {
    auto l = tk::make(parent, "ttk::label",
                      {{"-text", ""}, {"-wraplength", 640}, {"-justify", "right"}});
    // The packer hands out space in packing order, so whatever is packed
    // before (a table, a text box) would take it all in a small window and
    // leave the line, with its errors, unseen. Packed ahead of everything,
    // at the bottom, it keeps its place at every size and still reads as
    // the page's last line.
    const auto slaves = packed_in(parent);
    pack_status(l, slaves.empty() ? std::string() : slaves.front());
    return l;
}

void show_folding(const tk::Widget& line, std::string_view message) {
    line.configure({{"-text", message}});
    const bool packed = tk::call({"winfo", "manager", line.path()}) == "pack";
    if (message.empty() == !packed) return;
    const auto slaves = packed_in(line.parent());
    if (message.empty()) {
        // It comes back before the widget that followed it.
        const auto at = std::find(slaves.begin(), slaves.end(), line.path());
        tk::set_attr(line, "fold_before",
                     at != slaves.end() && at + 1 != slaves.end() ? *(at + 1) : "");
        tk::call({"pack", "forget", line.path()});
        return;
    }
    std::string before = tk::attr(line, "fold_before").value_or("");
    if (std::find(slaves.begin(), slaves.end(), before) == slaves.end())
        before = slaves.empty() ? std::string() : slaves.front();
    pack_status(line, before);
}

}  // namespace helpers
