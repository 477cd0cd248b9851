/*
 * Formats option values as text and finds options by name.
 */
#include "tk/value.h"

#include <charconv>

namespace tk {

std::string Value::str() const {
    if (is_text()) return text();
    if (is_int()) return std::to_string(integer());
    char buf[64];
    // Gives the shortest text that reads back as the same double: 2.0 becomes "2".
    auto res = std::to_chars(buf, buf + sizeof buf, real());
    return std::string(buf, res.ptr);
}

const Value* find(const Options& opts, std::string_view name) {
    for (const auto& o : opts)
        if (o.name == name) return &o.value;
    return nullptr;
}

}  // namespace tk
