#include "blocks/helpers/data_store.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "blocks/helpers/app_files.h"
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

Loaded load_data(std::string_view name, const Json& def) {
    std::filesystem::path p;
    try {
        p = data_path(name);
    } catch (const std::system_error&) {
        return {text::FileState::Missing, def};
    }
    // Only a plain file of a bounded size; the parser checks that texts
    // are UTF-8 and rejects every other byte outside ASCII.
    auto f = text::read_json_data(p);
    if (f.state != text::FileState::Ok) return {f.state, def};
    return {f.state, std::move(f.value)};
}

Json load_json(std::string_view name, const Json& def) { return load_data(name, def).value; }

void save_json(std::string_view name, const Json& data) {
    std::string text = json_text(data);
    const auto p = data_path(name);
    // Only a plain file is set aside; a folder in the way makes the save
    // fail below, since replacing it would mean deleting what it holds.
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec) &&
        text::read_json_data(p).state == text::FileState::Damaged)
        set_aside(p);
    platform::replace_file(p, text);
}

std::filesystem::path set_aside(const std::filesystem::path& file) {
    // The date in UTC, worked out here rather than with the C library's
    // shared local-time buffer: workers set files aside too.
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day ymd{day};
    const hh_mm_ss hms{now - day};
    char stamp[32] = {};
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u-%02d%02d%02d", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()));
    const auto dir = file.parent_path();
    const auto stem = file.stem().native();
    const auto ext = file.extension().native();
    std::filesystem::path::string_type base = stem;
    base += std::filesystem::path(".damaged-").native();
    base += std::filesystem::path(stamp).native();
    for (int n = 1;; ++n) {
        auto name = base;
        if (n > 1) name += std::filesystem::path("-" + std::to_string(n)).native();
        name += ext;
        const auto to = dir / name;
        std::error_code ec;
        // Never over an earlier one set aside in the same second.
        if (std::filesystem::symlink_status(to, ec).type() != std::filesystem::file_type::not_found)
            continue;
        std::filesystem::rename(file, to, ec);
        if (ec) throw std::system_error(ec, "cannot set aside " + utext::utf8_of(file));
        return to;
    }
}

std::string json_text(const Json& data) {
    std::string out;
    write(out, data, 0);
    return out;
}

}  // namespace helpers
