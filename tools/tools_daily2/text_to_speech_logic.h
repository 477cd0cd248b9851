// The reader page's rules without any widget: which voices count as
// Arabic, how they are labelled, which one is picked first, and how the
// speed slider maps to words per minute.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/os.h"
#include "platform/speech.h"

namespace tools_daily2::reader {

inline constexpr std::string_view ARABIC_PREFIX = "🗣 عربي — ";
inline constexpr std::string_view ARABIC_WORD = "عربي";
inline constexpr std::string_view INITIAL_TEXT = "اكتب أو الصق الكلام هنا، ودوس «اقرأ».";
inline constexpr std::string_view NO_ENGINE = "مفيش محرك أصوات على الجهاز";
// Where the voices come from: the system's settings on Windows, the
// package of the speech engine elsewhere (the English names isolated so
// that the path reads right to left, step by step).
inline constexpr std::string_view NO_ARABIC = platform::on_os(
    "⚠ مفيش صوت عربي متسطب. للقراءة بالعربي: \u2068Settings\u2069 ← \u2068Time & "
    "Language\u2069 ← \u2068Speech\u2069 ← \u2068Add voices\u2069 ← عربي.",
    "⚠ مفيش صوت عربي متسطب. للقراءة بالعربي نزّل حزمة \u2068espeak-ng-data\u2069 من مدير "
    "البرامج، وبعدها افتح البرنامج تاني.");
inline constexpr std::string_view READING = "بيقرأ...";
inline constexpr std::string_view READING_PART = "بيقرأ الجزء المحدد بس...";
inline constexpr std::string_view READ_LABEL = "▶ اقرأ";
inline constexpr std::string_view PAUSE_LABEL = "⏸ استنى";
inline constexpr std::string_view RESUME_LABEL = "⏯ كمّل";
inline constexpr std::string_view STOP_LABEL = "⏹ وقّف";
inline constexpr std::string_view SAVE_LABEL = "💾 احفظ كملف صوت MP3/WAV";
inline constexpr std::string_view PAUSED =
    "⏸ واقف مؤقتًا. دوس «كمّل» يكمّل من نفس الكلمة.";
inline constexpr std::string_view FAILED = "✖ ";
inline constexpr std::string_view SETTINGS_NOT_SAVED = "✖ مقدرتش أحفظ اختياراتك: ";
inline constexpr std::string_view SAVE_CANCELLED = "⚠ الحفظ اتلغى ومتغيّرش أي ملف.";
inline constexpr std::string_view WAV_TOO_LONG =
    "✖ الكلام ده أطول من اللي ملف WAV يشيله (4 جيجا، حوالي 27 ساعة صوت). قسّمه على كذا ملف.";

// Slider ends and the rate at its middle, in words per minute per step.
inline constexpr int SLIDER_MIN = -8;
inline constexpr int SLIDER_MAX = 8;
inline constexpr int BASE_RATE = 175;
inline constexpr int RATE_STEP = 12;

// The speed slider's ends (the slow end is on the right, where an Arabic
// reader starts) and the label that follows its value.
inline constexpr std::string_view SLOW = "بطيء";
inline constexpr std::string_view FAST = "سريع";
// "175 كلمة/دقيقة": the words per minute rate_for gives the position.
std::string speed_text(double slider);

// The part of the box's text a reading or save takes: code points
// [from, to) of `all` (held to its length) without the white space at
// either end. `text` is empty when the range holds nothing else.
struct Part {
    std::string text;      // what the engine is given
    std::size_t base = 0;  // code points of `all` before `text`
    std::size_t end = 0;   // code point of `all` just after `text`
};
Part part_of(std::string_view all, std::size_t from, std::size_t to);
// What read and save take: the selection [sel_from, sel_to) when it holds
// more than white space and less than the whole text (then `partial` is
// true), else the whole text.
struct Choice {
    Part part;
    bool partial = false;
};
Choice reading_choice(std::string_view all, std::size_t sel_from, std::size_t sel_to);

// The languages as one text: the tags joined by blanks.
std::string languages_text(const platform::Voice& v);
// "ar" anywhere in the lower-cased identifier followed by the languages
// text, or "arab" anywhere in the lower-cased display name.
bool is_arabic(const platform::Voice& v);
// The display name, behind ARABIC_PREFIX for an Arabic voice.
std::string voice_label(const platform::Voice& v);
std::vector<std::string> voice_labels(const std::vector<platform::Voice>& voices);
// The first label holding ARABIC_WORD, else 0; nothing for no labels.
std::optional<std::size_t> default_index(const std::vector<std::string>& labels);
// True when no label holds ARABIC_WORD (the missing-voice warning shows).
bool lacks_arabic(const std::vector<std::string>& labels);

// The identifier to select for the combobox's index, or nothing when the
// index names no voice (the engine then keeps its voice).
std::optional<std::string> chosen_voice(long long index,
                                        const std::vector<platform::Voice>& voices);
// 175 + 12 x the slider position truncated toward zero. The position is
// held to the slider's range first, and a non-finite one counts as 0, so
// no value of the variable can overflow the conversion.
int rate_for(double slider);

// The status line while a save runs: the share of the text turned into
// speech so far, then FFmpeg's percentage for an MP3. Whole percents,
// held to 0 .. 100.
std::string save_progress(bool converting, double percent);

// Why a save to `chosen` failed to write, for the status line (without
// the "✖ " in front): the chosen name, never a temporary one, and the
// reason in words for the common causes (full disk, no access, no folder).
std::string write_failure(std::string_view chosen, std::error_code why);

// The text with leading and trailing white space removed (utext::strip).
std::string strip(std::string_view text);

}  // namespace tools_daily2::reader
