#include "tools/tools_daily2/text_to_speech_open.h"

#include <algorithm>
#include <fstream>

#include "text/utext.h"

namespace tools_daily2::reader {

namespace {

bool starts(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

// UTF-16 code units to UTF-8; a lone surrogate reads as U+FFFD, an odd
// last byte is dropped.
std::string from_utf16(std::string_view bytes, bool little_endian) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]),
                   b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(little_endian ? (b << 8 | a) : (a << 8 | b));
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = U'\uFFFD';
        utext::append(out, c);
    }
    return out;
}

// UTF-16 without a byte order mark: nearly every code unit's high byte
// is 0 (Latin text, spaces, digits) or 6 (Arabic letters), while the low
// bytes are not. Returns whether the bytes look so, and which way round.
std::optional<bool> utf16_without_mark(std::string_view bytes) {
    if (bytes.size() < 4 || bytes.size() % 2 != 0) return std::nullopt;
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        even += bytes[i] == 0 || bytes[i] == 6;
        odd += bytes[i + 1] == 0 || bytes[i + 1] == 6;
    }
    const std::size_t units = bytes.size() / 2;
    if (odd * 10 >= units * 9 && even * 2 < units) return true;
    if (even * 10 >= units * 9 && odd * 2 < units) return false;
    return std::nullopt;
}

bool valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t at = i;
        if (utext::next(bytes, i) == U'\uFFFD' && bytes.substr(at, i - at) != "\uFFFD")
            return false;
    }
    return true;
}

// Code page 1256 from 0x80 up (below, ASCII): every byte is a character.
// A table of our own rather than a converter, so the reading does not
// depend on which converters a build of ICU carries.
constexpr char16_t CP1256_HIGH[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039,
    0x0152, 0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633,
    0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

std::string from_1256(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes)
        utext::append(out, b < 0x80 ? char32_t{b} : char32_t{CP1256_HIGH[b - 0x80]});
    return out;
}

// UTF-8 with every malformed byte as U+FFFD.
std::string from_utf8(std::string_view bytes) {
    if (valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) utext::append(out, utext::next(bytes, i));
    return out;
}

// Text has no NUL and few control characters besides the line and page
// breaks and tabs.
bool looks_like_text(std::string_view text) {
    std::size_t controls = 0, chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = utext::next(text, i);
        ++chars;
        if (c == 0) return false;
        if ((c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r' && c != U'\f' && c != U'\v') ||
            (c >= 0x7F && c < 0xA0))
            ++controls;
    }
    return controls * 100 <= chars;
}

// "\r\n" and a lone "\r" become "\n", as the text box keeps them.
std::string unix_lines(std::string text) {
    if (text.find('\r') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return out;
}

}  // namespace

std::optional<OpenedText> decode_text(std::string_view bytes) {
    OpenedText t;
    if (starts(bytes, "\xEF\xBB\xBF")) {
        t = {from_utf8(bytes.substr(3)), Encoding::utf8_bom};
    } else if (starts(bytes, "\xFF\xFE")) {
        t = {from_utf16(bytes.substr(2), true), Encoding::utf16le};
    } else if (starts(bytes, "\xFE\xFF")) {
        t = {from_utf16(bytes.substr(2), false), Encoding::utf16be};
    } else if (auto little = utf16_without_mark(bytes)) {
        t = {from_utf16(bytes, *little), *little ? Encoding::utf16le : Encoding::utf16be};
    } else if (valid_utf8(bytes)) {
        t = {std::string(bytes), Encoding::utf8};
    } else {
        t = {from_1256(bytes), Encoding::windows1256};
    }
    if (!looks_like_text(t.text)) return std::nullopt;
    t.text = unix_lines(std::move(t.text));
    return t;
}

OpenedText read_text_file(const std::filesystem::path& path, std::uintmax_t limit) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw OpenRefused(std::string(OPEN_MISSING));
    if (size > limit) throw OpenRefused(std::string(OPEN_TOO_LARGE));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw OpenRefused(std::string(OPEN_MISSING));
    // The file may have grown since its size was taken: one byte more than
    // the limit is enough to tell.
    std::string bytes(static_cast<std::size_t>(std::min(size, limit) + 1), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) throw OpenRefused(std::string(OPEN_TOO_LARGE));
    auto text = decode_text(bytes);
    if (!text) throw OpenRefused(std::string(OPEN_NOT_TEXT));
    if (utext::strip(text->text).empty()) throw OpenRefused(std::string(OPEN_EMPTY));
    return std::move(*text);
}

}  // namespace tools_daily2::reader
