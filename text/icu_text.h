// UTF-16 helpers over ICU shared by the files of the bidi module; not for
// use outside text/.
#pragma once

#include <unicode/ubidi.h>

#include <climits>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace bidi::detail {

// ICU counts in int32_t; texts beyond that are never display texts and
// pass through untouched.
constexpr std::size_t kMaxLen = INT32_MAX / 4;

struct BidiClose {
    void operator()(UBiDi* b) const { ubidi_close(b); }
};
using BidiPtr = std::unique_ptr<UBiDi, BidiClose>;

// Calls `fn(line, ending)` for each line of `s`; `ending` is "\n",
// "\r\n" or empty for the last line.
template <class Fn>
void for_each_line(std::string_view s, Fn fn) {
    while (true) {
        const auto nl = s.find('\n');
        if (nl == std::string_view::npos) {
            fn(s, std::string_view());
            return;
        }
        const std::size_t end = nl > 0 && s[nl - 1] == '\r' ? nl - 1 : nl;
        fn(s.substr(0, end), s.substr(end, nl + 1 - end));
        s.remove_prefix(nl + 1);
    }
}

// Every line of `logical` broken by `wrap` (text/bidi.h), each broken line
// given by `show(line, rtl)` with its paragraph's direction; the lines
// joined by "\n".
std::string wrapped_lines(std::string_view logical, double width,
                          const std::function<double(std::string_view)>& measure,
                          const std::function<std::string(std::string_view, bool)>& show);

// Malformed input reads as U+FFFD; an ICU failure gives an empty string.
std::u16string to16(std::string_view s);
std::string to8(std::u16string_view s);

// Joined presentation forms in logical order; lam followed by alef
// becomes one ligature, so the text may get shorter. Harakat stay
// combining marks.
std::u16string shape16(const std::u16string& in);

}  // namespace bidi::detail
