// A speech synthesis engine: the system's voices, spoken aloud or written
// to a WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/problem.h"

namespace platform {

// A failure of the speech engine; `problem()` says whether it is one the
// user can act on (no engine, no voice, no sound server).
class SpeechError : public ProblemError {
  public:
    explicit SpeechError(const std::string& what, Problem problem = Problem::other)
        : ProblemError(problem, what) {}
};

// The WAV file of a file output could not be made or written; `code`
// tells why (no space, no access, ...).
class WavWriteError : public SpeechError {
  public:
    WavWriteError(const std::string& what, std::error_code why)
        : SpeechError(what + ": " + why.message(), problem_of(why)), code(why) {}
    std::error_code code;
};

// File output stopped because the WAV file would pass the most samples the
// format can hold (its sizes are 32-bit: 4 GiB).
class WavTooLong : public SpeechError {
  public:
    using SpeechError::SpeechError;
};

// The most bytes of samples a WAV file holds.
inline constexpr std::uint64_t WAV_DATA_MAX = 0xFFFFFFFFull - 36;
// File output stops with WavTooLong before a file passes `bytes` of
// samples; WAV_DATA_MAX unless a test lowers it.
void set_wav_data_limit(std::uint64_t bytes);

struct Voice {
    std::string id;                      // selects the voice again
    std::string name;                    // display name
    std::vector<std::string> languages;  // may be empty
};

// One engine, usable from several threads: `stop` may come from any thread
// while another is inside `run`, and a thread may set the voice and rate
// and queue text while another runs; each queued text keeps the voice and
// rate that were set when it was queued. Runs of one engine take turns: a
// `run` begins only after the one in progress has returned.
class SpeechEngine {
  public:
    // Where spoken text has got to, called on the thread inside `run` as
    // each word begins to sound: the word's first code point in the text
    // as queued (from 0) and its length in code points. When the speech
    // of a text that began has ended, finished or stopped, it is called
    // once more with length 0 (a text dropped from the queue by `stop`
    // before it began reports nothing). It must return quickly and must not call back into the
    // engine.
    using WordCallback = std::function<void(std::size_t offset, std::size_t length)>;

    virtual ~SpeechEngine() = default;
    // Only voices that can really speak on this machine, in a stable order.
    virtual std::vector<Voice> voices() = 0;
    virtual void select_voice(const std::string& id) = 0;
    virtual void set_rate(int words_per_minute) = 0;
    virtual void queue_speech(const std::string& text) = 0;
    // Speech queued from now on reports its words to `on_word` (empty: to
    // nobody), like the voice and rate it keeps. File output reports its
    // words only through queue_file_with_words. Engines that cannot tell
    // where they are report nothing.
    virtual void set_word_callback(WordCallback on_word) { (void)on_word; }
    virtual void queue_file(const std::string& text, const std::string& wav_path) = 0;

    // A word written to a WAV file: its first code point in the text as
    // queued (from 0) and its length in code points, and the sample of
    // the file's data where its sound begins (`sample_rate` to a second).
    struct WrittenWord {
        std::size_t offset = 0;
        std::size_t length = 0;
        std::uint64_t sample = 0;
        int sample_rate = 0;
        double seconds() const { return sample_rate > 0 ? double(sample) / sample_rate : 0; }
    };
    using WrittenWordCallback = std::function<void(const WrittenWord&)>;
    // True when queue_file_with_words reports the words.
    virtual bool reports_written_words() const { return false; }
    // queue_file, telling `on_word` of each word in order as its sound is
    // written, on the thread inside `run`; a stopped output has told those
    // written before the stop. It must not call back into the engine. An
    // engine that cannot tell writes the file and reports nothing.
    virtual void queue_file_with_words(const std::string& text, const std::string& wav_path,
                                       WrittenWordCallback on_word) {
        (void)on_word;
        queue_file(text, wav_path);
    }
    // Speaks or writes everything queued; returns when done or stopped.
    virtual void run() = 0;
    // The same, telling `progress` on this thread now and then which share
    // (0 to 1) of the queued text is spoken or written so far. An engine
    // that cannot tell just runs.
    virtual void run_with_progress(const std::function<void(double)>& progress) {
        (void)progress;
        run();
    }
    // Ends the current speech, drops the queue, lets `run` return.
    virtual void stop() = 0;
};

// Throws SpeechError when the computer has no speech service.
std::shared_ptr<SpeechEngine> make_speech_engine();

}  // namespace platform
