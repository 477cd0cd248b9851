/*
 * Reads JSON from text or bounded files and interprets its values. A file read goes through
 * `read_bounded`, then `parse_json`, which checks nesting before it builds a value. Failures come
 * back as a state or an empty optional: `read_json_data` keeps missing and damaged apart, while
 * `read_json_file` merges them.
 */
#include "text/json_text.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace text {

std::string text_form(const nlohmann::ordered_json& v) {
    if (v.is_string()) return v.get<std::string>();
    // Compact output with non-ASCII characters left as they are. Invalid UTF-8 inside a value is
    // replaced, where the default handler would throw.
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Only emptiness counts for strings and containers, so "0", "false" and [0] are all true.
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

// A plain scan that does not validate. The escape flag keeps a quoted \" from ending its string,
// so {"a":"\"["} has depth 1.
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
                // Stops at the first bracket past the limit, so the result is then `limit` + 1,
                // not the true depth.
                if (deepest > limit) return deepest;
                break;
            case ']':
            case '}':
                // A stray closing bracket must not take the count below zero, or later nesting
                // would be undercounted.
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
    // With exceptions off, a syntax error yields a discarded value, which is turned into an empty
    // result below.
    auto j = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

FileBytes read_bounded(const std::filesystem::path& file, std::size_t max_bytes) {
    FileBytes out;
    out.state = read_bounded(file, max_bytes, out.bytes);
    return out;
}

FileState read_bounded(const std::filesystem::path& file, std::size_t max_bytes,
                       std::string& bytes) {
    bytes.clear();
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // Tested before `ec`, which may also be set for a missing file; the other order would report
    // it as damaged.
    if (status.type() == std::filesystem::file_type::not_found) return FileState::Missing;
    // Anything but a whole read from here on is damage.
    auto damaged = [&] {
        bytes.clear();
        return FileState::Damaged;
    };
    // A folder or a pipe in its place is no data, and a pipe would block.
    if (ec || status.type() != std::filesystem::file_type::regular) return damaged();
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > max_bytes) return damaged();
    // Also covers a failed allocation while the buffer grows, which then counts as damage.
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) return damaged();
        // The file may have grown since it was measured: reading stops one
        // byte past the bound, which tells.
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t got = 0;
        for (;;) {
            // The first pass asks for exactly the measured size and so may succeed without
            // reaching the end; another pass is needed to see it. With 10 bytes and a bound of
            // 100, the second pass asks for 91, gets none and ends the loop.
            in.read(bytes.data() + got, static_cast<std::streamsize>(bytes.size() - got));
            got += static_cast<std::size_t>(in.gcount());
            if (!in || got > max_bytes) break;
            // While `got` is within the bound this leaves room for at least one more byte, so each
            // further pass either makes progress or meets the end or an error.
            bytes.resize(std::min(max_bytes + 1, bytes.size() + 65536));
        }
        bytes.resize(got);
        // Running into the end of the file also puts the stream in a failed state, so only the bad
        // bit marks a real read error.
        if (in.bad()) return damaged();
    } catch (const std::exception&) {
        return damaged();  // the stream library reports some read errors by throwing
    }
    if (bytes.size() > max_bytes) return damaged();
    return FileState::Ok;
}

JsonFile read_json_data(const std::filesystem::path& file, std::size_t max_bytes) {
    JsonFile out;
    FileBytes b = read_bounded(file, max_bytes);
    out.state = b.state;
    if (b.state != FileState::Ok) return out;
    // The file was read whole, but unusable content still counts as damaged, and `value` stays
    // null.
    if (auto v = parse_json(b.bytes))
        out.value = std::move(*v);
    else
        out.state = FileState::Damaged;
    return out;
}

std::optional<nlohmann::ordered_json> read_json_file(const std::filesystem::path& file,
                                                     std::size_t max_bytes) {
    JsonFile f = read_json_data(file, max_bytes);
    if (f.state != FileState::Ok) return std::nullopt;
    // Moved out of the local result, so a large value is not copied into the optional.
    return std::move(f.value);
}

}  // namespace text
