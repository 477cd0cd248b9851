// What the reader remembers from one start to the next: the voice, the
// speed and the last text, as they are kept in its data file. No widgets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/helpers/data_store.h"
#include "platform/speech.h"

namespace tools_daily2::reader {

inline constexpr std::string_view SETTINGS_FILE = "text_to_speech.json";
// The most of the text that is kept: a book pasted in is not written out
// again at every pause in typing, and the file stays far below the data
// store's bound on what it reads back.
inline constexpr std::size_t TEXT_KEEP_BYTES = 100 * 1024;
inline constexpr std::string_view SETTINGS_DAMAGED =
    "⚠ ملف الاختيارات المحفوظة بايظ، فرجعت للأصلي. أول ما تغيّر حاجة هحفظ القديم على جنب.";

struct Remembered {
    std::string voice;  // the voice's identifier; empty: the default voice
    int speed = 0;      // the slider's position
    std::optional<std::string> text;
    bool operator==(const Remembered&) const = default;
};

// Each field that is there with the right type and in range; the others
// keep their defaults.
Remembered remembered_from(const helpers::Json& data);
// The file's content. The text is cut to TEXT_KEEP_BYTES (at a character's
// start), and left out when its JSON would still not fit in the file the
// data store reads back (a text of control characters, escaped six times
// over).
helpers::Json remembered_json(const Remembered& r);
// The first TEXT_KEEP_BYTES bytes of `text` or less, ending before a
// character that would be cut.
std::string kept_text(std::string_view text, std::size_t max_bytes = TEXT_KEEP_BYTES);
// Where the remembered voice is in the list, if it still is.
std::optional<std::size_t> voice_index(const std::vector<platform::Voice>& voices,
                                       std::string_view id);

}  // namespace tools_daily2::reader
