#include "tools/tools_daily2/text_to_speech_normalize.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "text/utext.h"

namespace tools_daily2::reader {

namespace {

// ---- tables ----

// Some words carry a few vowel marks: without them espeak-ng's Arabic
// voice runs their letters together.
constexpr std::array<std::string_view, 12> MONTHS = {"يناير",  "فبراير", "مارس",   "أبريل",
                                                     "مايو",   "يونيو",  "يوليو",  "أغسطس",
                                                     "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};

constexpr std::string_view ON_THE_HOUR = "بالظبط";
constexpr std::string_view QUARTER_PAST = "وَرُبع";
constexpr std::string_view HALF_PAST = "وَنُص";
constexpr std::string_view AND = "و";
constexpr std::string_view MINUTE = "دَقِيقَة";
constexpr std::string_view MINUTES = "دَقايِق";  // 3 to 10 of them
constexpr std::string_view SECOND = "ثانْيَة";
constexpr std::string_view SECONDS = "ثَواني";

// Signs and codes that name what a number counts. They follow the number
// ("100 $", "3.5%") or come before it ("$100"); either way the word is
// said after the number, as in speech. Longer entries come before their
// beginnings ("°C" before "°", "ج.م" before "ج").
struct Unit {
    std::u32string_view sign;
    std::string_view words;
};
constexpr Unit UNITS[] = {
    {U"%", "في المية"},
    {U"٪", "في المية"},
    {U"°C", "درجة مِئَوية"},
    {U"°F", "درجة فَهْرِنْهايْت"},
    {U"°", "درجة"},
    {U"℃", "درجة مِئَوية"},
    {U"℉", "درجة فَهْرِنْهايْت"},
    {U"$", "دولار"},
    {U"€", "يورو"},
    {U"£", "جنيه إسترليني"},
    {U"﷼", "ريال"},
    {U"ج.م", "جنيه مصري"},
    {U"ج", "جنيه"},
    {U"EGP", "جنيه مصري"},
    {U"L.E", "جنيه مصري"},
    {U"LE", "جنيه مصري"},
    {U"USD", "دولار"},
    {U"EUR", "يورو"},
    {U"GBP", "جنيه إسترليني"},
    {U"SAR", "ريال سعودي"},
    {U"AED", "درهم إماراتي"},
    {U"KWD", "دينار كويتي"},
};

// After a time: the part of the day.
constexpr Unit DAY_PARTS[] = {
    {U"ص", "صباحًا"}, {U"م", "مساءً"},   {U"AM", "صباحًا"},
    {U"PM", "مساءً"}, {U"am", "صباحًا"}, {U"pm", "مساءً"},
};

constexpr std::string_view PLUS = "زائد";
constexpr std::string_view MINUS = "ناقص";
constexpr std::string_view NEGATIVE = "سالب";
constexpr std::string_view TIMES = "في";
constexpr std::string_view DIVIDED = "على";
constexpr std::string_view EQUALS = "يساوي";
constexpr std::string_view NUMBER_SIGN = "رقم";

// ---- characters ----

int digit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'\u0660' && c <= U'\u0669') return static_cast<int>(c - U'\u0660');  // Arabic-Indic
    if (c >= U'\u06F0' && c <= U'\u06F9') return static_cast<int>(c - U'\u06F0');  // Persian
    return -1;
}

bool is_arabic_letter(char32_t c) {
    return (c >= 0x0620 && c <= 0x064A) || (c >= 0x066E && c <= 0x06D3) || c == 0x06D5 ||
           (c >= 0x06FA && c <= 0x06FC) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0x08A0 && c <= 0x08C9) || (c >= 0xFB50 && c <= 0xFDFB) ||
           (c >= 0xFE70 && c <= 0xFEFC);
}

bool is_latin_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
           (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7);
}

bool is_letter(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    return u_isalpha(static_cast<UChar32>(c));
}

// The one space allowed between a number and its sign.
bool is_blank(char32_t c) { return c == U' ' || c == U'\u00A0' || c == U'\u202F'; }

bool is_space(char32_t c) { return c == U' ' || c == U'\n' || c == U'\t' || utext::is_space(c); }

// ---- sentences ----

