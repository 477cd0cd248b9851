// Opening a text file in the reader: its size bounded, its encoding found
// (UTF-8 with or without a byte order mark, UTF-16 either way round, and
// Windows-1256, which Arabic Windows still writes), binary files refused.
// No widgets here; the file is read on a worker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tools_daily2 {

// Returns the chosen path, empty when the user cancelled.
using OpenDialog = std::function<std::string()>;
// An empty dialog restores the system's own.
void set_open_dialog(OpenDialog dialog);

}  // namespace tools_daily2

namespace tools_daily2::reader {

// The largest file the reader opens: far more than anyone listens to at a
// sitting, and small enough for the text box to take at once.
inline constexpr std::uintmax_t OPEN_LIMIT = 5 * 1024 * 1024;

inline constexpr std::string_view OPEN_BUTTON = "📂 افتح ملف";
inline constexpr std::string_view OPENING = "بيفتح الملف...";
inline constexpr std::string_view OPENED = "✔ اتفتح: ";
inline constexpr std::string_view OPEN_TOO_LARGE =
    "الملف ده أكبر من 5 ميجا، وده كتير على القراءة. قسّمه وافتح جزء منه.";
inline constexpr std::string_view OPEN_NOT_TEXT =
    "الملف ده مش ملف نص، فمقدرتش أقراه. افتح ملف نص زي .txt";
inline constexpr std::string_view OPEN_EMPTY = "الملف ده فاضي، مفيهوش كلام يتقري.";
inline constexpr std::string_view OPEN_MISSING = "مقدرتش أفتح الملف ده: مش موجود أو مفيش صلاحية.";

enum class Encoding { utf8, utf8_bom, utf16le, utf16be, windows1256 };

struct OpenedText {
    std::string text;  // UTF-8, line ends as "\n"
    Encoding encoding = Encoding::utf8;
};

// A file the reader does not open; the message is the user's sentence.
class OpenRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text the bytes of a file hold: a byte order mark decides; without
// one, UTF-16 is told by its zero (or Arabic) high bytes, then valid UTF-8
// is UTF-8 and anything else Windows-1256. Nothing when the bytes are not
// text (a NUL or many control characters once decoded).
std::optional<OpenedText> decode_text(std::string_view bytes);

// The file's text. Throws OpenRefused for a file that is missing or
// unreadable, larger than `limit` bytes, empty (white space only) or not
// text. Any thread.
OpenedText read_text_file(const std::filesystem::path& path, std::uintmax_t limit = OPEN_LIMIT);

}  // namespace tools_daily2::reader
