// Each tool keeps its settings and records in a JSON file of its own in the
// tool data folder ("data" in the app data folder). A tool's page and its
// background copy read and write the same file; a save replaces the file
// whole, so a reader sees the old or the new content, never a part.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "text/json_text.h"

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
// usable: no folder, no file, not readable, past the size bound, not UTF-8
// or not JSON. Never throws. The shape is not checked; each tool looks
// after its own fields.
Json load_json(std::string_view name, const Json& def);

// The same with what was found: Missing (and no folder) gives `def`
// quietly; Damaged gives `def` too, and the tool tells the user and
// writes nothing over it until the user changes something.
struct Loaded {
    text::FileState state = text::FileState::Missing;
    Json value;
};
Loaded load_data(std::string_view name, const Json& def);

// Writes `data` as the data file's whole new content. A damaged file in
// its place is set aside first (set_aside), never written over.
// Throws std::system_error on any failure (no space, no access, a number
// that JSON cannot hold, text that is not UTF-8); the data file then keeps
// its previous complete content.
void save_json(std::string_view name, const Json& data);

// Moves a damaged data file out of the way, beside itself, under a name
// with the date and time in UTC ("clipboard.json" becomes
// "clipboard.damaged-2026-12-15-154900.json"), so that what the user had
// stays for a closer look. Returns the new path; throws std::system_error
// when it cannot be moved (then nothing may be written in its place).
std::filesystem::path set_aside(const std::filesystem::path& file);

// The text a data file holds: UTF-8 with non-ASCII characters as
// themselves, one space of indent per level, one member or element per
// line, CR LF line ends, ": " after keys, "," ending every line but an
// object's or array's last, "[]" and "{}" when empty, members in the
// data's order, no line break at the end.
// Throws std::system_error for a value JSON cannot hold.
std::string json_text(const Json& data);

}  // namespace helpers
