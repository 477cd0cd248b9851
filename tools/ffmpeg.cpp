#include "tools/ffmpeg.h"

#include <cmath>
#include <cstdlib>
#include <regex>

#include "blocks/helpers/shell.h"
#include "platform/process.h"
#include "platform/system.h"
#include "text/bidi.h"
#include "text/utext.h"
#include "text/utf8_path.h"

namespace ffmpeg {

namespace fs = std::filesystem;

namespace {

constexpr double DURATION_TIMEOUT_S = 60;

}  // namespace

std::string ffmpeg() {
    if (const char* named = std::getenv(FFMPEG_ENV); named && *named) {
        if (auto p = platform::find_program(named)) return utext::utf8_of(*p);
        throw FfmpegError(
            "FFmpeg اللي في " + std::string(FFMPEG_ENV) + " مش موجود: " + bidi::ltr(named),
            platform::Problem::no_ffmpeg);
    }
    fs::path own = platform::executable_path();
    if (!own.empty()) {
        if (auto p = platform::find_program_in(own.parent_path(), "ffmpeg"))
            return utext::utf8_of(*p);
    }
    if (auto p = platform::find_program("ffmpeg")) return utext::utf8_of(*p);
    throw FfmpegError(
        "البرنامج محتاج FFmpeg عشان يحوّل الصوت والفيديو ومش لاقيه: "
        "نزّل FFmpeg وحطه جنب البرنامج أو في مسار النظام (PATH)",
        platform::Problem::no_ffmpeg);
}

std::string media_arg(const fs::path& p) {
    if (p.is_absolute()) return utext::utf8_of(p);
    return utext::utf8_of(fs::absolute(p));
}

double parse_duration(std::string_view text) {
    static const std::regex re(R"(Duration:\s*(\d+):(\d+):([\d.]+))");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_search(text.begin(), text.end(), m, re)) return 0;
    char* end = nullptr;
    std::string secs = m[3].str();
    double s = std::strtod(secs.c_str(), &end);
    double h = std::strtod(m[1].str().c_str(), nullptr);
    double min = std::strtod(m[2].str().c_str(), nullptr);
    return h * 3600 + min * 60 + s;
}

MediaInfo parse_media(std::string_view text) {
    MediaInfo info;
    info.seconds = parse_duration(text);
    // "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), ..." at
    // the start of a line (a file name may hold the same words, but only on
    // the "Input" line); only the first input's, as the listing has no other.
    static const std::regex re(R"(\n[ \t]*Stream #0:\d+[^:\n]*: (Video|Audio): ([A-Za-z0-9_]+))");
    using It = std::string_view::const_iterator;
    for (std::regex_iterator<It> m(text.begin(), text.end(), re), end; m != end; ++m) {
        if ((*m)[1] == "Video")
            info.video = true;
        else
            info.audio_codecs.push_back((*m)[2].str());
    }
    return info;
}

std::optional<double> progress_percent(std::string_view line, double total) {
    constexpr std::string_view key = "out_time_us=";
    if (total == 0 || !line.starts_with(key)) return std::nullopt;
    const std::string v = utext::strip(line.substr(key.size()));
    std::string_view digits = v;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;  // "N/A" and the like
    double us = std::strtod(v.c_str(), nullptr);
    double pct = std::min(us / 1000000.0 / total * 100.0, 100.0);
    // A total of NaN or infinity gives no meaningful percentage.
    if (!std::isfinite(pct)) return std::nullopt;
    return pct;
}

std::string failure_text(std::string_view error_text) {
    const std::string t = utext::strip(error_text);
    if (t.empty()) return "ffmpeg failed";
    auto nl = t.find_last_of("\r\n");
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

platform::Problem failure_problem(std::string_view error_text) {
    using platform::Problem;
    // FFmpeg's own words (its error strings and messages, which it does
    // not translate), first match wins.
    static const std::pair<std::string_view, Problem> LINES[] = {
        {"Invalid data found when processing input", Problem::not_media},
        {"does not contain any stream", Problem::no_audio_stream},
        {"matches no streams", Problem::no_audio_stream},
        {"No space left on device", Problem::no_space},
        {"Permission denied", Problem::no_permission},
        {"Read-only file system", Problem::no_permission},
        {"No such file or directory", Problem::folder_gone},
    };
    for (const auto& [words, problem] : LINES)
        if (error_text.find(words) != std::string_view::npos) return problem;
    return Problem::other;
}

double duration(const fs::path& p) {
    auto out = platform::run({ffmpeg(), "-hide_banner", "-nostdin", "-i", media_arg(p)},
                             DURATION_TIMEOUT_S);
    // FFmpeg ends with a failure here, as no output is named; only the
    // text matters.
    return parse_duration(helpers::utf8_lossy(out.err));
}

MediaInfo probe(const fs::path& p) {
    auto out = platform::run({ffmpeg(), "-hide_banner", "-nostdin", "-i", media_arg(p)},
                             DURATION_TIMEOUT_S);
    return parse_media(helpers::utf8_lossy(out.err));
}

namespace {

void run(const std::vector<std::string>& args, double total,
         const std::function<void(double)>& progress, FfmpegStop* stop);

}  // namespace

void run_ffmpeg(const std::vector<std::string>& args, double total,
                const std::function<void(double)>& progress) {
    run(args, total, progress, nullptr);
}

void run_ffmpeg(const std::vector<std::string>& args, double total,
                const std::function<void(double)>& progress, FfmpegStop& stop) {
    run(args, total, progress, &stop);
}

namespace {

void run(const std::vector<std::string>& args, double total,
         const std::function<void(double)>& progress, FfmpegStop* stop) {
    std::vector<std::string> argv{ffmpeg(), "-hide_banner", "-y",     "-nostdin", "-loglevel",
                                  "error",  "-progress",    "pipe:1", "-nostats"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (stop && stop->stopped()) throw FfmpegStopped("اتوقف");
    // Standard error goes to an unnamed temporary file read once at the
    // end, so FFmpeg never blocks on a full pipe while we read progress.
    // A conversion whose program has gone is of no use to anyone: FFmpeg
    // ends with it rather than run on as an orphan.
    auto child =
        platform::Child::start(argv, platform::ErrorSink::temp_file, platform::Orphan::killed);
    platform::ChildStopScope scope(stop, child);
    std::string line;
    while (child.read_line(line)) {
        if (auto pct = progress_percent(line, total); pct && progress) progress(*pct);
    }
    // FFmpeg has closed its output and is ending; a stop from here on
    // would only race with its exit.
    scope.release();
    int status = child.wait();
    std::string err = helpers::utf8_lossy(child.error_file_text());
    if (status != 0 && stop && stop->stopped()) throw FfmpegStopped("اتوقف");
    if (status != 0) throw FfmpegError(failure_text(err), failure_problem(err));
}

}  // namespace

}  // namespace ffmpeg