// Where each sentence ends (exclusive) and whether it is read as Arabic:
// more Arabic letters than Latin ones; no letters: as the one before.
std::vector<std::pair<std::size_t, bool>> sentences(std::u32string_view s) {
    std::vector<std::pair<std::size_t, bool>> out;
    bool arabic = true;
    std::size_t ar = 0, la = 0;
    auto close = [&](std::size_t end) {
        if (ar + la > 0) arabic = ar >= la;
        out.emplace_back(end, arabic);
        ar = la = 0;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char32_t c = s[i];
        if (is_arabic_letter(c)) {
            ++ar;
        } else if (is_latin_letter(c)) {
            ++la;
        } else if (c == U'\n' || c == U'!' || c == U'?' || c == U'؟' ||
                   (c == U'.' && (i + 1 == s.size() || is_space(s[i + 1])))) {
            close(i + 1);
        }
    }
    close(s.size());
    return out;
}

// ---- output ----

SpeakableText::Piece piece(std::size_t out, std::size_t out_length, std::size_t original,
                           std::size_t original_length, bool copied) {
    using U = std::uint32_t;
    return {U(out), U(out_length), U(original), U(original_length), copied};
}

class Writer {
  public:
    explicit Writer(std::size_t bytes) {
        r_.text.reserve(bytes + bytes / 8);
        r_.pieces.reserve(bytes / 64);
    }

    // `bytes` are the original's `count` code points from `at`, kept.
    void copy_run(std::string_view bytes, std::size_t at, std::size_t count, char32_t last) {
        r_.text.append(bytes);
        extend(at, count);
        last_ = last;
    }

    // `c` stands for the original's code point at `at`, one for one.
    void copy(char32_t c, std::size_t at) {
        utext::append(r_.text, c);
        extend(at, 1);
        last_ = c;
    }

    // `words` stand for the original's [from, to). A space separates them
    // from a letter or digit before.
    void put(std::string_view words, std::size_t from, std::size_t to) {
        if (joins()) space(from);
        const std::size_t n = utext::length(words);
        r_.text.append(words);
        r_.pieces.push_back(piece(out_, n, from, to - from, false));
        out_ += n;
        last_ = U'x';
    }

    // A space of our own before the original's `at`.
    void space(std::size_t at) {
        r_.text.push_back(' ');
        r_.pieces.push_back(piece(out_, 1, at, 0, false));
        ++out_;
        last_ = U' ';
    }

    char32_t last() const { return out_ ? last_ : U' '; }
    // Would words written now run into the text before?
    bool joins() const { return out_ > 0 && (is_letter(last_) || digit(last_) >= 0); }
    SpeakableText take() { return std::move(r_); }

  private:
    // `count` code points copied from the original's `at`.
    void extend(std::size_t at, std::size_t count) {
        auto& p = r_.pieces;
        if (!p.empty() && p.back().copied && p.back().original + p.back().original_length == at &&
            p.back().out + p.back().out_length == out_) {
            p.back().out_length += static_cast<std::uint32_t>(count);
            p.back().original_length += static_cast<std::uint32_t>(count);
        } else {
            p.push_back(piece(out_, count, at, count, true));
        }
        out_ += count;
    }

    SpeakableText r_;
    std::size_t out_ = 0;
    char32_t last_ = U' ';
};

// ---- rewriting ----

class Rewriter {
  public:
    Rewriter(std::u32string_view s, Writer& w) : s_(s), n_(s.size()), w_(w) {}

    // Rewrites what starts at `i` if it is one of the forms above; returns
    // where the rewritten text ends, or nothing to copy `s[i]` as it is.
    std::optional<std::size_t> at(std::size_t i) {
        const char32_t c = s_[i];
        if (digit(c) >= 0) {
            if (i > 0 && (is_latin_letter(s_[i - 1]) || s_[i - 1] == U'_')) return skip_word(i);
            if (auto e = date(i)) return e;
            if (auto e = time(i)) return e;
            return amount(i);
        }
        if (auto e = unit_before(i)) return e;
        return symbol(i);
    }

  private:
    char32_t cp(std::size_t i) const { return i < n_ ? s_[i] : U'\0'; }
    bool digit_at(std::size_t i) const { return i < n_ && digit(s_[i]) >= 0; }
    std::size_t digits_end(std::size_t i) const {
        while (i < n_ && digit(s_[i]) >= 0) ++i;
        return i;
    }
    int value(std::size_t from, std::size_t to) const {
        int v = 0;
        for (std::size_t i = from; i < to; ++i) v = v * 10 + digit(s_[i]);
        return v;
    }
    // Past one blank at `i`, if there is one.
    std::size_t past_blank(std::size_t i) const { return is_blank(cp(i)) ? i + 1 : i; }

    // The digits of a word such as "mp3" or "H2O" stay as written.
    std::size_t skip_word(std::size_t i) {
        const std::size_t e = digits_end(i);
        for (; i < e; ++i) w_.copy(s_[i], i);
        return e;
    }

