#include "tools/tools_video/video_base_logic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "blocks/helpers.h"

namespace tools_video::video_base {

namespace fs = std::filesystem;

namespace {

// Where a path's last part starts: after the last separator of the system
// ("\" counts too where it is one).
size_t name_start(std::string_view p) {
    constexpr std::string_view seps = fs::path::preferred_separator == '\\' ? "\\/" : "/";
    auto at = p.find_last_of(seps);
    return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

std::string info_text(double secs, double bytes) {
    // A length read from a file is never trusted to fit a whole number.
    auto whole = std::isfinite(secs) && secs > 0 ? static_cast<long long>(std::min(secs, 9e15)) : 0;
    std::string s = std::to_string(whole % 60);
    if (s.size() < 2) s.insert(0, "0");
    return "المدة: " + std::to_string(whole / 60) + ":" + s + " — الحجم: " + helpers::human(bytes);
}

std::string done_text(double source_bytes, double output_bytes, const std::string& output,
                      std::string_view headline, std::string_view note) {
    std::string t = std::string(headline) + "\nالحجم: " + helpers::human(source_bytes) + " ← " +
                    helpers::human(output_bytes) + "\n" + output;
    if (!note.empty()) t += "\n" + std::string(note);
    return t;
}

std::string isolated(std::string_view text) {
    return "\u2068" + std::string(text) + "\u2069";  // first strong isolate ... pop
}

std::string out_path(const std::string& src, std::string_view suffix, std::string_view ext) {
    size_t name = name_start(src);
    size_t first = src.find_first_not_of('.', name);
    size_t dot = src.rfind('.');
    size_t stem_end =
        (first != std::string::npos && dot != std::string::npos && dot > first) ? dot : src.size();
    return src.substr(0, stem_end) + " - " + std::string(suffix) + std::string(ext);
}

std::string seconds_text(double v) {
    std::array<char, 400> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    std::string s(buf.data(), res.ptr);
    if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
    return s;
}

std::string whole_text(double v) {
    std::array<char, 400> buf{};
    // + 0.0: a value between -1 and 0 truncates to -0, which reads "0".
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::trunc(v) + 0.0,
                             std::chars_format::fixed, 0);
    return std::string(buf.data(), res.ptr);
}

std::optional<FileStamp> stamp(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    FileStamp s;
    s.size = fs::file_size(p, ec);
    if (ec) return std::nullopt;
    s.modified = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return s;
}

void remove_partial(const fs::path& output, const std::optional<FileStamp>& before) {
    auto now = stamp(output);
    if (!now || now == before) return;
    std::error_code ec;
    // A file we cannot remove stays; there is nobody left to tell.
    fs::remove(output, ec);
}

}  // namespace tools_video::video_base
