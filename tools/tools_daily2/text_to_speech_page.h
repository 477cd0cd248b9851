// The reader page's fields and operations, shared by the files that make
// up the page (layout and reading, saving to a file).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/helpers/run_bg.h"
#include "blocks/helpers/text_view.h"
#include "platform/speech.h"
#include "tk/tk.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/text_to_speech_logic.h"
#include "tools/tools_daily2/text_to_speech_settings.h"
#include "tools/tools_daily2/text_to_speech_words.h"

namespace tools_daily2 {

// Makes a speech engine. Tests put their own in place of the system's.
using SpeechFactory = std::function<std::shared_ptr<platform::SpeechEngine>()>;
// An empty factory restores the system's engine.
void set_speech_factory(SpeechFactory factory);

// The page's one engine. Workers hold this slot too, so a worker that
// outlives its page still finds the engine it is using.
class EngineSlot {
  public:
    // The engine, made when there is none yet. A failure to make one is
    // raised and leaves none, so the next call tries again. Any thread.
    std::shared_ptr<platform::SpeechEngine> get();
    // The engine if one was made, else null. Any thread.
    std::shared_ptr<platform::SpeechEngine> current();

    // Held by a worker from before it queues its text until its run has
    // returned: readings and saves take turns on the engine, and a stop
    // that a cancelled worker sends can only reach its own text.
    std::mutex turn;

  private:
    std::mutex mutex_;
    std::shared_ptr<platform::SpeechEngine> engine_;
};

// The voice and speed a reading or save uses, taken on the UI thread.
struct VoiceChoice {
    std::optional<std::string> voice;  // none: the engine keeps its voice
    int rate = 0;                      // words per minute
    void apply(platform::SpeechEngine& e) const;
};

// What the page's choices were when last saved or looked at.
struct SettingsState;

struct TextToSpeech::Page : std::enable_shared_from_this<TextToSpeech::Page> {
    explicit Page(const tk::Widget& p);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // ---- fields (UI thread; `engine` and the workers' control are
    // thread-safe) ----
    tk::Widget frame;      // the frame the page was built into
    tk::Widget text;       // the text box's widget
    tk::Var voice;         // the shown voice label; nothing reads it
    tk::Widget voice_box;  // entry i stands for voices[i]
    tk::Var rate;          // slider position, -8 .. 8
    tk::Widget status;     // the status line
    tk::Widget read_button, pause_button, save_button, open_button;
    tk::Widget speed_label;             // the slider's value in words per minute
    tk::Var subtitles{tk::Value("0")};  // "1": saving writes an SRT file too
    tk::Widget subtitles_box;
    std::shared_ptr<EngineSlot> engine = std::make_shared<EngineSlot>();
    std::vector<platform::Voice> voices;
    bool voices_ready = false;  // the voice list has come in (or failed)
    bool saving = false;
    // The reading or save in progress, if any; `stop` cancels it.
    std::shared_ptr<helpers::BgControl> job;
    // The text to read, as typed (`text` is its widget), and the reading
    // whose words it marks.
    std::shared_ptr<helpers::TextView> text_box;
    std::shared_ptr<SpokenWords> spoken;
    tk::Repeat word_watch;  // looks for the word being spoken
    // The reading in progress or paused: where in the box its text ends,
    // whether it is the selection only, and the box's revision it was
    // taken from. `reading` is true from read until its worker returns.
    bool reading = false;
    std::size_t read_from = 0;  // where the text given to the engine begins
    std::size_t read_end = 0;
    bool read_partial = false;
    std::size_t read_revision = 0;
    // While paused: the box offset of the word to go on from.
    std::optional<std::size_t> paused_at;
    // What the data file holds, and the choices last seen: they are saved
    // once they stay the same for one look (after typing pauses).
    std::string remembered_voice;  // the voice to pick when the list comes
    std::shared_ptr<SettingsState> settings;
    tk::Repeat settings_watch;

    // ---- operations (UI thread) ----
    std::shared_ptr<platform::SpeechEngine> get_engine();
    // Makes the engine and lists its voices on a worker; the voice box is
    // filled, and read and save are enabled, when they are in.
    void load_voices();
    void fill_voices(helpers::Outcome<std::vector<platform::Voice>> listed);
    // The selected voice (when the box's index names one) and the slider's
    // rate.
    VoiceChoice choice() const;
    void apply_voice(platform::SpeechEngine& e) { choice().apply(e); }
    void speak();
    // The one way text goes to the engine for reading: `part` begins at
    // code point `base_offset` of the box, so the engine's word offsets
    // plus `base_offset` mark the box.
    void start_reading(std::string part, std::size_t base_offset);
    void stop();
    // Pause ends the sound and keeps the word being spoken; pressed again
    // it goes on from that word. Read while paused starts over.
    void pause_or_resume();
    void pause();
    void resume();
    void save();
    // The subtitle check box beside the save button in `row`; usable while
    // save is, and only with an engine that can time the words it writes.
    void add_subtitles_box(const tk::Widget& row);
    void update_subtitles_box();
    bool subtitles_wanted() const;
    // Asks for a text file and puts its text in the box, read on a worker;
    // a file that cannot be opened leaves the box as it was.
    void open_file();
    // What read and save take now: the selection, else the whole text.
    reader::Choice reading_choice() const;

    // Read and save are usable once the voices are in and while no save
    // runs.
    void update_buttons();
    // The spoken-word mark: its look, following a reading that starts now
    // (called before its worker queues the text), and dropping it.
    void show_spoken_words();
    void follow_words(std::size_t base_offset);
    void forget_words();
    // The pause button's label and the status line for the reading's state.
    void show_paused(bool on);

    // Keys of the whole page: Ctrl+Enter reads, Escape stops, Ctrl+S
    // saves and Ctrl+O opens a file (by key code, in any layout), Enter
    // presses the focused button.
    void bind_keys();
    // The remembered voice, speed and text: read at build, and saved on a
    // worker once they change and then stay put for a moment.
    void restore_settings();
    void watch_settings();
    void look_at_settings();
    void flush_settings();
    reader::Remembered current_settings();
    // The voice list chose `voice_id` by itself (the remembered one or the
    // default): no change to save.
    void settings_found(const std::string& voice_id);
    // The label beside the slider follows its position.
    void update_speed_label();

    void show(std::string_view message) const;
    // The voice box's selected index, -1 when nothing is selected.
    long long selected_index() const;
    // The slider's position; 0 when the variable holds no number.
    double slider() const;
};

}  // namespace tools_daily2
