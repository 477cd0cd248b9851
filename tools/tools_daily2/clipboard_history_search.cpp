// The clipboard history's search: texts folded to keys in which the ways
// of writing the same Arabic word, digit or Latin letter become one.
#include <unicode/uchar.h>

#include <algorithm>
#include <functional>

#include "text/utext.h"
#include "tools/tools_daily2/clipboard_history_logic.h"

namespace tools_daily2::clipboard {
namespace {

// Marks a reader does not type when searching: harakat and the other
// Arabic combining marks (a hamza or madda written as a mark after a bare
// alef goes too, leaving the alef), the Quranic annotation signs, tatweel,
// and the invisible marks that steer direction and joining.
bool dropped(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range RANGES[] = {
        {0x0610, 0x061A},  // Quranic signs above and below
        {0x061C, 0x061C},  // Arabic letter mark
        {0x0640, 0x0640},  // tatweel
        {0x064B, 0x065F},  // harakat, shadda, sukun, hamza and madda marks
        {0x0670, 0x0670},  // superscript alef
        {0x06D6, 0x06DC},  // Quranic small high ligatures and signs
        {0x06DF, 0x06E4},
        {0x06E7, 0x06E8},
        {0x06EA, 0x06ED},
        {0x08D3, 0x08E1},  // extended Quranic marks
        {0x08E3, 0x08FF},
        {0x200B, 0x200F},  // zero-width space, joiners, direction marks
        {0x202A, 0x202E},  // direction embeddings and overrides
        {0x2066, 0x2069},  // direction isolates
        {0xFEFF, 0xFEFF},  // zero-width no-break space
    };
    if (c < 0x0610) return false;
    for (const Range& r : RANGES)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// One spelling for letters written several ways, and Latin digits for
// the Arabic ones.
char32_t same_letter(char32_t c) {
    switch (c) {
        case 0x0622:  // آ
        case 0x0623:  // أ
        case 0x0625:  // إ
        case 0x0671:  // ٱ
            return 0x0627;  // ا
        case 0x0649:        // ى
            return 0x064A;  // ي
        case 0x0629:        // ة
            return 0x0647;  // ه
        default:
            break;
    }
    if (c >= 0x0660 && c <= 0x0669) return U'0' + (c - 0x0660);
    if (c >= 0x06F0 && c <= 0x06F9) return U'0' + (c - 0x06F0);
    return c;
}

}  // namespace

std::string search_key(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            // Most of a Latin text: no table to look at.
            key += static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
            ++i;
            continue;
        }
        const char32_t c = utext::next(text, i);
        if (dropped(c)) continue;
        const char32_t same = same_letter(c);
        utext::append(key, same != c ? same
                                     : static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c),
                                                                        U_FOLD_CASE_DEFAULT)));
    }
    return key;
}

bool matches(const Row& row, std::string_view query_key) {
    // Nearly every other byte of an Arabic text is a lead byte shared by
    // most Arabic letters, so a plain search stops at each of them; one
    // that skips by the query's length is several times faster on the
    // longer queries that find nothing and so read every row to its end.
    if (query_key.size() < 8) return row.key.find(query_key) != std::string::npos;
    const std::boyer_moore_horspool_searcher skip(query_key.begin(), query_key.end());
    return std::search(row.key.begin(), row.key.end(), skip) != row.key.end();
}

}  // namespace tools_daily2::clipboard
