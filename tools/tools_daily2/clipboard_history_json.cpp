// The history file read and written by hand rather than through a JSON
// library: a full history is a few megabytes of long texts, read and
// rewritten at every new copy, and a general parser spends most of its
// time building values the history never looks at. The text it writes is
// exactly what the tool data store writes for the same records.
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "tools/tools_daily2/clipboard_history_logic.h"

namespace tools_daily2::clipboard {
namespace {

constexpr int MAX_DEPTH = 200;
constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGHS = 0x8080808080808080ull;

// True when any of the 8 bytes is outside printable ASCII or is a quote
// or a backslash: those need a closer look in a JSON string.
bool special(std::uint64_t x) {
    auto has_zero = [](std::uint64_t v) { return (v - ONES) & ~v & HIGHS; };
    const std::uint64_t below_space = (x - ONES * 0x20) & ~x & HIGHS;
    return ((x & HIGHS) | below_space | has_zero(x ^ (ONES * '"')) | has_zero(x ^ (ONES * '\\'))) !=
           0;
}

// True when any of the 8 bytes must be escaped in JSON: a control
// character, a quote or a backslash. Bytes of 0x80 and above never are.
bool needs_escape(std::uint64_t x) {
    auto has_zero = [](std::uint64_t v) { return (v - ONES) & ~v & HIGHS; };
    // A byte below 0x20 sets its top bit when 0x20 is taken from it; the
    // borrow may mark a byte above it too, which only costs a closer look.
    const std::uint64_t below_space = (x - ONES * 0x20) & ~x & HIGHS;
    return (below_space | has_zero(x ^ (ONES * '"')) | has_zero(x ^ (ONES * '\\'))) != 0;
}

// The length of the UTF-8 sequence at p[0..n) when it is one well-formed
// character (no overlong forms, no surrogates, at most U+10FFFF); else 0.
std::size_t utf8_sequence(const unsigned char* p, std::size_t n) {
    const unsigned c = p[0];
    auto cont = [&](std::size_t i) { return i < n && (p[i] & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;   // overlong
        if (c == 0xF4 && p[1] >= 0x90) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A JSON reader over the file's bytes that keeps only what a record needs.
// Every method returns false on malformed input; the whole file then
// counts as unreadable, as the tool data store treats it.
class Reader {
  public:
    explicit Reader(std::string_view s)
        : p_(reinterpret_cast<const unsigned char*>(s.data())), n_(s.size()) {}

    std::optional<History> history() {
        History h;
        skip_ws();
        if (!at('[')) return std::nullopt;
        ++i_;
        skip_ws();
        if (at(']')) {
            ++i_;
        } else {
            for (;;) {
                std::optional<Clip> c;
                if (!element(c)) return std::nullopt;
                if (c) h.push_back(std::move(*c));
                skip_ws();
                if (at(',')) {
                    ++i_;
                    continue;
                }
                if (!at(']')) return std::nullopt;
                ++i_;
                break;
            }
        }
        skip_ws();
        if (i_ != n_) return std::nullopt;
        return h;
    }

    // As history(), but a damaged stretch costs only the records in it:
    // reading goes on at the next element that begins a record.
    ParsedHistory salvage() {
        ParsedHistory out;
        skip_ws();
        if (!at('[')) {
            out.damaged = true;
            return out;
        }
        ++i_;
        skip_ws();
        if (at(']')) {
            ++i_;
            skip_ws();
            out.damaged = i_ != n_;
            return out;
        }
        for (;;) {
            const std::size_t start = i_;
            std::optional<Clip> c;
            if (element(c)) {
                if (c) out.records.push_back(std::move(*c));
                skip_ws();
                if (at(',')) {
                    ++i_;
                    continue;
                }
                if (at(']')) {
                    ++i_;
                    skip_ws();
                    out.damaged = out.damaged || i_ != n_;
                    return out;
                }
            }
            out.damaged = true;
            if (!resync(start + 1)) return out;
        }
    }

  private:
    // Moves to the next "{" that follows a "," or the opening "[" (white
    // space between): where the next element would begin. Inside a text a
    // "{" after a "," is possible, but what follows it then fails to read
    // as a record, and the search goes on. False at the end.
    bool resync(std::size_t from) {
        for (std::size_t p = from; p < n_; ++p) {
            if (p_[p] != '{') continue;
            std::size_t q = p;
            while (q > 0 && (p_[q - 1] == ' ' || p_[q - 1] == '\n' || p_[q - 1] == '\r' ||
                             p_[q - 1] == '\t'))
                --q;
            if (q > 0 && (p_[q - 1] == ',' || p_[q - 1] == '[')) {
                i_ = p;
                return true;
            }
        }
        i_ = n_;
        return false;
    }

    bool at(char c) const { return i_ < n_ && p_[i_] == static_cast<unsigned char>(c); }

    void skip_ws() {
        while (i_ < n_ && (p_[i_] == ' ' || p_[i_] == '\n' || p_[i_] == '\r' || p_[i_] == '\t'))
            ++i_;
    }

    // One element of the top array: a record when it is an object with the
    // three members of the right types (and "pinned" when it is true).
    bool element(std::optional<Clip>& out) {
        skip_ws();
        if (!at('{')) return value(1);
        ++i_;
        Clip c;
        bool has_id = false, has_time = false, has_text = false;
        skip_ws();
        if (at('}')) {
            ++i_;
            return true;
        }
        for (;;) {
            skip_ws();
            std::string key;
            if (!string(&key)) return false;
            skip_ws();
            if (!at(':')) return false;
            ++i_;
            skip_ws();
            // A later duplicate member wins, as in the tool data store.
            if (key == "id" && i_ < n_ && (p_[i_] == '-' || (p_[i_] >= '0' && p_[i_] <= '9'))) {
                if (!number(&has_id, &c.id)) return false;
            } else if (key == "time" && at('"')) {
                c.time.clear();
                if (!string(&c.time)) return false;
                has_time = true;
            } else if (key == "text" && at('"')) {
                c.text.clear();
                if (!string(&c.text)) return false;
                has_text = true;
            } else if (key == "pinned" && (at('t') || at('f'))) {
                c.pinned = at('t');
                if (!word(c.pinned ? "true" : "false")) return false;
            } else {
                // Anything but true leaves a record unpinned.
                if (key == "pinned") c.pinned = false;
                if (key == "id") has_id = false;
                if (key == "time") has_time = false;
                if (key == "text") has_text = false;
                if (!value(2)) return false;
            }
            skip_ws();
            if (at(',')) {
                ++i_;
                continue;
            }
            if (!at('}')) return false;
            ++i_;
            break;
        }
        if (has_id && has_time && has_text) out = std::move(c);
        return true;
    }

    bool value(int depth) {
        if (depth > MAX_DEPTH) return false;
        skip_ws();
        if (i_ >= n_) return false;
        switch (p_[i_]) {
            case '"':
                return string(nullptr);
            case '{':
            case '[': {
                const char close = p_[i_] == '{' ? '}' : ']';
                const bool object = close == '}';
                ++i_;
                skip_ws();
                if (at(close)) {
                    ++i_;
                    return true;
                }
                for (;;) {
                    skip_ws();
                    if (object) {
                        if (!string(nullptr)) return false;
                        skip_ws();
                        if (!at(':')) return false;
                        ++i_;
                    }
                    if (!value(depth + 1)) return false;
                    skip_ws();
                    if (at(',')) {
                        ++i_;
                        continue;
                    }
                    if (!at(close)) return false;
                    ++i_;
                    return true;
                }
            }
            case 't':
                return word("true");
            case 'f':
                return word("false");
            case 'n':
                return word("null");
            default: {
                bool whole = false;
                long long ignored = 0;
                return number(&whole, &ignored);
            }
        }
    }

    bool word(const char* w) {
        const std::size_t len = std::strlen(w);
        if (n_ - i_ < len || std::memcmp(p_ + i_, w, len) != 0) return false;
        i_ += len;
        return true;
    }

    // A JSON number; `whole` tells whether it is an integer that fits.
    bool number(bool* whole, long long* v) {
        const std::size_t start = i_;
        if (at('-')) ++i_;
        auto digits = [&] {
            std::size_t s = i_;
            while (i_ < n_ && p_[i_] >= '0' && p_[i_] <= '9') ++i_;
            return i_ - s;
        };
        const std::size_t int_start = i_;
        const std::size_t int_digits = digits();
        if (int_digits == 0 || (int_digits > 1 && p_[int_start] == '0')) return false;
        bool fraction = false;
        if (at('.')) {
            ++i_;
            if (digits() == 0) return false;
            fraction = true;
        }
        if (at('e') || at('E')) {
            ++i_;
            if (at('+') || at('-')) ++i_;
            if (digits() == 0) return false;
            fraction = true;
        }
        *whole = false;
        if (fraction || int_digits > 18) return true;
        long long x = 0;
        for (std::size_t k = int_start; k < int_start + int_digits; ++k) x = x * 10 + (p_[k] - '0');
        *v = p_[start] == '-' ? -x : x;
        *whole = true;
        return true;
    }

    int hex4() {
        if (n_ - i_ < 4) return -1;
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            const unsigned c = p_[i_ + static_cast<std::size_t>(k)];
            int d = c >= '0' && c <= '9'   ? int(c - '0')
                    : c >= 'a' && c <= 'f' ? int(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
                                           : -1;
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        i_ += 4;
        return v;
    }

    bool escape(std::string* out) {
        if (i_ >= n_) return false;
        const unsigned char c = p_[i_++];
        char plain = 0;
        switch (c) {
            case '"':
                plain = '"';
                break;
            case '\\':
                plain = '\\';
                break;
            case '/':
                plain = '/';
                break;
            case 'b':
                plain = '\b';
                break;
            case 'f':
                plain = '\f';
                break;
            case 'n':
                plain = '\n';
                break;
            case 'r':
                plain = '\r';
                break;
            case 't':
                plain = '\t';
                break;
            case 'u': {
                int u = hex4();
                if (u < 0) return false;
                std::uint32_t cp = static_cast<std::uint32_t>(u);
                if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!word("\\u")) return false;
                    int lo = hex4();
                    if (lo < 0xDC00 || lo > 0xDFFF) return false;
                    cp =
                        0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(lo) - 0xDC00);
                }
                if (out) append_utf8(*out, cp);
                return true;
            }
            default:
                return false;
        }
        if (out) *out += plain;
        return true;
    }

    // A JSON string; its text goes to `out` unless that is null.
    bool string(std::string* out) {
        if (!at('"')) return false;
        ++i_;
        std::size_t run = i_;  // start of bytes not yet copied to `out`
        auto flush = [&] {
            if (out) out->append(reinterpret_cast<const char*>(p_ + run), i_ - run);
        };
        for (;;) {
            while (n_ - i_ >= 8) {
                std::uint64_t x;
                std::memcpy(&x, p_ + i_, 8);
                if (special(x)) break;
                i_ += 8;
            }
            if (i_ >= n_) return false;
            const unsigned char c = p_[i_];
            if (c == '"') {
                flush();
                ++i_;
                return true;
            }
            if (c == '\\') {
                flush();
                ++i_;
                if (!escape(out)) return false;
                run = i_;
            } else if (c < 0x20) {
                return false;
            } else {
                std::size_t len = utf8_sequence(p_ + i_, n_ - i_);
                if (len == 0) return false;
                i_ += len;
            }
        }
    }

    const unsigned char* p_;
    std::size_t n_;
    std::size_t i_ = 0;
};

void escaped(std::string& out, std::string_view s) {
    static const char* HEX = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Whole runs of 8 bytes that need no escape go by at once.
        while (s.size() - i >= 8) {
            std::uint64_t x;
            std::memcpy(&x, s.data() + i, 8);
            if (needs_escape(x)) break;
            i += 8;
        }
        if (i >= s.size()) break;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 0xF];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

}  // namespace

bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        if (s.size() - i >= 8) {
            std::uint64_t x;
            std::memcpy(&x, p + i, 8);
            if ((x & HIGHS) == 0) {
                i += 8;
                continue;
            }
        }
        std::size_t len = utf8_sequence(p + i, s.size() - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

History parse_history(std::string_view bytes) {
    auto h = Reader(bytes).history();
    return h ? std::move(*h) : History{};
}

ParsedHistory salvage_history(std::string_view bytes) { return Reader(bytes).salvage(); }

std::string history_text(const History& h) {
    std::string out;
    history_text(h, out);
    return out;
}

void history_text(const History& h, std::string& out) {
    out.clear();
    if (h.empty()) {
        out = "[]";
        return;
    }
    std::size_t size = 2;
    for (const Clip& c : h) size += c.text.size() + c.time.size() + 64;
    out.reserve(size + size / 16);
    out += '[';
    for (std::size_t i = 0; i < h.size(); ++i) {
        const Clip& c = h[i];
        if (!valid_utf8(c.time) || !valid_utf8(c.text))
            throw std::invalid_argument("a clipboard text that is not UTF-8");
        out += i ? ",\r\n {\r\n  \"id\": " : "\r\n {\r\n  \"id\": ";
        out += std::to_string(c.id);
        out += ",\r\n  \"time\": ";
        escaped(out, c.time);
        out += ",\r\n  \"text\": ";
        escaped(out, c.text);
        if (c.pinned) out += ",\r\n  \"pinned\": true";
        out += "\r\n }";
    }
    out += "\r\n]";
}

}  // namespace tools_daily2::clipboard
