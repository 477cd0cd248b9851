// table, tv_insert and table_keys.
#include <algorithm>

#include "blocks/helpers.h"

namespace helpers {
namespace {
const std::string KEYS_ATTR = "keys";
constexpr int MIN_ROWS = 3;
constexpr int ROW_PX = 30;  // the rows' height in the theme, and about the heading's
}  // namespace

tk::Widget table(const tk::Widget& parent, const Columns& cols, int height,
                 const std::map<std::string, int>& widths) {
    auto frame = tk::make(parent, "ttk::frame");
    frame.pack({{"-fill", "both"}, {"-expand", 1}, {"-pady", 6}});

    // Callers list columns in reading order; the first one stands at the
    // right edge, so Tk gets them reversed.
    std::vector<std::string> keys;
    for (auto it = cols.rbegin(); it != cols.rend(); ++it) keys.push_back(it->first);
    const std::string key_list = tk::list_obj(keys).str();

    auto tv = tk::make(frame, "ttk::treeview",
                       {{"-columns", key_list}, {"-show", "headings"}, {"-height", height}});
    for (const auto& [key, title] : cols) {
        auto w = widths.find(key);
        tv.item(tk::Site::TreeviewHeading, key, {"heading", key}, {{"-text", title}});
        tv.item(tk::Site::TreeviewColumn, key, {"column", key},
                {{"-width", w == widths.end() ? 110 : w->second}, {"-anchor", "center"}});
    }
    auto sb = tk::make(frame, "ttk::scrollbar",
                       {{"-orient", "vertical"}, {"-command", tv.path() + " yview"}});
    tv.configure({{"-yscrollcommand", sb.path() + " set"}});
    sb.pack({{"-side", "left"}, {"-fill", "y"}});
    tv.pack({{"-side", "left"}, {"-fill", "both"}, {"-expand", 1}});
    // The table asks for its width and a few rows only; the rest of its
    // height is what the page has to spare, so a small window shortens the
    // table before it pushes anything under it out of sight.
    const int rows = std::min(height, MIN_ROWS);
    const auto width = tk::Cmd{"winfo", "reqwidth", tv.path()}.run().integer() +
                       tk::Cmd{"winfo", "reqwidth", sb.path()}.run().integer();
    frame.configure({{"-width", static_cast<int>(width)}, {"-height", (rows + 1) * ROW_PX + 6}});
    tk::call({"pack", "propagate", frame.path(), 0});
    tk::set_attr(tv, KEYS_ATTR, key_list);
    return tv;
}

std::vector<std::string> table_keys(const tk::Widget& table) {
    auto keys = tk::attr(table, KEYS_ATTR);
    if (!keys) return {};
    return tk::obj(std::string_view(*keys)).list();
}

std::string tv_insert(const tk::Widget& table, const std::map<std::string, std::string>& values,
                      std::optional<std::string> iid, const std::vector<std::string>& tags) {
    std::vector<std::string> cells;
    for (const auto& key : table_keys(table)) {
        auto v = values.find(key);
        cells.push_back(v == values.end() ? std::string() : v->second);
    }
    tk::Options opts;
    if (iid) opts.push_back({"-id", *iid});
    opts.push_back({"-values", tk::list_obj(cells).str()});
    opts.push_back({"-tags", tk::list_obj(tags).str()});
    return table.item(tk::Site::TreeviewItem, "", {"insert", "", "end"}, std::move(opts)).str();
}

}  // namespace helpers
