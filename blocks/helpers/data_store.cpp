#include "blocks/data_store.h"

#include <cmath>
#include <system_error>

#include "blocks/app_files.h"
#include "platform/files.h"
#include "text/json_text.h"
#include "text/utf8_path.h"

namespace helpers {

namespace {

[[noreturn]] void unwritable(const std::string& why) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "cannot be saved as JSON: " + why);
}

void newline(std::string& out, int depth) {
    out += "\r\n";
    out.append(static_cast<size_t>(depth), ' ');
}

// A text or number alone, as JSON writes it. Texts keep their non-ASCII
// characters; quotes, backslashes and control characters are escaped.
void scalar(std::string& out, const Json& v) {
    if (v.is_number_float() && !std::isfinite(v.get<double>()))
        unwritable("the number " + std::to_string(v.get<double>()));
    if (v.is_binary()) unwritable("binary data");
    try {
        out += v.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception& e) {
        unwritable(e.what());  // text that is not UTF-8
    }
}

void write(std::string& out, const Json& v, int depth) {
    if (v.is_object()) {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [key, member] : v.items()) {
            if (!first) out += ',';
            first = false;
            newline(out, depth + 1);
            scalar(out, Json(key));
            out += ": ";
            write(out, member, depth + 1);
        }
        newline(out, depth);
        out += '}';
    } else if (v.is_array()) {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& element : v) {
            if (!first) out += ',';
            first = false;
            newline(out, depth + 1);
            write(out, element, depth + 1);
        }
        newline(out, depth);
        out += ']';
    } else {
        scalar(out, v);
    }
}

}  // namespace

std::filesystem::path data_dir() {
    auto dir = app_dir() / "data";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories reports an existing non-folder in the way as
    // success on some library versions; the check below catches it too.
    if (ec || !std::filesystem::is_directory(dir, ec))
        throw std::system_error(ec ? ec : std::make_error_code(std::errc::not_a_directory),
                                "cannot make " + utext::utf8_of(dir));
    return dir;
}

std::filesystem::path data_path(std::string_view name) {
    return data_dir() / utext::path_from_utf8(name);
}

Json load_json(std::string_view name, const Json& def) {
    std::filesystem::path p;
    try {
        p = data_path(name);
    } catch (const std::system_error&) {
        return def;
    }
    std::error_code ec;
    // Only a plain file: a folder or a pipe in its place is no data.
    if (!std::filesystem::is_regular_file(p, ec)) return def;
    // The parser checks that texts are UTF-8 and rejects every other byte
    // outside ASCII, so a file that is not UTF-8 is no data either.
    auto v = text::read_json_file(p);
    return v ? std::move(*v) : def;
}

void save_json(std::string_view name, const Json& data) {
    std::string text = json_text(data);
    platform::replace_file(data_path(name), text);
}

std::string json_text(const Json& data) {
    std::string out;
    write(out, data, 0);
    return out;
}

}  // namespace helpers
