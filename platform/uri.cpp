/*
 * Converts text to and from percent-encoding one byte at a time, so a UTF-8 letter becomes several
 * escapes. Both encoders share one loop and differ in the bytes they keep and in how a blank is
 * written; the file URI reader cuts the text down to its path, then decodes that.
 */
#include "platform/uri.h"

#include <cctype>

namespace platform {

namespace {

// Plain ranges, unlike isalnum, don't depend on the locale.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string encode(std::string_view text, std::string_view keep, bool blank_as_plus) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (unreserved(c) ||
            (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos)) {
            out += static_cast<char>(c);
        } else if (blank_as_plus && c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High half first: byte 0xE9 gives "%E9". An unsigned c keeps both indexes within 0 to
            // 15.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percent_encode_path(std::string_view path) { return encode(path, "/", false); }

// A real "+" becomes "%2B", so it can't be confused with a blank.
std::string form_encode(std::string_view text) { return encode(text, {}, true); }

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An incomplete or invalid escape is copied unchanged: "%4" and "%zz" stay, "%41" gives
        // "A". A "+" stays too, so this doesn't undo form_encode.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string path_of_file_uri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size()) return {};
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return {};
    uri.remove_prefix(scheme.size());
    // An authority ("localhost") before the path.
    const size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return {};
    uri.remove_prefix(slash);
    return percent_decode(uri);
}

}  // namespace platform
