#include "text/json_text.h"

#include <fstream>
#include <iterator>

namespace text {

std::string text_form(const nlohmann::ordered_json& v) {
    if (v.is_string()) return v.get<std::string>();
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
            return !v.get_ref<const std::string&>().empty();
        case nlohmann::ordered_json::value_t::array:
        case nlohmann::ordered_json::value_t::object:
        case nlohmann::ordered_json::value_t::binary:
            return !v.empty();
    }
    return false;
}

int json_depth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                if (++depth > deepest) deepest = depth;
                if (deepest > limit) return deepest;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

std::optional<nlohmann::ordered_json> parse_json(std::string_view text) {
    // Counted before parsing: the parser itself copes with any depth, but
    // dumping or freeing such a value later would not.
    if (json_depth(text) > JSON_MAX_DEPTH) return std::nullopt;
    auto j = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::optional<nlohmann::ordered_json> read_json_file(const std::filesystem::path& file) {
    std::string text;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;  // the stream library reports some read errors by throwing
    }
    return parse_json(text);
}

}  // namespace text
