// Each tool keeps its settings and records in a JSON file of its own in the
// tool data folder ("data" in the app data folder). A tool's page and its
// background copy read and write the same file; a save replaces the file
// whole, so a reader sees the old or the new content, never a part.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace helpers {

using Json = nlohmann::ordered_json;

// The tool data folder, looked up anew at each call (the app data folder
// follows the environment) and made when missing.
// Throws std::system_error when the folder cannot be made.
std::filesystem::path data_dir();

// Full path of the data file `name` in the tool data folder; makes the
// folder. Throws std::system_error when the folder cannot be made.
std::filesystem::path data_path(std::string_view name);

// The parsed content of the data file, or `def` when there is nothing
// usable: no folder, no file, not readable, not UTF-8 or not JSON. Never
// throws. The shape is not checked; each tool looks after its own fields.
Json load_json(std::string_view name, const Json& def);

// Writes `data` as the data file's whole new content.
// Throws std::system_error on any failure (no space, no access, a number
// that JSON cannot hold, text that is not UTF-8); the data file then keeps
// its previous complete content.
void save_json(std::string_view name, const Json& data);

// The text a data file holds: UTF-8 with non-ASCII characters as
// themselves, one space of indent per level, one member or element per
// line, CR LF line ends, ": " after keys, "," ending every line but an
// object's or array's last, "[]" and "{}" when empty, members in the
// data's order, no line break at the end.
// Throws std::system_error for a value JSON cannot hold.
std::string json_text(const Json& data);

}  // namespace helpers
