#include "text/icu_text.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ushape.h>
#include <unicode/ustring.h>

namespace bidi::detail {
namespace {

// The shaper also turns harakat into spacing presentation forms (alone
// or on a tatweel), which stretch the word. Putting the plain combining
// mark back (the last character of the form's compatibility
// decomposition) lets it sit on its letter.
void restore_marks(std::u16string& s) {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&err);
    if (U_FAILURE(err)) return;
    for (auto& c : s) {
        if (c < 0xFE70 || c > 0xFE7F) continue;
        UChar d[8];
        err = U_ZERO_ERROR;
        int32_t n = unorm2_getRawDecomposition(nfkc, c, d, 8, &err);
        if (U_SUCCESS(err) && n > 0 && u_getCombiningClass(d[n - 1]) != 0) c = d[n - 1];
    }
}

}  // namespace

std::u16string to16(std::string_view s) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8WithSub(nullptr, 0, &n, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr,
                         &err);
    std::u16string out(static_cast<size_t>(n), u'\0');
    err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), n, nullptr, s.data(), static_cast<int32_t>(s.size()), 0xFFFD,
                         nullptr, &err);
    return U_SUCCESS(err) ? out : std::u16string();
}

std::string to8(std::u16string_view s) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8WithSub(nullptr, 0, &n, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr,
                       &err);
    std::string out(static_cast<size_t>(n), '\0');
    err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), n, nullptr, s.data(), static_cast<int32_t>(s.size()), 0xFFFD,
                       nullptr, &err);
    return U_SUCCESS(err) ? out : std::string();
}

// Joined presentation forms in logical order; lam followed by alef
// becomes one ligature, so the text may get shorter.
std::u16string shape16(const std::u16string& in) {
    if (in.empty()) return in;
    const uint32_t opts =
        U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LENGTH_GROW_SHRINK;
    UErrorCode err = U_ZERO_ERROR;
    const auto len = static_cast<int32_t>(in.size());
    int32_t need = u_shapeArabic(in.data(), len, nullptr, 0, opts, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return in;
    std::u16string out(static_cast<size_t>(need), u'\0');
    err = U_ZERO_ERROR;
    int32_t got = u_shapeArabic(in.data(), len, out.data(), need, opts, &err);
    if (U_FAILURE(err)) return in;
    out.resize(static_cast<size_t>(got));
    restore_marks(out);
    return out;
}

}  // namespace bidi::detail