    // The words of `n`, for a part of a date or time: no leading zeros.
    void put_number(int n, std::size_t from, std::size_t to) {
        w_.put(std::to_string(n), from, to);
    }

    // A space after rewritten words when the original goes on with no
    // space or punctuation.
    void end_words(std::size_t at) {
        if (at < n_ && !is_space(s_[at]) && !u_ispunct(static_cast<UChar32>(s_[at]))) w_.space(at);
    }

    // 15/12/2026, 15-12-2026, 15.12.2026, 2026-12-15: the day, the month's
    // name, the year.
    std::optional<std::size_t> date(std::size_t i) {
        const std::size_t e1 = digits_end(i);
        const char32_t sep = cp(e1);
        if (sep != U'/' && sep != U'-' && sep != U'.') return std::nullopt;
        const std::size_t e2 = digits_end(e1 + 1);
        if (e2 == e1 + 1 || e2 - e1 - 1 > 2 || cp(e2) != sep) return std::nullopt;
        const std::size_t e3 = digits_end(e2 + 1);
        if (e3 == e2 + 1 || digit_at(e3) || is_letter(cp(e3)) ||
            (cp(e3) == sep && digit_at(e3 + 1)))
            return std::nullopt;
        struct Part {
            std::size_t from, to;
        };
        Part day{i, e1}, month{e1 + 1, e2}, year{e2 + 1, e3};
        if (e1 - i == 4 && e3 - e2 - 1 <= 2 && sep != U'.') {
            std::swap(day, year);
        } else if (e1 - i > 2 || e3 - e2 - 1 != 4) {
            return std::nullopt;
        }
        const int d = value(day.from, day.to), m = value(month.from, month.to);
        if (d < 1 || d > 31 || m < 1 || m > 12) return std::nullopt;
        put_number(d, day.from, day.to);
        w_.put(MONTHS[static_cast<std::size_t>(m - 1)], month.from, month.to);
        put_number(value(year.from, year.to), year.from, year.to);
        end_words(e3);
        return e3;
    }

    // 10:30, 9:05:20, optionally followed by the part of the day.
    std::optional<std::size_t> time(std::size_t i) {
        const std::size_t e1 = digits_end(i);
        if (e1 - i > 2 || cp(e1) != U':') return std::nullopt;
        const std::size_t e2 = digits_end(e1 + 1);
        if (e2 - e1 - 1 != 2) return std::nullopt;
        std::size_t e3 = e2;
        if (cp(e2) == U':' && digit_at(e2 + 1)) {
            e3 = digits_end(e2 + 1);
            if (e3 - e2 - 1 != 2) return std::nullopt;
        }
        if (digit_at(e3) || (cp(e3) == U':' && digit_at(e3 + 1))) return std::nullopt;
        const int h = value(i, e1), m = value(e1 + 1, e2);
        const int sec = e3 > e2 ? value(e2 + 1, e3) : -1;
        if (h > 24 || m > 59 || sec > 59) return std::nullopt;
        put_number(h, i, e1);
        auto count = [&](int n, std::string_view one, std::string_view few, std::size_t from,
                         std::size_t to) {
            w_.put(std::string(AND) + std::to_string(n), from, to);
            w_.put(n >= 3 && n <= 10 ? few : one, from, to);
        };
        // The words for the minutes stand for their digits.
        if (sec < 0 && m == 0)
            w_.put(ON_THE_HOUR, e1 + 1, e2);
        else if (sec < 0 && m == 15)
            w_.put(QUARTER_PAST, e1 + 1, e2);
        else if (sec < 0 && m == 30)
            w_.put(HALF_PAST, e1 + 1, e2);
        else if (m > 0 || sec > 0)
            count(m, MINUTE, MINUTES, e1 + 1, e2);
        if (sec > 0) count(sec, SECOND, SECONDS, e2 + 1, e3);
        std::size_t end = e3;
        const std::size_t k = past_blank(e3);
        for (const auto& p : DAY_PARTS)
            if (word_at(k, p.sign)) {
                w_.put(p.words, k, k + p.sign.size());
                end = k + p.sign.size();
                break;
            }
        end_words(end);
        return end;
    }

    // True when `sign` is written at `i` and, if it ends in a letter, is
    // a word of its own.
    bool word_at(std::size_t i, std::u32string_view sign) const {
        if (i + sign.size() > n_ || s_.substr(i, sign.size()) != sign) return false;
        const std::size_t e = i + sign.size();
        if (is_letter(sign.back()) && e < n_ && (is_letter(s_[e]) || digit(s_[e]) >= 0))
            return false;
        if (is_letter(sign.front()) && i > 0 && is_letter(s_[i - 1])) return false;
        return true;
    }

