/*
 * Turns JSON values of any type into text or a yes/no, so callers need not check the type first.
 */
#include "host/common/json_text.h"

namespace common {

std::string text_form(const nlohmann::ordered_json& v) {
    if (v.is_string()) return v.get<std::string>();
    // Compact, so null gives the word null; the replace handler keeps invalid UTF-8 from throwing.
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool truthy(const nlohmann::ordered_json& v) {
    switch (v.type()) {
        case nlohmann::ordered_json::value_t::null:
        case nlohmann::ordered_json::value_t::discarded:
            return false;
        case nlohmann::ordered_json::value_t::boolean:
            return v.get<bool>();
        case nlohmann::ordered_json::value_t::number_integer:
            return v.get<long long>() != 0;
        case nlohmann::ordered_json::value_t::number_unsigned:
            return v.get<unsigned long long>() != 0;
        case nlohmann::ordered_json::value_t::number_float:
            return v.get<double>() != 0.0;
        case nlohmann::ordered_json::value_t::string:
        case nlohmann::ordered_json::value_t::array:
        case nlohmann::ordered_json::value_t::object:
        case nlohmann::ordered_json::value_t::binary:
            // Only emptiness counts: "" and [] are false, while "0" and [0] are true.
            return !v.empty();
    }
    return false;
}

}  // namespace common
