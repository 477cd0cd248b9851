// The spoken-word highlight of the reader page.
#include "tools/tools_daily2/text_to_speech_words.h"

#include <tuple>

#include "look/theme.h"
#include "tools/tools_daily2/text_to_speech_logic.h"
#include "tools/tools_daily2/text_to_speech_page.h"

namespace tools_daily2 {
namespace {

// How often the page looks for the word being spoken: often enough that
// the mark keeps up with a fast voice.
constexpr int WORD_POLL_MS = 40;

}  // namespace

void SpokenWords::read_from(std::shared_ptr<const reader::SpeakableText> said) {
    std::lock_guard lock(mutex_);
    said_ = std::move(said);
}

void SpokenWords::post(std::size_t offset, std::size_t length) {
    std::lock_guard lock(mutex_);
    if (length == 0) {
        finished_ = true;
        return;
    }
    if (said_) std::tie(offset, length) = said_->to_original(offset, length);
    if (length == 0) return;  // a space of the spoken text's own
    word_ = std::pair{lead_ + offset, lead_ + offset + length};
    last_ = word_;
}

std::optional<std::pair<std::size_t, std::size_t>> SpokenWords::last_word() {
    std::lock_guard lock(mutex_);
    return last_;
}

SpokenWords::Update SpokenWords::take() {
    std::lock_guard lock(mutex_);
    Update u{word_, finished_, dropped_};
    word_.reset();
    return u;
}

void SpokenWords::drop() {
    std::lock_guard lock(mutex_);
    dropped_ = true;
}

platform::SpeechEngine::WordCallback word_listener(std::shared_ptr<SpokenWords> words) {
    return [words](std::size_t offset, std::size_t length) { words->post(offset, length); };
}

// ---- page ----

void TextToSpeech::Page::show_spoken_words() {
    text_box->configure_highlight(
        {{"-background", theme::LINE}, {"-foreground", theme::ACCENT}, {"-underline", 1}});
}

void TextToSpeech::Page::follow_words(std::size_t base_offset) {
    forget_words();
    auto e = engine->current();
    if (!e) return;  // made by the worker: this reading shows no words
    spoken = std::make_shared<SpokenWords>(base_offset, text_box->revision());
    e->set_word_callback(word_listener(spoken));
    word_watch = tk::Repeat(text, WORD_POLL_MS, [weak = weak_from_this(), words = spoken] {
        auto pg = weak.lock();
        if (!pg) return;
        auto u = words->take();
        if (u.dropped) return;  // the page cleared the mark itself
        // Once the text was edited the engine's offsets no longer fit it.
        if (u.finished || pg->text_box->revision() != words->revision()) {
            pg->word_watch.stop();
            return pg->text_box->clear_highlight();
        }
        if (u.word) pg->text_box->highlight(u.word->first, u.word->second);
    });
}

void TextToSpeech::Page::forget_words() {
    word_watch.stop();
    if (spoken) spoken->drop();
    spoken.reset();
    if (text.exists()) text_box->clear_highlight();
}

}  // namespace tools_daily2
