// The video tools' shared texts and rules, without a page: output names,
// the info and result lines, numbers as FFmpeg reads them, and which file
// a stopped run leaves behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tools_video::video_base {

inline constexpr std::string_view ERROR_TITLE = "غلط";
inline constexpr std::string_view NO_VIDEO = "اختار فيديو";
inline constexpr std::string_view WORKING = "شغالين... (الفيديوهات الطويلة بتاخد وقت)";
inline constexpr std::string_view FAILED = "حصل خطأ: ";
inline constexpr std::string_view FINISHED = "خلصنا ✔";

// "المدة: {m}:{ss} — الحجم: {human}", whole seconds only, never in hours.
std::string info_text(double secs, double bytes);
// The result lines of a finished run: `headline`, the sizes, the output and
// `note` when there is one.
std::string done_text(double source_bytes, double output_bytes, const std::string& output,
                      std::string_view headline = FINISHED, std::string_view note = {});

// `text` as an isolated part of a sentence (a size, a name in Latin
// letters): it reads in its own order whatever surrounds it.
std::string isolated(std::string_view text);

// `src` without its file name's extension (from the last dot of the name;
// leading dots of the name and dots in folders start none), then " - ",
// `suffix` and `ext`.
std::string out_path(const std::string& src, std::string_view suffix, std::string_view ext);

// A time for FFmpeg: the shortest decimal that reads back as the same
// number, always with a point and never with an exponent (5 -> "5.0").
std::string seconds_text(double v);
// A bit rate for FFmpeg: `v` truncated toward zero, as plain digits.
std::string whole_text(double v);

// What a file looked like, to tell whether a run has touched it.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stamp(const std::filesystem::path& p);
// Removes what a stopped run wrote to `output`: the file is removed when it
// exists and is not the one that stood there before the run (`before`), so
// an earlier finished output that FFmpeg never reached is kept.
void remove_partial(const std::filesystem::path& output, const std::optional<FileStamp>& before);

}  // namespace tools_video::video_base
