// The reader's remembered choices: the voice, the speed and the text come
// back at the next start. They are written on a worker once they change
// and then stay the same for a moment, so typing never waits for the disk.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "blocks/helpers/data_store.h"
#include "blocks/helpers/user_error.h"
#include "tools/tools_daily2/text_to_speech_page.h"
#include "tools/tools_daily2/text_to_speech_settings.h"

namespace tools_daily2 {

// How often the page looks whether its choices changed; a change is saved
// at the first look that finds it unchanged since the one before.
constexpr int SETTINGS_LOOK_MS = 600;

struct SettingsState {
    reader::Remembered saved;                // needs no saving (on disk, or as found)
    std::optional<reader::Remembered> seen;  // at the last look
    std::size_t text_revision = 0;           // of the text in `seen`
    bool writing = false;                    // a worker is saving
    unsigned long long next_write = 0;       // numbers the writes (UI thread)
    std::mutex file;                         // one writer of the file at a time
    unsigned long long written = 0;          // the newest write done (under `file`)
};

namespace {

// Writes `r` unless a newer write (`number`) has been done meanwhile: the
// last write at closing must not be undone by a worker that was late.
void write_settings(SettingsState& st, const reader::Remembered& r, unsigned long long number) {
    std::lock_guard lock(st.file);
    if (number <= st.written) return;
    helpers::save_json(reader::SETTINGS_FILE, reader::remembered_json(r));
    st.written = number;
}

}  // namespace

void TextToSpeech::Page::restore_settings() {
    settings = std::make_shared<SettingsState>();
    auto loaded = helpers::load_data(reader::SETTINGS_FILE, helpers::Json::object());
    reader::Remembered r = reader::remembered_from(loaded.value);
    remembered_voice = r.voice;
    rate.set(r.speed);
    update_speed_label();
    if (r.text && !reader::strip(*r.text).empty()) text_box->set_text(*r.text);
    if (loaded.state == text::FileState::Damaged) show(reader::SETTINGS_DAMAGED);
}

reader::Remembered TextToSpeech::Page::current_settings() {
    reader::Remembered r;
    // Until the voice list is in (or when it failed) the remembered voice
    // stands.
    auto chosen = reader::chosen_voice(selected_index(), voices);
    r.voice = chosen ? *chosen : remembered_voice;
    double pos = slider();
    r.speed = std::isfinite(pos)
                  ? static_cast<int>(std::trunc(
                        std::clamp(pos, double(reader::SLIDER_MIN), double(reader::SLIDER_MAX))))
                  : 0;
    auto& st = *settings;
    if (st.seen && st.text_revision == text_box->revision())
        r.text = st.seen->text;  // unchanged: not read again
    else
        r.text = text_box->text();
    return r;
}

void TextToSpeech::Page::watch_settings() {
    settings->saved = current_settings();
    settings->seen = settings->saved;
    settings->text_revision = text_box->revision();
    settings_watch = tk::Repeat(status, SETTINGS_LOOK_MS, [weak = weak_from_this()] {
        if (auto page = weak.lock()) page->look_at_settings();
    });
}

void TextToSpeech::Page::settings_found(const std::string& voice_id) {
    // The voice the page picked by itself is no choice of the user's.
    if (!settings) return;
    settings->saved.voice = voice_id;
    if (settings->seen) settings->seen->voice = voice_id;
}

void TextToSpeech::Page::look_at_settings() {
    auto& st = *settings;
    reader::Remembered now = current_settings();
    st.text_revision = text_box->revision();
    bool steady = st.seen && *st.seen == now;
    st.seen = now;
    if (!steady || now == st.saved || st.writing) return;
    st.writing = true;
    auto hold = std::make_shared<helpers::ExitHold>();
    helpers::run_bg(
        status,
        [state = settings, now, hold, number = ++st.next_write] {
            write_settings(*state, now, number);
        },
        [weak = weak_from_this(), state = settings, now](helpers::Outcome<helpers::Done> o) {
            state->writing = false;
            // A failure is told once; the next change tries again.
            state->saved = now;
            if (o.ok()) return;
            if (auto page = weak.lock())
                page->show(helpers::user_error(reader::SETTINGS_NOT_SAVED, o.error()));
        });
}

void TextToSpeech::Page::flush_settings() {
    // The widgets are gone: what the last look saw is kept, on this
    // thread, as the program may be closing.
    if (!settings || !settings->seen || *settings->seen == settings->saved) return;
    try {
        write_settings(*settings, *settings->seen, ++settings->next_write);
        settings->saved = *settings->seen;
    } catch (const std::exception&) {
        // Nowhere left to tell it.
    }
}

}  // namespace tools_daily2
