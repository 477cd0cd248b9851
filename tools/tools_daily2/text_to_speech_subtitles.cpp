#include "tools/tools_daily2/text_to_speech_subtitles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/bidi.h"
#include "text/utext.h"

namespace tools_daily2::subtitles {

namespace {

bool is_line_end(char32_t c) {
    return c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Marks that end a sentence when a blank or the text's end follows them
// (so "3.5" and "example.com" stay whole).
bool ends_sentence(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?' || c == 0x061F /* ؟ */ || c == 0x2026 /* … */ ||
           c == 0x06D4 /* ۔ */;
}

// Quotes and brackets that close after a sentence's mark: «قال: "تمام."»
bool closes(char32_t c) {
    return c == U'"' || c == U'\'' || c == U')' || c == U']' || c == U'}' || c == 0xBB /* » */ ||
           c == 0x201D /* ” */ || c == 0x2019 /* ’ */ || c == 0x203A /* › */;
}

// Where a long sentence is best cut: after a clause.
bool ends_clause(char32_t c) {
    return c == U',' || c == 0x060C /* ، */ || c == U';' || c == 0x061B /* ؛ */ || c == U':' ||
           c == 0x2014 /* — */ || c == 0x2013 /* – */ || ends_sentence(c);
}

struct Range {
    std::size_t from = 0, to = 0;  // code points, [from, to)
};

// The text as code points, with the byte where each begins (and one past
// the end), so cue text is cut from the user's own bytes.
class Text {
  public:
    explicit Text(std::string_view s) : s_(s) {
        for (std::size_t i = 0; i < s.size();) {
            at_.push_back(i);
            cp_.push_back(utext::next(s, i));
        }
        at_.push_back(s.size());
    }
    std::size_t size() const { return cp_.size(); }
    char32_t operator[](std::size_t i) const { return cp_[i]; }

    // `r` without the blanks at its ends.
    Range trimmed(Range r) const {
        while (r.from < r.to && utext::is_space(cp_[r.from])) ++r.from;
        while (r.to > r.from && utext::is_space(cp_[r.to - 1])) --r.to;
        return r;
    }
    std::size_t visible_length(Range r) const {
        r = trimmed(r);
        return r.to - r.from;
    }
    // The last character of `r` that is not blank, 0 when there is none.
    char32_t last_visible(Range r) const {
        r = trimmed(r);
        return r.to > r.from ? cp_[r.to - 1] : 0;
    }
    // The trimmed text of `r` as written, except that blanks holding a line
    // end become one "\n": an empty line would end an SRT cue.
    std::string cue_text(Range r) const {
        r = trimmed(r);
        std::string out;
        for (std::size_t i = r.from; i < r.to;) {
            if (!utext::is_space(cp_[i])) {
                out.append(s_.substr(at_[i], at_[i + 1] - at_[i]));
                ++i;
                continue;
            }
            std::size_t j = i;
            bool line_end = false;
            while (j < r.to && utext::is_space(cp_[j]))
                line_end = line_end || is_line_end(cp_[j++]);
            if (line_end)
                out += '\n';
            else
                out.append(s_.substr(at_[i], at_[j] - at_[i]));
            i = j;
        }
        return out;
    }

  private:
    std::string_view s_;
    std::vector<char32_t> cp_;
    std::vector<std::size_t> at_;
};

// The sentences of the text, trimmed, in order; only blanks lie between
// them.
std::vector<Range> sentences(const Text& t) {
    std::vector<Range> out;
    std::size_t start = 0;
    auto close = [&](std::size_t end) {
        Range r = t.trimmed({start, end});
        if (r.to > r.from) out.push_back(r);
        start = end;
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (is_line_end(t[i])) {
            close(i);
            continue;
        }
        if (!ends_sentence(t[i])) continue;
        std::size_t j = i + 1;
        while (j < t.size() && (ends_sentence(t[j]) || closes(t[j]))) ++j;
        if (j == t.size() || utext::is_space(t[j])) close(j);
        i = j - 1;
    }
    close(t.size());
    return out;
}

// A word placed in the user's text.
struct Placed {
    std::size_t at = 0;  // code point of the user's text
    double seconds = 0;
};

// Sentences with the words that fall in them; a sentence without a word
// joins the one before it (the first such ones join the next).
struct Group {
    Range range;
    std::vector<Placed> words;
};

std::vector<Group> groups(const std::vector<Range>& sentences, const std::vector<Placed>& words) {
    std::vector<Group> out;
    std::size_t w = 0;
    for (std::size_t k = 0; k < sentences.size(); ++k) {
        Group g{sentences[k], {}};
        // A word before the next sentence's start is this one's (one in the
        // blanks between two goes with the earlier).
        const bool last = k + 1 == sentences.size();
        while (w < words.size() && (last || words[w].at < sentences[k + 1].from))
            g.words.push_back(words[w++]);
        if (!out.empty() && (g.words.empty() || out.back().words.empty())) {
            out.back().range.to = g.range.to;
            out.back().words.insert(out.back().words.end(), g.words.begin(), g.words.end());
        } else {
            out.push_back(std::move(g));
        }
    }
    return out;
}

struct Piece {
    Range range;
    double seconds = 0;  // when its first word starts
};

// A group cut into pieces of at most CUE_MAX_CHARS, between words: into as
// few pieces as it needs, of about even length, a cut after a clause
// preferred to one a little nearer the even length.
void cut(const Text& t, const Group& g, std::vector<Piece>& out) {
    const auto& p = g.words;
    std::size_t a = 0, start = g.range.from;
    for (;;) {
        const std::size_t rest = t.visible_length({start, g.range.to});
        std::size_t chosen = 0;  // the word the next piece starts at; 0: none
        if (rest > CUE_MAX_CHARS) {
            const std::size_t pieces = (rest + CUE_MAX_CHARS - 1) / CUE_MAX_CHARS;
            const std::size_t even = (rest + pieces - 1) / pieces;
            std::size_t best = 0;
            for (std::size_t b = a + 1; b < p.size(); ++b) {
                if (p[b].at <= start) continue;
                const Range before{start, p[b].at};
                const std::size_t len = t.visible_length(before);
                if (len > CUE_MAX_CHARS && chosen) break;
                const std::size_t off = len > even ? len - even : even - len;
                const std::size_t score =
                    off + (ends_clause(t.last_visible(before)) ? 0 : CUE_MAX_CHARS / 4);
                if (!chosen || score < best) {
                    chosen = b;
                    best = score;
                }
                if (len > CUE_MAX_CHARS) break;  // one word longer than a cue
            }
        }
        if (!chosen) {
            out.push_back({{start, g.range.to}, p[a].seconds});
            return;
        }
        out.push_back({{start, p[chosen].at}, p[a].seconds});
        a = chosen;
        start = p[chosen].at;
    }
}

}  // namespace

std::vector<Cue> build_cues(std::string_view original, const std::vector<Word>& words,
                            double audio_seconds, const OffsetMap& to_original) {
    const Text t(original);
    const auto ranges = sentences(t);
    const std::int64_t end_ms =
        std::isfinite(audio_seconds) ? std::llround(std::max(0.0, audio_seconds) * 1000) : 0;
    if (ranges.empty() || end_ms <= 0) return {};

    // The engine tells its words in order; held in order here too, within
    // the text and the sound.
    std::vector<Placed> placed;
    for (const auto& w : words) {
        if (w.length == 0) continue;
        std::size_t at = std::min(to_original ? to_original(w.offset) : w.offset, t.size());
        double s = std::isfinite(w.seconds) ? std::clamp(w.seconds, 0.0, audio_seconds) : 0;
        if (!placed.empty()) {
            at = std::max(at, placed.back().at);
            s = std::max(s, placed.back().seconds);
        }
        placed.push_back({at, s});
    }
    // Without a single word the whole text is one cue.
    if (placed.empty()) placed.push_back({ranges.front().from, 0});

    std::vector<Piece> pieces;
    for (const auto& g : groups(ranges, placed)) cut(t, g, pieces);

    // Whole milliseconds; a piece that would last none joins the one
    // before it.
    struct Timed {
        Range range;
        std::int64_t start;
    };
    std::vector<Timed> timed;
    for (const auto& pc : pieces) {
        std::int64_t start = std::min<std::int64_t>(std::llround(pc.seconds * 1000), end_ms);
        if (!timed.empty() && start <= timed.back().start)
            timed.back().range.to = pc.range.to;
        else
            timed.push_back({pc.range, start});
    }
    if (timed.size() > 1 && timed.back().start >= end_ms) {
        timed[timed.size() - 2].range.to = timed.back().range.to;
        timed.pop_back();
    }
    if (timed.back().start >= end_ms) timed.back().start = 0;

    // A piece of blanks alone (a map that put a word on a blank) shows
    // nothing: the cue before runs on over it.
    std::vector<Cue> cues;
    std::vector<Range> ranges_of;
    for (const auto& piece : timed) {
        if (t.visible_length(piece.range) == 0) {
            if (!ranges_of.empty()) ranges_of.back().to = piece.range.to;
            continue;
        }
        cues.push_back({piece.start, 0, {}});
        ranges_of.push_back(piece.range);
    }
    for (std::size_t i = 0; i < cues.size(); ++i) {
        cues[i].end_ms = i + 1 < cues.size() ? cues[i + 1].start_ms : end_ms;
        cues[i].text = t.cue_text(ranges_of[i]);
    }
    return cues;
}

std::string timestamp(std::int64_t ms) {
    ms = std::max<std::int64_t>(ms, 0);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld,%03lld",
                  static_cast<long long>(ms / 3'600'000), static_cast<long long>(ms / 60'000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return buf;
}

std::string srt(const std::vector<Cue>& cues) {
    // The byte order mark: players on Windows take a file without one for
    // the system's code page and garble the Arabic.
    std::string out = "\xEF\xBB\xBF";
    std::size_t n = 0;
    for (const auto& c : cues) {
        out += std::to_string(++n) + "\r\n";
        out += timestamp(c.start_ms) + " --> " + timestamp(c.end_ms) + "\r\n";
        std::size_t from = 0;
        for (;;) {
            const std::size_t nl = c.text.find('\n', from);
            const std::string_view line =
                std::string_view(c.text).substr(from, nl == std::string::npos ? nl : nl - from);
            // Many players lay every subtitle out left to right, which
            // moves an Arabic line's final full stop to its start; the
            // embedding (U+202B) makes the line read right to left there
            // too and is invisible where the direction was already right.
            if (bidi::rtl_paragraph(line)) out += "\u202B";
            out.append(line);
            out += "\r\n";
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace tools_daily2::subtitles
