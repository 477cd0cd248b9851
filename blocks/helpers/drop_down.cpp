// The one read-only drop-down every page uses.
#include "blocks/helpers.h"

namespace helpers {

// Builds a read-only combobox and translates between its selection and an optional index. Both
// forms fill the box through set_choices, which can also refill it later, and chosen_index reads
// the selection back.
tk::Widget drop_down(const tk::Widget& parent, const std::vector<std::string>& entries, int width,
                     std::optional<std::size_t> chosen, tk::Options extra) {
    tk::Options opts{{"-state", "readonly"}, {"-width", width}};
    // The caller's options go last because Tk lets a repeated option's later value win, so `extra`
    // can override the state or width.
    opts.insert(opts.end(), extra.begin(), extra.end());
    auto box = tk::make(parent, "ttk::combobox", std::move(opts));
    box.pack({{"-side", "right"}, {"-padx", 6}});
    set_choices(box, entries, chosen);
    return box;
}

tk::Widget drop_down(const tk::Widget& parent, std::span<const std::string_view> entries, int width,
                     std::optional<std::size_t> chosen, tk::Options extra) {
    return drop_down(parent, std::vector<std::string>(entries.begin(), entries.end()), width,
                     chosen, std::move(extra));
}

void set_choices(const tk::Widget& box, const std::vector<std::string>& entries,
                 std::optional<std::size_t> chosen) {
    // A Tcl list made by Tcl itself, so any entry arrives intact.
    box.configure({{"-values", tk::list_obj(entries).str()}});
    // With three entries, 2 selects the last one, while 3 or no index leaves the box's current
    // text as it is.
    if (chosen && *chosen < entries.size()) box.call({"current", static_cast<long long>(*chosen)});
}

std::optional<std::size_t> chosen_index(const tk::Widget& box, std::size_t count) {
    long long i = -1;
    try {
        i = box.call({"current"}).integer();
    } catch (const tk::Error&) {
        // Not a number: nothing chosen.
    }
    // Tk answers -1 when the text matches no entry; `count` also keeps the result usable as an
    // index into the caller's list.
    if (i < 0 || static_cast<std::size_t>(i) >= count) return std::nullopt;
    return static_cast<std::size_t>(i);
}

}  // namespace helpers
