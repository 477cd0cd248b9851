/*
 * Builds the encoded text in one pass over bytes, not characters: a UTF-8 "é" (C3 A9) comes out as
 * "%C3%A9".
 */
#include "platform/https.h"

namespace platform {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == '~';
}

void append_hex(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    // c is unsigned, so the shift gives 0 to 15 even for a byte from 0x80 up.
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

}  // namespace

std::string form_encode(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (unreserved(c))
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            append_hex(out, c);
    }
    return out;
}

}  // namespace platform
