/*
 * Holds the reader page's decisions as functions that keep no state between calls. Voices become
 * labels, and default_index and lacks_arabic then search those label texts rather than the voices,
 * so they depend on the prefix voice_label adds. An index into the labels leads back to a voice
 * through chosen_voice. For the text, reading_choice runs part_of over the whole and over the
 * selection and compares the two results.
 */
#include "tools/tools_daily2/text_to_speech_logic.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "blocks/helpers/user_error.h"
#include "text/bidi.h"
#include "text/utext.h"

namespace tools_daily2::reader {
namespace {

bool has(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

}  // namespace

std::string languages_text(const platform::Voice& v) {
    std::string out;
    for (const auto& l : v.languages) {
        if (!out.empty()) out += ' ';
        out += l;
    }
    return out;
}

bool is_arabic(const platform::Voice& v) {
    return has(utext::to_lower(v.id + languages_text(v)), "ar") ||
           has(utext::to_lower(v.name), "arab");
}

std::string voice_label(const platform::Voice& v) {
    return is_arabic(v) ? std::string(ARABIC_PREFIX) + v.name : v.name;
}

std::vector<std::string> voice_labels(const std::vector<platform::Voice>& voices) {
    std::vector<std::string> out;
    out.reserve(voices.size());
    // Keeps one label per voice in the same order, because chosen_voice uses a label's index
    // directly on the voices.
    for (const auto& v : voices) out.push_back(voice_label(v));
    return out;
}

std::optional<std::size_t> default_index(const std::vector<std::string>& labels) {
    if (labels.empty()) return std::nullopt;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (has(labels[i], ARABIC_WORD)) return i;
    return 0;
}

// An empty list also gives true, while default_index gives nothing for it.
bool lacks_arabic(const std::vector<std::string>& labels) {
    for (const auto& l : labels)
        if (has(l, ARABIC_WORD)) return false;
    return true;
}

std::optional<std::string> chosen_voice(long long index,
                                        const std::vector<platform::Voice>& voices) {
    if (index < 0 || static_cast<unsigned long long>(index) >= voices.size()) return std::nullopt;
    return voices[static_cast<std::size_t>(index)].id;
}

int rate_for(double slider) {
    // Must come before the clamp, which lets NaN through; infinity also lands on the middle, not
    // on an end.
    if (!std::isfinite(slider)) slider = 0;
    slider = std::clamp(slider, double(SLIDER_MIN), double(SLIDER_MAX));
    // Truncation makes both sides alike: 2.7 gives 175 + 24 = 199 and -2.7 gives 175 - 24 = 151.
    return BASE_RATE + RATE_STEP * static_cast<int>(std::trunc(slider));
}

std::string save_progress(bool converting, double percent) {
    if (!std::isfinite(percent)) percent = 0;
    // The cast drops the fraction, so 99.9 still shows 99%.
    int whole = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    return std::string(converting ? "بيحوّل لـ MP3... " : "بيحفظ الصوت... ") +
           std::to_string(whole) + "%";
}

std::string write_failure(std::string_view chosen, std::error_code why) {
    // The user's sentence for the common causes, the system's own words
    // (after the Arabic) for any other.
    std::string reason(helpers::problem_sentence(platform::problem_of(why)));
    if (reason.empty()) reason = bidi::isolate(why.message());
    return "مقدرتش أحفظ «" + bidi::ltr(chosen) + "»: " + reason;
}

std::string strip(std::string_view text) { return utext::strip(text); }

std::string speed_text(double slider) { return std::to_string(rate_for(slider)) + " كلمة/دقيقة"; }

// One pass moves i by bytes and n by code points. For " سلام " over its full range, first becomes
// {1, 1} and after {9, 5}, as each letter takes two bytes; base is then 1 and end 5.
Part part_of(std::string_view all, std::size_t from, std::size_t to) {
    // The first and last code points in the range that are not white
    // space, as byte places (for the text) and code point places.
    std::optional<std::pair<std::size_t, std::size_t>> first;  // byte, index
    std::pair<std::size_t, std::size_t> after{0, 0};           // just past the last
    std::size_t i = 0, n = 0;
    while (i < all.size() && n < to) {
        std::size_t at = i;
        char32_t c = utext::next(all, i);
        if (n >= from && !utext::is_space(c)) {
            if (!first) first = {at, n};
            // Overwritten at each visible code point, so inner white space stays and only the
            // trailing run is dropped.
            after = {i, n + 1};
        }
        ++n;
    }
    if (!first) return {{}, std::min(from, n), std::min(from, n)};
    return {std::string(all.substr(first->first, after.first - first->first)), first->second,
            after.second};
}

Choice reading_choice(std::string_view all, std::size_t sel_from, std::size_t sel_to) {
    Part whole = part_of(all, 0, std::string_view::npos);
    if (sel_from < sel_to) {
        Part p = part_of(all, sel_from, sel_to);
        // A selection of everything (Ctrl+A) reads like none.
        if (!p.text.empty() && (p.base != whole.base || p.end != whole.end))
            return {std::move(p), true};
    }
    return {std::move(whole), false};
}

}  // namespace tools_daily2::reader
