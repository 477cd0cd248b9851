// How a JSON value from the network or a settings file reads as text or as
// a yes/no, whatever its type.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// A string unchanged; any other value as JSON writes it ("5", "1.5", "true").
std::string text_form(const nlohmann::ordered_json& v);
// False for null, false, zero, "" and empty arrays or objects.
bool truthy(const nlohmann::ordered_json& v);

// How deep arrays and objects may nest in JSON read from a file or the
// network. Deeper values are refused as not usable: writing or destroying
// them recursively would run out of stack.
inline constexpr int JSON_MAX_DEPTH = 64;

// The deepest nesting of arrays and objects in JSON text (brackets inside
// strings do not count); it stops counting once past `limit`.
int json_depth(std::string_view text, int limit = JSON_MAX_DEPTH);

// JSON text from a file or the network as a value; nothing when it is not
// valid JSON or nests deeper than JSON_MAX_DEPTH.
std::optional<nlohmann::ordered_json> parse_json(std::string_view text);

// The JSON value in `file`; nothing when it is missing, unreadable (a
// folder, no permission), not valid JSON or nested too deep.
std::optional<nlohmann::ordered_json> read_json_file(const std::filesystem::path& file);

}  // namespace text
