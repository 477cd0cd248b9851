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
    helpers::set_choices(voice_box, labels, reader::default_index(labels));
    if (reader::lacks_arabic(labels)) show(reader::NO_ARABIC);
}

VoiceChoice TextToSpeech::Page::choice() const {
    return {reader::chosen_voice(selected_index(), voices), reader::rate_for(slider())};
}

void TextToSpeech::Page::speak() {
    if (!voices_ready || saving) return;
    std::string t = text_content();
    if (t.empty()) return;
    stop();
    VoiceChoice c = choice();
    show(reader::READING);
    follow_words();
    // Numbers, dates and signs are said in words; the mark follows the
    // words as written.
    auto said = std::make_shared<const reader::SpeakableText>(reader::speakable(t));
    if (spoken) spoken->read_from(said);
    auto control = std::make_shared<helpers::BgControl>();
    job = control;
    helpers::run_bg(
        status, [slot = engine, control, said, c] { read_aloud(*slot, *control, said->text, c); },
        [status = status](helpers::Outcome<helpers::Done> o) {
            if (!o.ok())
                status.configure({{"-text", helpers::user_error(reader::FAILED, o.error())}});
        });
}

void TextToSpeech::Page::stop() {
    if (job) job->cancel();
    forget_words();
}

void TextToSpeech::Page::update_buttons() {
    const char* state = voices_ready && !saving ? "!disabled" : "disabled";
    for (const auto& b : {read_button, save_button})
        if (b.valid()) b.call({"state", state});
    update_subtitles_box();
}

std::string TextToSpeech::Page::text_content() const { return reader::strip(text_box->text()); }

void TextToSpeech::Page::show(std::string_view message) const {
    status.configure({{"-text", message}});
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

    pg.text_box = std::make_shared<helpers::TextView>(
        p, tk::Options{{"-height", 9},
                       {"-font", tk::list_obj({"Segoe UI", "13"}).str()},
                       {"-wrap", "word"},
                       {"-relief", "solid"},
                       {"-bd", 1}});
    pg.text = pg.text_box->widget();
    pg.text.pack({{"-fill", "x"}, {"-pady", 4}});
    pg.text_box->set_text(reader::INITIAL_TEXT);
    pg.show_spoken_words();

    auto voice_row = helpers::row(p, 4);
    tk::make(voice_row, "ttk::label", {{"-text", "الصوت:"}}).pack({{"-side", "right"}});
    pg.voice_box = helpers::drop_down(voice_row, std::vector<std::string>{}, 28, std::nullopt,
                                      {{"-textvariable", pg.voice.name()}});
    tk::make(voice_row, "ttk::label", {{"-text", "السرعة:"}}).pack({{"-side", "right"}});
    tk::make(voice_row, "ttk::scale",
             {{"-from", reader::SLIDER_MIN},
              {"-to", reader::SLIDER_MAX},
              {"-orient", "horizontal"},
              {"-length", 140},
              {"-variable", pg.rate.name()}})
        .pack({{"-side", "right"}, {"-padx", 4}});

    auto buttons = helpers::row(p, 8);
    pg.read_button = tk::make(buttons, "ttk::button",
                              {{"-text", "▶ اقرأ"},
                               {"-style", "Accent.TButton"},
                               {"-command", tk::command(buttons, on(&Page::speak))}});
    pg.read_button.pack({{"-side", "right"}});
    tk::make(buttons, "ttk::button",
             {{"-text", "⏹ وقّف"}, {"-command", tk::command(buttons, on(&Page::stop))}})
        .pack({{"-side", "right"}, {"-padx", 6}});
    pg.save_button = tk::make(buttons, "ttk::button",
                              {{"-text", "💾 احفظ كملف صوت MP3/WAV"},
                               {"-command", tk::command(buttons, on(&Page::save))}});
    pg.save_button.pack({{"-side", "left"}});
    pg.add_subtitles_box(buttons);
    pg.open_button = tk::make(
        buttons, "ttk::button",
        {{"-text", reader::OPEN_BUTTON}, {"-command", tk::command(buttons, on(&Page::open_file))}});
    pg.open_button.pack({{"-side", "left"}, {"-padx", 6}});

    pg.status = helpers::status_line(p);

    pg.load_voices();
    pg.bind_keys();

    tk::on_destroy(p, on(&Page::stop));
}

}  // namespace tools_daily2
