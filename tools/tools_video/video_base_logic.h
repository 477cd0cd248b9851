// The video tools' shared texts and rules, without a page: output names,
// the info and result lines, numbers as FFmpeg reads them, and which files
// an output may not be.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools_video::video_base {

inline constexpr std::string_view ERROR_TITLE = "غلط";
inline constexpr std::string_view NO_VIDEO = "اختار فيديو";
inline constexpr std::string_view WORKING = "شغالين... (الفيديوهات الطويلة بتاخد وقت)";
inline constexpr std::string_view FAILED = "حصل خطأ: ";
inline constexpr std::string_view FINISHED = "خلصنا ✔";
inline constexpr std::string_view READING = "بنقرا الفيديو...";
// The start button's text while a run goes: pressing it then (or Escape)
// stops the run.
inline constexpr std::string_view CANCEL = "إلغاء";
// What the result box says once "حفظ في..." chose a path; the path follows.
inline constexpr std::string_view SAVE_TO = "هيتحفظ في: ";
inline constexpr std::string_view CANCELLED = "اتلغى التحويل — مفيش ملف جديد اتكتب";
inline constexpr std::string_view SAME_FILE =
    "الملف الناتج هو نفس الفيديو الأصلي، والتحويل كان هيكتب فوقه — غيّر اسم الملف الناتج أو "
    "امسحه الأول";

// "{m}:{ss}" of the whole seconds, never in hours; 0:00 for what is not a
// positive number.
std::string clock_text(double secs);
// "المدة: {m}:{ss} — الحجم: {human}".
std::string info_text(double secs, double bytes);
// The result lines of a finished run, the sizes isolated: `headline`, the
// sizes, the output, and `note` when there is one.
std::string done_text(double source_bytes, double output_bytes, const std::string& output,
                      std::string_view headline = FINISHED, std::string_view note = {});

// Beside the bar while a run goes: "{pct}%", then " — فاضل {m}:{ss}" once
// the time left is known.
std::string progress_text(double pct, std::optional<double> left_s);
// Beside the bar once a run has finished: the time it took and the
// output's size against the source's.
std::string finished_text(double took_s, double source_bytes, double output_bytes);

// The time a run has left, from how far it is after how long, smoothed so
// that the figure does not jump with FFmpeg's uneven pace.
class TimeLeft {
  public:
    // The run has reached `pct` percent `elapsed_s` seconds after it began.
    void add(double pct, double elapsed_s);
    // Nothing until the run has gone far enough to tell.
    std::optional<double> seconds() const { return left_; }

  private:
    std::optional<double> left_;
    double at_s_ = 0;  // when `left_` was last worked out
};

// `src` without its file name's extension (from the last dot of the name;
// leading dots of the name and dots in folders start none), then " - ",
// `suffix` and `ext`.
std::string out_path(const std::string& src, std::string_view suffix, std::string_view ext);

// A time for FFmpeg: the shortest decimal that reads back as the same
// number, always with a point and never with an exponent (5 -> "5.0").
std::string seconds_text(double v);
// A bit rate for FFmpeg: `v` truncated toward zero, as plain digits.
std::string whole_text(double v);

// Whether `a` and `b` are one file: the same file on the disk (links
// followed), or the same canonical path. False when either cannot be
// looked at (a name not yet there is never the same as another file).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// `args` with every argument equal to `output_arg` replaced by `part_arg`:
// FFmpeg writes the part file where the tool named its output.
std::vector<std::string> writing_to(std::vector<std::string> args, std::string_view output_arg,
                                    std::string_view part_arg);

}  // namespace tools_video::video_base
