/*
 * Matches the name from left to right; whatever follows the mark is accepted.
 */
#include "platform/part_name.h"

#include <cctype>

namespace platform {

bool is_part_name(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    // Shorter than 13 characters can't match, and substr(8) below needs at least 8.
    if (name.size() < 8 + PART_MARK.size()) return false;
    for (char c : name.substr(0, 8))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return name.substr(8).starts_with(PART_MARK);
}

}  // namespace platform
