// Percent-encoding, the one way this program writes text into a URI: file
// URIs, trash records and the query values of web requests; and back.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Every byte except the unreserved characters (letters, digits, "-", ".",
// "_", "~") becomes "%XX" (capital hex digits), with these differences:

// A path for a file URI or a trash record: "/" stays.
std::string percent_encode_path(std::string_view path);

// A query value the way HTML forms send it: a blank becomes "+".
std::string form_encode(std::string_view text);

// Each "%XX" (either case of hex digit) back to its byte; a "%" without two
// hex digits after it stays as it is.
std::string percent_decode(std::string_view text);

// The local path of a "file:" URI ("file:///a%20b", "file://localhost/a"),
// decoded; "" for any other URI.
std::string path_of_file_uri(std::string_view uri);

}  // namespace platform