    const Unit* unit_at(std::size_t i) const {
        const char32_t c = cp(i);
        for (const auto& u : UNITS)
            if (u.sign.front() == c && word_at(i, u.sign)) return &u;
        return nullptr;
    }

    // A number as the engine reads it well: its digits in ASCII, without
    // thousands separators, with a point for its decimal separator.
    // Returns its end.
    std::size_t number(std::size_t i) {
        std::size_t j = digits_end(i);
        bool grouped = false;
        if (j - i <= 3) {
            while ((cp(j) == U',' || cp(j) == U'٬') && digits_end(j + 1) - (j + 1) == 3) {
                j = digits_end(j + 1);
                grouped = true;
            }
        }
        std::size_t point = n_;
        if (digit_at(j + 1)) {
            const char32_t c = cp(j);
            if (c == U'.' || c == U'٫') {
                point = j;
            } else if (c == U',' && !grouped) {
                // A decimal comma ("3,5"), not a list ("1,2,3") and not
                // a thousands group (three digits, taken above).
                const std::size_t e = digits_end(j + 1);
                const bool listed = (cp(e) == U',' && digit_at(e + 1)) ||
                                    (i > 1 && s_[i - 1] == U',' && digit_at(i - 2));
                if (e - j - 1 != 3 && !listed) point = j;
            }
        }
        if (point < n_) j = digits_end(point + 1);
        for (std::size_t k = i; k < j; ++k) {
            const int d = digit(s_[k]);
            if (d >= 0)
                w_.copy(static_cast<char32_t>(U'0' + d), k);
            else if (k == point)
                w_.copy(U'.', k);
        }
        return j;
    }

    // A number with its sign or code after it, or an operator between it
    // and the next number.
    std::size_t amount(std::size_t i) {
        const std::size_t j = number(i);
        const std::size_t k = past_blank(j);
        if (const Unit* u = unit_at(k)) {
            w_.put(u->words, k, k + u->sign.size());
            end_words(k + u->sign.size());
            return k + u->sign.size();
        }
        return j;
    }

    // "$100", "EGP 50": the number, then the words of the sign.
    std::optional<std::size_t> unit_before(std::size_t i) {
        const Unit* u = unit_at(i);
        if (!u) return std::nullopt;
        const std::size_t k = past_blank(i + u->sign.size());
        if (!digit_at(k)) return std::nullopt;
        if (w_.joins()) w_.space(i);
        const std::size_t j = number(k);
        w_.put(u->words, i, i + u->sign.size());
        end_words(j);
        return j;
    }

    // Symbols: the multiplication and division signs and "№" wherever
    // they are; plus, minus and equals beside numbers.
    std::optional<std::size_t> symbol(std::size_t i) {
        const char32_t c = s_[i];
        const bool after_number =
            digit(w_.last()) >= 0 || (is_blank(w_.last()) && i > 1 && digit(s_[i - 2]) >= 0);
        const bool before_number = digit_at(past_blank(i + 1));
        const bool sign = digit_at(i + 1) && !after_number;
        std::string_view words;
        switch (c) {
            case U'×':
                words = TIMES;
                break;
            case U'÷':
                words = DIVIDED;
                break;
            case U'№':
                words = NUMBER_SIGN;
                break;
            case U'−':
                words = sign ? NEGATIVE : MINUS;
                break;
            case U'+':
                if (sign || (after_number && before_number)) words = PLUS;
                break;
            case U'=':
                if (after_number || before_number) words = EQUALS;
                break;
            case U'-':
                // A hyphen is minus only set apart by spaces, or as the
                // sign of a number standing alone: "10-20" is a range,
                // "010-123" a telephone number.
                if (after_number && is_blank(cp(i - 1)) && is_blank(cp(i + 1)) && before_number)
                    words = MINUS;
                else if (sign && (i == 0 || is_space(s_[i - 1]) || s_[i - 1] == U'('))
                    words = NEGATIVE;
                break;
            default:
                break;
        }
        if (words.empty()) return std::nullopt;
        w_.put(words, i, i + 1);
        end_words(i + 1);
        return i + 1;
    }

    const std::u32string_view s_;
    const std::size_t n_;
    Writer& w_;
};

// Could a rewrite start with this code point?
constexpr std::array<bool, 128> ASCII_STARTS = [] {
    std::array<bool, 128> t{};
    for (char c : std::string_view("0123456789$%+-=ELUGSAK"))
        t[static_cast<unsigned char>(c)] = true;
    return t;
}();

