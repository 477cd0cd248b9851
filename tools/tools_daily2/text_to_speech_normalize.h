// The text the reader hands to the speech engine: dates, times, amounts,
// percentages and symbols in Arabic sentences written out as the words an
// Egyptian listener expects, with a map from the engine's word offsets
// back to what the user wrote, so the highlight marks their own word.
//
// espeak-ng's Arabic voice reads plain numbers well (in standard Arabic),
// so digits stay digits for it to read; what it reads wrongly is rewritten:
// "15/12/2026" gets an English "slash", "3.5%" loses its percent,
// "1,000,000" its first group, "10:30" is two numbers. The connecting words
// are the everyday ones ("في المية", "ونص", "يناير" .. "ديسمبر").
// No widgets here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools_daily2::reader {

struct SpeakableText {
    // What the engine reads (UTF-8).
    std::string text;

    // One stretch of `text` and the stretch of the original it stands
    // for, both in code points. A copied stretch maps code point for code
    // point; a rewritten one stands as a whole for its original. (32 bits
    // are plenty: the reader takes a few megabytes of text at most.)
    struct Piece {
        std::uint32_t out = 0, out_length = 0;
        std::uint32_t original = 0, original_length = 0;
        bool copied = false;
    };
    std::vector<Piece> pieces;  // in order, covering `text` without gaps

    // The stretch of the original (offset, length, in code points) that a
    // word of `text` at `offset`, `length` code points long, was made
    // from. Offsets past the end map to the original's end.
    std::pair<std::size_t, std::size_t> to_original(std::size_t offset, std::size_t length) const;
};

// `original` made speakable. Only sentences written mostly in Arabic
// letters are rewritten (a sentence without letters counts as the one
// before it, the first as Arabic): an English sentence keeps the reading
// the engine gives English. Malformed UTF-8 reads as U+FFFD.
SpeakableText speakable(std::string_view original);

}  // namespace tools_daily2::reader
