// How a JSON value from the network or a settings file reads as text or as
// a yes/no, whatever its type.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace text {

// A string unchanged; any other value as JSON writes it ("5", "1.5", "true").
std::string text_form(const nlohmann::ordered_json& v);
// False for null, false, zero, "" and empty arrays or objects.
bool truthy(const nlohmann::ordered_json& v);

// The JSON value in `file`; nothing when it is missing, unreadable (a
// folder, no permission) or not valid JSON.
std::optional<nlohmann::ordered_json> read_json_file(const std::filesystem::path& file);

}  // namespace text
