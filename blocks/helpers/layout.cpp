// header, row, labeled and status_line.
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

tk::Widget status_line(const tk::Widget& parent) {
    auto l = tk::make(parent, "ttk::label",
                      {{"-text", ""}, {"-wraplength", 640}, {"-justify", "right"}});
    // The packer hands out space in packing order, so whatever is packed
    // before (a table, a text box) would take it all in a small window and
    // leave the line, with its errors, unseen. Packed ahead of everything,
    // at the bottom, it keeps its place at every size and still reads as
    // the page's last line.
    tk::Options where{{"-side", "bottom"}, {"-anchor", "e"}, {"-pady", 6}};
    const auto slaves =
        tk::obj(std::string_view(tk::call({"pack", "slaves", parent.path()}))).list();
    if (!slaves.empty()) where.push_back({"-before", slaves.front()});
    l.pack(std::move(where));
    return l;
}

}  // namespace helpers
