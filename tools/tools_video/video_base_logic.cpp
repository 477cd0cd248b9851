#include "tools/tools_video/video_base_logic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "blocks/helpers.h"
#include "text/bidi.h"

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

std::string clock_text(double secs) {
    // A length read from a file is never trusted to fit a whole number.
    auto whole = std::isfinite(secs) && secs > 0 ? static_cast<long long>(std::min(secs, 9e15)) : 0;
    std::string s = std::to_string(whole % 60);
    if (s.size() < 2) s.insert(0, "0");
    return std::to_string(whole / 60) + ":" + s;
}

std::string info_text(double secs, double bytes) {
    return "المدة: " + clock_text(secs) + " — الحجم: " + bidi::isolate(helpers::human(bytes));
}

std::string done_text(double source_bytes, double output_bytes, const std::string& output,
                      std::string_view headline, std::string_view note) {
    std::string t = std::string(headline) +
                    "\nالحجم: " + bidi::isolate(helpers::human(source_bytes)) + " ← " +
                    bidi::isolate(helpers::human(output_bytes)) + "\n" + bidi::ltr(output);
    if (!note.empty()) t.append("\n").append(note);
    return t;
}

std::string progress_text(double pct, std::optional<double> left_s) {
    if (!std::isfinite(pct)) pct = 0;
    pct = std::clamp(pct, 0.0, 100.0);
    std::string s = std::to_string(static_cast<int>(pct)) + "%";
    if (left_s) s += " — فاضل " + clock_text(*left_s);
    return s;
}

std::string finished_text(double took_s, double source_bytes, double output_bytes) {
    return "خلص في " + clock_text(took_s) + " — " + bidi::isolate(helpers::human(source_bytes)) +
           " ← " + bidi::isolate(helpers::human(output_bytes));
}

void TimeLeft::add(double pct, double elapsed_s) {
    // Below this the pace says little about the rest.
    constexpr double MIN_PCT = 1, MIN_ELAPSED_S = 1;
    // How much a new figure counts against the one shown.
    constexpr double WEIGHT = 0.3;
    if (!std::isfinite(pct) || !std::isfinite(elapsed_s) || pct < MIN_PCT ||
        elapsed_s < MIN_ELAPSED_S)
        return;
    pct = std::min(pct, 100.0);
    const double fresh = elapsed_s * (100 - pct) / pct;
    if (!left_) {
        left_ = fresh;
    } else {
        // The shown figure runs down with the time that passed, then moves
        // part of the way toward the fresh one.
        const double aged = std::max(0.0, *left_ - (elapsed_s - at_s_));
        left_ = aged + WEIGHT * (fresh - aged);
    }
    at_s_ = elapsed_s;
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

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true;
    const fs::path ca = fs::weakly_canonical(a, ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

std::vector<std::string> writing_to(std::vector<std::string> args, std::string_view output_arg,
                                    std::string_view part_arg) {
    for (auto& a : args)
        if (a == output_arg) a = std::string(part_arg);
    return args;
}

}  // namespace tools_video::video_base
