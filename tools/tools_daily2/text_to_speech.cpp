// The reader page: layout, voice list, reading and stopping.
#include "blocks/helpers.h"
#include "blocks/helpers/user_error.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/text_to_speech_file.h"
#include "tools/tools_daily2/text_to_speech_logic.h"
#include "tools/tools_daily2/text_to_speech_normalize.h"
#include "tools/tools_daily2/text_to_speech_open.h"
#include "tools/tools_daily2/text_to_speech_page.h"

namespace tools_daily2 {
namespace {

// The text box's own height request in pixels (about three lines); the
// rest of its height is what the window has to spare.
constexpr int BOX_MIN_HEIGHT = 70;

std::mutex g_factory_mutex;
SpeechFactory g_factory;

std::shared_ptr<platform::SpeechEngine> make_engine() {
    SpeechFactory f;
    {
        std::lock_guard lock(g_factory_mutex);
        f = g_factory;
    }
    return f ? f() : platform::make_speech_engine();
}

// A reading worker: speaks `text` unless `control` is cancelled first.
void read_aloud(EngineSlot& slot, helpers::BgControl& control, const std::string& text,
                const VoiceChoice& choice) {
    std::lock_guard turn(slot.turn);
    if (control.cancelled()) return;
    auto e = slot.get();
    auto hook = control.on_cancel([e] { speech_file::stop_quietly(*e); });
    choice.apply(*e);
    e->queue_speech(text);
    // A cancel whose stop came before the text was queued has not
    // reached it; drop it here.
    if (control.cancelled()) return speech_file::stop_quietly(*e);
    e->run();
}

}  // namespace

void set_speech_factory(SpeechFactory factory) {
    std::lock_guard lock(g_factory_mutex);
    g_factory = std::move(factory);
}

std::shared_ptr<platform::SpeechEngine> EngineSlot::get() {
    std::lock_guard lock(mutex_);
    if (!engine_) engine_ = make_engine();
    return engine_;
}

std::shared_ptr<platform::SpeechEngine> EngineSlot::current() {
    std::lock_guard lock(mutex_);
    return engine_;
}

void VoiceChoice::apply(platform::SpeechEngine& e) const {
    if (voice) e.select_voice(*voice);
    e.set_rate(rate);
}

// ---- Page ----

TextToSpeech::Page::Page(const tk::Widget& p)
    : frame(p), voice(tk::Value("")), rate(tk::Value(0)) {}

TextToSpeech::Page::~Page() {
    // A page that goes without its frame being destroyed (a rebuilt
    // window) must not leave its reading or save running either. No Tk
    // here: the page may go after the interpreter.
    if (job) job->cancel();
    if (spoken) spoken->drop();
    flush_settings();
}

std::shared_ptr<platform::SpeechEngine> TextToSpeech::Page::get_engine() { return engine->get(); }

void TextToSpeech::Page::load_voices() {
    // espeak-ng's start reads hundreds of voice files: not before the
    // window shows. Read and save wait for the list, so the default voice
    // is chosen before either can be pressed.
    voices_ready = false;
    update_buttons();
    std::weak_ptr<Page> weak = weak_from_this();
    tk::after_shown(status, helpers::AFTER_FIRST_FRAME_MS, [weak, status = status, slot = engine] {
        if (!weak.lock()) return;
        helpers::run_bg(
            status, [slot] { return slot->get()->voices(); },
            [weak](helpers::Outcome<std::vector<platform::Voice>> listed) {
                if (auto page = weak.lock()) page->fill_voices(std::move(listed));
            });
    });
}

void TextToSpeech::Page::fill_voices(helpers::Outcome<std::vector<platform::Voice>> listed) {
    voices_ready = true;
    update_buttons();
    if (!listed.ok()) {
        voices.clear();
        show(reader::NO_ENGINE);
        return;
    }
    voices = std::move(listed.value());
    auto labels = reader::voice_labels(voices);
    // The voice chosen last time, while it is still installed.
    auto index = reader::voice_index(voices, remembered_voice);
    helpers::set_choices(voice_box, labels, index ? index : reader::default_index(labels));
    if (auto id = reader::chosen_voice(selected_index(), voices)) settings_found(*id);
    if (reader::lacks_arabic(labels)) show(reader::NO_ARABIC);
}

VoiceChoice TextToSpeech::Page::choice() const {
    return {reader::chosen_voice(selected_index(), voices), reader::rate_for(slider())};
}

reader::Choice TextToSpeech::Page::reading_choice() const {
    auto [from, to] = text_box->selection();
    return reader::reading_choice(text_box->text(), from, to);
}

void TextToSpeech::Page::speak() {
    if (!voices_ready || saving) return;
    reader::Choice c = reading_choice();
    if (c.part.text.empty()) return;
    read_end = c.part.end;
    read_partial = c.partial;
    read_revision = text_box->revision();
    start_reading(std::move(c.part.text), c.part.base);
}

void TextToSpeech::Page::start_reading(std::string part, std::size_t base_offset) {
    stop();
    VoiceChoice c = choice();
    show(read_partial ? reader::READING_PART : reader::READING);
    read_from = base_offset;
    follow_words(base_offset);
    // Numbers, dates and signs are said in words; the mark follows the
    // words as written.
    auto said = std::make_shared<const reader::SpeakableText>(reader::speakable(part));
    if (spoken) spoken->read_from(said);
    auto control = std::make_shared<helpers::BgControl>();
    job = control;
    reading = true;
    helpers::run_bg(
        status, [slot = engine, control, said, c] { read_aloud(*slot, *control, said->text, c); },
        [weak = weak_from_this(), control](helpers::Outcome<helpers::Done> o) {
            auto page = weak.lock();
            if (!page) return;
            if (page->job == control) page->reading = false;
            if (!o.ok()) page->show(helpers::user_error(reader::FAILED, o.error()));
        });
}

void TextToSpeech::Page::stop() {
    if (job) job->cancel();
    reading = false;
    forget_words();
    if (paused_at) {
        paused_at.reset();
        show_paused(false);
        if (status.exists()) show("");
    }
}

void TextToSpeech::Page::pause_or_resume() {
    if (paused_at)
        resume();
    else
        pause();
}

void TextToSpeech::Page::pause() {
    if (!reading) return;
    // The word being spoken, else (no word out yet) the reading's start.
    std::pair<std::size_t, std::size_t> word{read_from, read_from};
    if (spoken)
        if (auto w = spoken->last_word()) word = *w;
    stop();
    paused_at = word.first;
    // The paused word stays marked, so the user sees where it goes on.
    if (word.second > word.first) text_box->highlight(word.first, word.second);
    show_paused(true);
    show(reader::PAUSED);
}

void TextToSpeech::Page::resume() {
    if (!paused_at || !voices_ready || saving) return;
    // Once the text was edited the paused place no longer fits it: the
    // reading starts over on the text as it is now.
    if (text_box->revision() != read_revision) return speak();
    reader::Part rest = reader::part_of(text_box->text(), *paused_at, read_end);
    if (rest.text.empty()) return stop();
    start_reading(std::move(rest.text), rest.base);
}

void TextToSpeech::Page::show_paused(bool on) {
    if (pause_button.valid() && pause_button.exists())
        pause_button.configure({{"-text", on ? reader::RESUME_LABEL : reader::PAUSE_LABEL}});
}

void TextToSpeech::Page::update_speed_label() {
    if (speed_label.valid()) speed_label.configure({{"-text", reader::speed_text(slider())}});
}

void TextToSpeech::Page::update_buttons() {
    const char* state = voices_ready && !saving ? "!disabled" : "disabled";
    for (const auto& b : {read_button, pause_button, save_button})
        if (b.valid()) b.call({"state", state});
    update_subtitles_box();
}

void TextToSpeech::Page::show(std::string_view message) const {
    helpers::show_folding(status, message);
}

long long TextToSpeech::Page::selected_index() const {
    auto i = helpers::chosen_index(voice_box, voices.size());
    return i ? static_cast<long long>(*i) : -1;
}

double TextToSpeech::Page::slider() const {
    try {
        return rate.get_double();
    } catch (const tk::Error&) {
        return 0;
    }
}

// ---- TextToSpeech ----

TextToSpeech::TextToSpeech() = default;
TextToSpeech::~TextToSpeech() = default;

void TextToSpeech::build(const tk::Widget& p) {
    page_ = std::make_shared<Page>(p);
    Page& pg = *page_;
    std::weak_ptr<Page> weak = page_;
    auto on = [weak](void (Page::*op)()) {
        return [weak, op] {
            if (auto page = weak.lock()) ((*page).*op)();
        };
    };

    helpers::header(p, name, description);

    // The box asks for little room of its own and takes what the rows below
    // it leave: a small window shrinks the box, never the buttons.
    auto box = tk::make(p, "ttk::frame", {{"-height", BOX_MIN_HEIGHT}});
    tk::call({"pack", "propagate", box.path(), 0});
    pg.text_box = std::make_shared<helpers::TextView>(
        box, tk::Options{{"-height", 9},
                         {"-font", tk::list_obj({"Segoe UI", "13"}).str()},
                         {"-wrap", "word"},
                         {"-relief", "solid"},
                         {"-bd", 1}});
    pg.text = pg.text_box->widget();
    pg.text.pack({{"-side", "right"}, {"-fill", "both"}, {"-expand", 1}});
    helpers::scroll_bar_when_long(pg.text);
    pg.text_box->set_text(reader::INITIAL_TEXT);
    pg.show_spoken_words();

    auto voice_row = helpers::row(p, 4);
    tk::make(voice_row, "ttk::label", {{"-text", "الصوت:"}}).pack({{"-side", "right"}});
    pg.voice_box = helpers::drop_down(voice_row, std::vector<std::string>{}, 28, std::nullopt,
                                      {{"-textvariable", pg.voice.name()}});
    std::vector<tk::Widget> speed;  // the row's far end: the speed and its slider
    speed.push_back(tk::make(voice_row, "ttk::label", {{"-text", "السرعة:"}}));
    speed.back().pack({{"-side", "right"}});
    // Right to left: slow at the right end, where the row starts.
    speed.push_back(
        tk::make(voice_row, "ttk::label", {{"-text", reader::SLOW}, {"-style", "Desc.TLabel"}}));
    speed.back().pack({{"-side", "right"}});
    speed.push_back(
        tk::make(voice_row, "ttk::scale",
                 {{"-from", reader::SLIDER_MAX},
                  {"-to", reader::SLIDER_MIN},
                  {"-orient", "horizontal"},
                  {"-length", 140},
                  {"-variable", pg.rate.name()},
                  {"-command", tk::command(voice_row, on(&Page::update_speed_label))}}));
    speed.back().pack({{"-side", "right"}, {"-padx", 4}});
    speed.push_back(
        tk::make(voice_row, "ttk::label", {{"-text", reader::FAST}, {"-style", "Desc.TLabel"}}));
    speed.back().pack({{"-side", "right"}});
    pg.speed_label = tk::make(voice_row, "ttk::label", {{"-text", reader::speed_text(0)}});
    pg.speed_label.pack({{"-side", "right"}, {"-padx", 8}});
    speed.push_back(pg.speed_label);
    helpers::wrap_when_narrow(voice_row, std::move(speed));

    auto buttons = helpers::row(p, 8);
    pg.read_button = tk::make(buttons, "ttk::button",
                              {{"-text", reader::READ_LABEL},
                               {"-style", "Accent.TButton"},
                               {"-command", tk::command(buttons, on(&Page::speak))}});
    pg.read_button.pack({{"-side", "right"}});
    pg.pause_button = tk::make(buttons, "ttk::button",
                               {{"-text", reader::PAUSE_LABEL},
                                {"-command", tk::command(buttons, on(&Page::pause_or_resume))}});
    pg.pause_button.pack({{"-side", "right"}, {"-padx", 6}});
    tk::make(buttons, "ttk::button",
             {{"-text", reader::STOP_LABEL}, {"-command", tk::command(buttons, on(&Page::stop))}})
        .pack({{"-side", "right"}});
    pg.save_button = tk::make(
        buttons, "ttk::button",
        {{"-text", reader::SAVE_LABEL}, {"-command", tk::command(buttons, on(&Page::save))}});
    pg.save_button.pack({{"-side", "left"}});
    pg.add_subtitles_box(buttons);
    pg.open_button = tk::make(
        buttons, "ttk::button",
        {{"-text", reader::OPEN_BUTTON}, {"-command", tk::command(buttons, on(&Page::open_file))}});
    pg.open_button.pack({{"-side", "left"}, {"-padx", 6}});
    helpers::wrap_when_narrow(buttons, {pg.save_button, pg.subtitles_box, pg.open_button});

    pg.status = helpers::status_line(p);
    // From the bottom up: the status line, the buttons, the voice row; the
    // box fills what is left above them.
    box.pack({{"-fill", "both"}, {"-expand", 1}, {"-pady", 4}});
    for (const auto& w : {pg.status, buttons, voice_row})
        w.pack({{"-side", "bottom"}, {"-before", box.path()}});
    // Empty, the status line gives its room to the box.
    pg.show("");

    pg.restore_settings();
    pg.load_voices();
    pg.bind_keys();
    pg.watch_settings();

    tk::on_destroy(p, [weak] {
        if (auto page = weak.lock()) {
            page->stop();
            page->flush_settings();
        }
    });
}

}  // namespace tools_daily2
