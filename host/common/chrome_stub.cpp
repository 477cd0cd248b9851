/*
 * Packs and returns an empty frame as the header; settings, footer and update button do nothing
 * here.
 */
#include "host/common.h"

namespace common {

void load_settings() {}

tk::Widget brand_header(const tk::Widget& root, std::string_view, std::string_view) {
    auto bar = tk::make(root, "ttk::frame");
    bar.pack({{"-side", "top"}, {"-fill", "x"}});
    return bar;
}

void footer(const tk::Widget&) {}

void update_button(const tk::Widget&, std::string_view) {}

}  // namespace common
