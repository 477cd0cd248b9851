/*
 * Turns the remembered choices into JSON and back, and finds a remembered voice in a list. The
 * text passes through the same cut in both directions, so an overlong one in the file is shortened
 * on loading too.
 */
#include "tools/tools_daily2/text_to_speech_settings.h"

#include <system_error>

#include "text/json_text.h"
#include "tools/tools_daily2/text_to_speech_logic.h"

namespace tools_daily2::reader {

Remembered remembered_from(const helpers::Json& data) {
    Remembered r;
    if (!data.is_object()) return r;
    if (auto v = data.find("voice"); v != data.end() && v->is_string())
        r.voice = v->get<std::string>();
    if (auto s = data.find("speed"); s != data.end() && s->is_number_integer()) {
        // Read wide and checked before narrowing to int, so a huge number is dropped instead of
        // wrapping into the slider's range.
        long long n = s->get<long long>();
        if (n >= SLIDER_MIN && n <= SLIDER_MAX) r.speed = static_cast<int>(n);
    }
    if (auto t = data.find("text"); t != data.end() && t->is_string())
        r.text = kept_text(t->get<std::string>());
    return r;
}

helpers::Json remembered_json(const Remembered& r) {
    helpers::Json j = {{"voice", r.voice}, {"speed", r.speed}};
    if (!r.text) return j;
    j["text"] = kept_text(*r.text);
    try {
        if (helpers::json_text(j).size() <= text::JSON_FILE_MAX_BYTES) return j;
    } catch (const std::system_error&) {
        // Not UTF-8: not kept.
    }
    // Only the text is given up; voice and speed are still saved.
    j.erase("text");
    return j;
}

std::string kept_text(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    // text[end] is the first byte dropped, and it exists because the text is longer than the
    // limit. With two 2-byte letters and a limit of 3, byte 3 is a continuation, so end falls to 2
    // and one whole letter stays.
    std::size_t end = max_bytes;
    // Back to the first byte of a character (continuation bytes are 10xxxxxx).
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::optional<std::size_t> voice_index(const std::vector<platform::Voice>& voices,
                                       std::string_view id) {
    // An empty id stands for the default voice, so it matches no entry.
    if (id.empty()) return std::nullopt;
    for (std::size_t i = 0; i < voices.size(); ++i)
        if (voices[i].id == id) return i;
    return std::nullopt;
}

}  // namespace tools_daily2::reader