inline bool may_start(char32_t c) {
    if (c < 0x80) return ASCII_STARTS[c];
    if (c >= U'ء' && c <= U'ي') return c == U'ج';  // the common case: a letter
    return digit(c) >= 0 || c == U'٪' || c == U'°' || c == U'℃' || c == U'℉' || c == U'€' ||
           c == U'£' || c == U'﷼' || c == U'ج' || c == U'×' || c == U'÷' || c == U'№' || c == U'−';
}

}  // namespace

std::pair<std::size_t, std::size_t> SpeakableText::to_original(std::size_t offset,
                                                               std::size_t length) const {
    if (pieces.empty()) return {0, 0};
    auto find = [this](std::size_t at) {
        auto it = std::upper_bound(pieces.begin(), pieces.end(), at,
                                   [](std::size_t v, const Piece& p) { return v < p.out; });
        return it == pieces.begin() ? it : it - 1;
    };
    const Piece& last_piece = pieces.back();
    const std::size_t end_of_original = last_piece.original + last_piece.original_length;
    if (offset >= last_piece.out + last_piece.out_length) return {end_of_original, 0};
    const Piece& first = *find(offset);
    const std::size_t from = first.copied ? first.original + (offset - first.out) : first.original;
    std::size_t to = from;
    if (length > 0) {
        const Piece& last = *find(offset + length - 1);
        to = last.copied ? last.original +
                               std::min<std::size_t>(offset + length - last.out, last.out_length)
                         : last.original + last.original_length;
    }
    return {from, std::max(from, to) - from};
}

namespace {

// The code points of `text`, and where each begins in it (one more entry
// for the end). Malformed UTF-8 reads as U+FFFD.
struct Decoded {
    std::size_t size = 0;
    // Not value-initialised: every entry up to `size` is written.
    std::unique_ptr<char32_t[]> cps;
    std::unique_ptr<std::uint32_t[]> at;
    std::u32string_view view() const { return {cps.get(), size}; }
};

Decoded decode(std::string_view text) {
    Decoded d;
    d.cps.reset(new char32_t[text.size()]);
    d.at.reset(new std::uint32_t[text.size() + 1]);
    char32_t* cp = d.cps.get();
    std::uint32_t* at = d.at.get();
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) {
        at[n] = static_cast<std::uint32_t>(i);
        // ASCII and two-byte sequences (Arabic letters) inline; the rest,
        // and malformed bytes, through the checked decoder.
        if (b[i] < 0x80) {
            cp[n] = b[i++];
        } else if (b[i] >= 0xC2 && b[i] < 0xE0 && i + 1 < text.size() &&
                   (b[i + 1] & 0xC0) == 0x80) {
            cp[n] = static_cast<char32_t>((b[i] & 0x1F) << 6 | (b[i + 1] & 0x3F));
            i += 2;
        } else {
            cp[n] = utext::next(text, i);
        }
    }
    at[n] = static_cast<std::uint32_t>(text.size());
    d.size = n;
    return d;
}

bool has_malformed(std::string_view text, const Decoded& d) {
    for (std::size_t k = 0; k < d.size; ++k)
        if (d.cps[k] == U'\uFFFD' && text.substr(d.at[k], d.at[k + 1] - d.at[k]) != "\uFFFD")
            return true;
    return false;
}

}  // namespace

SpeakableText speakable(std::string_view original) {
    Decoded d = decode(original);
    // Copied stretches are taken byte for byte, so the bytes must be what
    // the code points say.
    std::string clean;
    if (has_malformed(original, d)) {
        for (char32_t c : d.view()) utext::append(clean, c);
        original = clean;
        d = decode(original);
    }
    const std::u32string_view s = d.view();
    auto copy = [&](Writer& w, std::size_t from, std::size_t to) {
        if (from < to)
            w.copy_run(original.substr(d.at[from], d.at[to] - d.at[from]), from, to - from,
                       s[to - 1]);
    };

    Writer w(original.size());
    Rewriter rewrite(s, w);
    const auto spans = sentences(s);
    std::size_t span = 0;
    for (std::size_t i = 0; i < s.size();) {
        while (spans[span].first <= i) ++span;
        const std::size_t end = spans[span].first;
        if (!spans[span].second) {
            copy(w, i, end);
            i = end;
            continue;
        }
        if (may_start(s[i])) {
            if (auto e = rewrite.at(i)) {
                i = *e;
                continue;
            }
            w.copy(s[i], i);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < end && !may_start(s[j])) ++j;
        copy(w, i, j);
        i = j;
    }
    return w.take();
}

}  // namespace tools_daily2::reader
