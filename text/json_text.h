// How a JSON value from the network or a settings file reads as text or as
// a yes/no, whatever its type.
#pragma once

#include <cstddef>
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

// Settings and caches are a few kilobytes; a file past this is no file of
// ours, and reading it whole would cost seconds and gigabytes.
inline constexpr std::size_t JSON_FILE_MAX_BYTES = 256 * 1024;

// What a file holds for a reader that must tell "nothing yet" from "there
// is something, and it is damaged".
enum class FileState {
    Missing,  // no file
    Ok,       // read whole (and, for JSON, parsed)
    Damaged,  // there, but unreadable, not a plain file, past the bound,
              // or (for JSON) not valid JSON or nested too deep
};

struct FileBytes {
    FileState state = FileState::Missing;
    std::string bytes;  // when Ok
};
// The whole file when it is a plain file of at most `max_bytes`; its size
// is looked at before anything is read, and no more than `max_bytes` + 1
// bytes are ever read.
FileBytes read_bounded(const std::filesystem::path& file, std::size_t max_bytes);
// The same into `bytes`, whose storage is reused; empty unless Ok.
FileState read_bounded(const std::filesystem::path& file, std::size_t max_bytes,
                       std::string& bytes);

struct JsonFile {
    FileState state = FileState::Missing;
    nlohmann::ordered_json value;  // when Ok
};
JsonFile read_json_data(const std::filesystem::path& file,
                        std::size_t max_bytes = JSON_FILE_MAX_BYTES);

// The JSON value in `file`; nothing when it is missing or damaged (see
// FileState).
std::optional<nlohmann::ordered_json> read_json_file(const std::filesystem::path& file,
                                                     std::size_t max_bytes = JSON_FILE_MAX_BYTES);

}  // namespace text
