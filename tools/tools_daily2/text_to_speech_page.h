// The reader page's fields and operations, shared by the files that make
// up the page (layout and reading, saving to a file).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/text_view.h"
#include "platform/speech.h"
#include "tk/tk.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/text_to_speech_words.h"

namespace tools_daily2 {

// Makes a speech engine. Tests put their own in place of the system's.
using SpeechFactory = std::function<std::shared_ptr<platform::SpeechEngine>()>;
// An empty factory restores the system's engine.
void set_speech_factory(SpeechFactory factory);

// The page's one engine. Reading workers hold this slot too, so a worker
// that outlives its page still finds the engine it is using.
class EngineSlot {
  public:
    // The engine, made when there is none yet. A failure to make one is
    // raised and leaves none, so the next call tries again. Any thread.
    std::shared_ptr<platform::SpeechEngine> get();
    // The engine if one was made, else null. Any thread.
    std::shared_ptr<platform::SpeechEngine> current();

    // Readings: `stop` makes every reading started before it stale, and a
    // reading queues its text only while it is not stale, under the same
    // lock. So a stop can never miss a reading whose worker has not yet
    // queued anything.
    unsigned long long begin_reading();
    void stop();
    // Runs `queue` on the engine unless reading `ticket` went stale; true
    // when it ran.
    bool queue_if_current(unsigned long long ticket,
                          const std::function<void(platform::SpeechEngine&)>& queue,
                          const std::shared_ptr<platform::SpeechEngine>& engine);

    // Held by a reading worker around the engine's run, so a new reading
    // starts only after the previous one returned.
    std::mutex run_mutex;

  private:
    std::mutex mutex_;
    std::shared_ptr<platform::SpeechEngine> engine_;
    unsigned long long ticket_ = 0;
};

struct TextToSpeech::Page {
    explicit Page(const tk::Widget& p);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // ---- fields (UI thread, except `engine`, which is thread-safe) ----
    tk::Widget frame;      // the frame the page was built into
    tk::Widget text;       // the text box's widget
    tk::Var voice;         // the shown voice label; nothing reads it
    tk::Widget voice_box;  // entry i stands for voices[i]
    tk::Var rate;          // slider position, -8 .. 8
    tk::Widget status;     // the status line
    std::shared_ptr<EngineSlot> engine = std::make_shared<EngineSlot>();
    std::vector<platform::Voice> voices;
    // The text to read, as typed (`text` is its widget), and the reading
    // whose words it marks.
    std::shared_ptr<helpers::TextView> text_box;
    std::shared_ptr<SpokenWords> spoken;

    // ---- operations (UI thread) ----
    std::shared_ptr<platform::SpeechEngine> get_engine();
    void load_voices();
    // The selected voice (when the box's index names one) and the slider's
    // rate, set on `e`.
    void apply_voice(platform::SpeechEngine& e);
    void speak();
    void stop();
    void save();

    // The spoken-word mark: its look, following a reading that starts now
    // (called before its worker queues the text), and dropping it.
    void show_spoken_words();
    void follow_words();
    void forget_words();

    // The text box's content without leading and trailing white space.
    std::string text_content() const;
    void show(std::string_view message) const;
    // The voice box's selected index, -1 when nothing is selected.
    long long selected_index() const;
    // The slider's position; 0 when the variable holds no number.
    double slider() const;
};

}  // namespace tools_daily2
