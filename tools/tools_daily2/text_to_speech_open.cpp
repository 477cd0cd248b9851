#include "tools/tools_daily2/text_to_speech_open.h"

#include <unicode/unistr.h>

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

// Every byte is a character in code page 1256. (ICU's Windows build
// carries this one converter.)
std::string from_1256(std::string_view bytes) {
    icu::UnicodeString u(bytes.data(), static_cast<int32_t>(bytes.size()), "windows-1256");
    std::string out;
    u.toUTF8String(out);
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
