// Subtitles for saved speech: the text the user wrote, cut into cues
// sentence by sentence and timed by the words the engine wrote into the
// sound file, written out as SRT. No widgets, no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tools_daily2::subtitles {

// A word the engine wrote: its first code point and length in code points
// of the text handed to the engine, and when its sound begins in the file.
struct Word {
    std::size_t offset = 0;
    std::size_t length = 0;
    double seconds = 0;
};

// Where a code point of the text handed to the engine stands in the text
// the user wrote (the engine may be given a rewritten text). Empty: the
// same place.
using OffsetMap = std::function<std::size_t(std::size_t)>;

struct Cue {
    std::int64_t start_ms = 0;
    std::int64_t end_ms = 0;
    std::string text;  // the user's own text; "\n" between lines
};

// The most code points a cue holds (two lines of a usual subtitle) unless
// one word alone is longer.
inline constexpr std::size_t CUE_MAX_CHARS = 84;

// The cues of `original`, in order and without overlap: each sentence
// (ended by . ! ? ؟ … ۔ followed by a blank, or by a line end) is one cue,
// or several of at most CUE_MAX_CHARS cut between words, at a comma where
// one fits. A cue starts when its first word starts and ends when the next
// cue starts; the last ends with the audio (`audio_seconds`). Text the
// engine spoke no word of goes with the cue before it. Together the cues
// hold every non-blank character of `original`, as written. No cues for
// empty text or no audio.
std::vector<Cue> build_cues(std::string_view original, const std::vector<Word>& words,
                            double audio_seconds, const OffsetMap& to_original = {});

// "HH:MM:SS,mmm"; hours go past 99 when they must.
std::string timestamp(std::int64_t ms);

// The cues as an SRT file: UTF-8 with a byte order mark, Windows line
// ends, and a right-to-left embedding before each line that reads right
// to left.
std::string srt(const std::vector<Cue>& cues);

}  // namespace tools_daily2::subtitles
