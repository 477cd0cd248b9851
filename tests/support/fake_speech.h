// A speech engine for page tests: it records every call, can fail on
// request, and its `run` can be held until `stop` or `release`, so tests
// see exactly what a page asks of its engine and when.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/speech.h"

namespace testing_support {

class FakeSpeech : public platform::SpeechEngine {
  public:
    using Clock = std::chrono::steady_clock;

    // Set before the engine is used.
    std::vector<platform::Voice> voice_list;
    bool voices_fail = false;
    std::string run_error;  // non-empty: run throws SpeechError with it
    platform::Problem run_problem = platform::Problem::other;  // and this kind
    bool hold_runs = false;                                    // run waits for stop() or release()

    std::vector<platform::Voice> voices() override {
        if (voices_fail) throw platform::SpeechError("voices unavailable");
        return voice_list;
    }
    void select_voice(const std::string& id) override { note("voice:" + id); }
    void set_rate(int wpm) override { note("rate:" + std::to_string(wpm)); }
    void queue_speech(const std::string& text) override { queued("speech:" + text); }
    void set_word_callback(WordCallback on_word) override {
        std::lock_guard lock(m_);
        on_word_ = std::move(on_word);
    }
    // Tells the page a word of the text being spoken began, as a real
    // engine does from inside `run` (`length` 0: the speech ended).
    void say_word(std::size_t offset, std::size_t length) {
        WordCallback f;
        {
            std::lock_guard lock(m_);
            f = on_word_;
        }
        if (f) f(offset, length);
    }
    void queue_file(const std::string& text, const std::string& path) override {
        queued("file:" + path + ":" + text);
    }
    void run() override {
        std::unique_lock lock(m_);
        log_.push_back("run");
        ++running_;
        max_running_ = std::max(max_running_, running_);
        ++runs_;
        cv_.notify_all();
        // Like a real engine, a run with nothing queued returns at once.
        bool work = pending_ > 0;
        pending_ = 0;
        if (hold_runs && work) cv_.wait(lock, [&] { return stopped_ || released_; });
        stopped_ = false;
        --running_;
        log_.push_back("ran");
        cv_.notify_all();
        if (!run_error.empty()) throw platform::SpeechError(run_error, run_problem);
    }
    void stop() override {
        std::lock_guard lock(m_);
        log_.push_back("stop");
        pending_ = 0;
        if (running_ > 0) stopped_ = true;
        cv_.notify_all();
    }

    // Lets held runs end as if their speech had finished.
    void release() {
        std::lock_guard lock(m_);
        released_ = true;
        cv_.notify_all();
    }
    std::vector<std::string> log() const {
        std::lock_guard lock(m_);
        return log_;
    }
    int running() const {
        std::lock_guard lock(m_);
        return running_;
    }
    int runs() const {
        std::lock_guard lock(m_);
        return runs_;
    }
    // The most runs that were ever inside `run` at once.
    int max_running() const {
        std::lock_guard lock(m_);
        return max_running_;
    }

  private:
    void note(std::string s) {
        std::lock_guard lock(m_);
        log_.push_back(std::move(s));
    }
    void queued(std::string s) {
        std::lock_guard lock(m_);
        log_.push_back(std::move(s));
        ++pending_;
    }

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> log_;
    int running_ = 0, max_running_ = 0, runs_ = 0, pending_ = 0;
    bool stopped_ = false, released_ = false;
    WordCallback on_word_;
};

}  // namespace testing_support
