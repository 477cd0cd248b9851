// The word being spoken, handed from the reading worker's thread to the
// reader page, which marks it in the text box.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/speech.h"
#include "tools/tools_daily2/text_to_speech_normalize.h"

namespace tools_daily2 {

// One reading's latest word. The engine's word callback posts into it on
// the worker's thread; the page's timer takes from it on the UI thread.
class SpokenWords {
  public:
    // `lead`: code points of the box's text before the text that is read.
    // `revision`: the text box's revision the offsets belong to.
    SpokenWords(std::size_t lead, std::size_t revision) : lead_(lead), revision_(revision) {}
    std::size_t revision() const { return revision_; }
    // The engine reads `said` in place of the text: its word offsets lead
    // back to the text through it. Before the text is queued.
    void read_from(std::shared_ptr<const reader::SpeakableText> said);

    // From the engine: a word at `offset` of the read text, `length` code
    // points long; length 0 when the speech has ended.
    void post(std::size_t offset, std::size_t length);

    struct Update {
        std::optional<std::pair<std::size_t, std::size_t>> word;  // [from, to) in the box
        bool finished = false;                                    // the speech ended by itself
        bool dropped = false;                                     // the page gave this reading up
    };
    // The latest word posted, [from, to) in the box, whether taken or
    // not: where a pause goes on from.
    std::optional<std::pair<std::size_t, std::size_t>> last_word();
    // What happened since the last call.
    Update take();
    // The page stopped this reading or started another: nothing more to show.
    void drop();

  private:
    std::mutex mutex_;
    const std::size_t lead_;
    const std::size_t revision_;
    std::optional<std::pair<std::size_t, std::size_t>> word_;
    std::optional<std::pair<std::size_t, std::size_t>> last_;
    bool finished_ = false;
    bool dropped_ = false;
    std::shared_ptr<const reader::SpeakableText> said_;
};

// The listener to give the engine: posts into `words`.
platform::SpeechEngine::WordCallback word_listener(std::shared_ptr<SpokenWords> words);

}  // namespace tools_daily2
