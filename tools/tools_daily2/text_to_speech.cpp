// The reader page: layout, voice list, reading and stopping.
#include <atomic>
#include <optional>
#include <thread>

#include "blocks/helpers.h"
#include "tools/tools_daily2.h"
#include "tools/tools_daily2/text_to_speech_logic.h"
#include "tools/tools_daily2/text_to_speech_page.h"

namespace tools_daily2 {
namespace {

constexpr std::string_view DESCRIPTION =
    "الصق أي كلام والأداة تقراه بصوت عالي — للمذاكرة وأنت بتعمل حاجة تانية، أو عشان تريّح "
    "عينك. (بتستخدم أصوات الويندوز المتسطبة)";

// How often the page looks whether a reading worker has ended.
constexpr int POLL_MS = 100;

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

// What a reading worker hands back to the page.
struct Outcome {
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::optional<std::string> error;
};

void read_aloud(std::shared_ptr<EngineSlot> slot, unsigned long long ticket, std::string text,
                std::optional<std::string> voice, int rate, std::shared_ptr<Outcome> out) {
    try {
        auto engine = slot->get();
        bool queued = slot->queue_if_current(
            ticket,
            [&](platform::SpeechEngine& e) {
                if (voice) e.select_voice(*voice);
                e.set_rate(rate);
                e.queue_speech(text);
            },
            engine);
        if (queued) {
            std::lock_guard running(slot->run_mutex);
            engine->run();
        }
    } catch (const std::exception& e) {
        std::lock_guard lock(out->mutex);
        out->error = std::string(reader::FAILED) + e.what();
    }
    out->done = true;
}

// Looks every POLL_MS whether the worker ended and shows its error, for
// as long as the status line exists.
void watch(const tk::Widget& status, std::shared_ptr<Outcome> out) {
    tk::after(status, POLL_MS, [status, out] {
        if (!out->done) return watch(status, out);
        std::lock_guard lock(out->mutex);
        if (out->error) status.configure({{"-text", *out->error}});
    });
}

}  // namespace

void set_speech_factory(SpeechFactory factory) {
    std::lock_guard lock(g_factory_mutex);
    g_factory = std::move(factory);
}

// ---- EngineSlot ----

std::shared_ptr<platform::SpeechEngine> EngineSlot::get() {
    std::lock_guard lock(mutex_);
    if (!engine_) engine_ = make_engine();
    return engine_;
}

std::shared_ptr<platform::SpeechEngine> EngineSlot::current() {
    std::lock_guard lock(mutex_);
    return engine_;
}

unsigned long long EngineSlot::begin_reading() {
    std::lock_guard lock(mutex_);
    return ticket_;
}

void EngineSlot::stop() {
    std::shared_ptr<platform::SpeechEngine> e;
    {
        std::lock_guard lock(mutex_);
        ++ticket_;
        e = engine_;
    }
    if (!e) return;
    try {
        e->stop();
    } catch (...) {
        // A failed stop request changes nothing the user could act on.
    }
}

bool EngineSlot::queue_if_current(unsigned long long ticket,
                                  const std::function<void(platform::SpeechEngine&)>& queue,
                                  const std::shared_ptr<platform::SpeechEngine>& engine) {
    std::lock_guard lock(mutex_);
    if (ticket != ticket_) return false;
    queue(*engine);
    return true;
}

// ---- Page ----

TextToSpeech::Page::Page(const tk::Widget& p)
    : frame(p), voice(tk::Value("")), rate(tk::Value(0)) {}

TextToSpeech::Page::~Page() {
    // A page that goes without its frame being destroyed (a rebuilt
    // window) must not leave its reading running either.
    engine->stop();
}

std::shared_ptr<platform::SpeechEngine> TextToSpeech::Page::get_engine() { return engine->get(); }

void TextToSpeech::Page::load_voices() {
    try {
        auto e = get_engine();
        voices = e->voices();
    } catch (const std::exception&) {
        voices.clear();
        show(reader::NO_ENGINE);
        return;
    }
    auto labels = reader::voice_labels(voices);
    // A Tcl list made by Tcl itself, so any display name arrives intact.
    voice_box.configure({{"-values", tk::list_obj(labels).str()}});
    if (auto i = reader::default_index(labels))
        voice_box.call({"current", static_cast<long long>(*i)});
    if (reader::lacks_arabic(labels)) show(reader::NO_ARABIC);
}

void TextToSpeech::Page::apply_voice(platform::SpeechEngine& e) {
    if (auto id = reader::chosen_voice(selected_index(), voices)) e.select_voice(*id);
    e.set_rate(reader::rate_for(slider()));
}

void TextToSpeech::Page::speak() {
    std::string t = text_content();
    if (t.empty()) return;
    stop();
    auto voice_id = reader::chosen_voice(selected_index(), voices);
    int wpm = reader::rate_for(slider());
    show(reader::READING);
    follow_words();
    auto out = std::make_shared<Outcome>();
    std::thread(read_aloud, engine, engine->begin_reading(), std::move(t), std::move(voice_id), wpm,
                out)
        .detach();
    watch(status, out);
}

void TextToSpeech::Page::stop() {
    engine->stop();
    forget_words();
}

std::string TextToSpeech::Page::text_content() const { return reader::strip(text_box->text()); }

void TextToSpeech::Page::show(std::string_view message) const {
    status.configure({{"-text", message}});
}

long long TextToSpeech::Page::selected_index() const {
    try {
        return voice_box.call({"current"}).integer();
    } catch (const tk::Error&) {
        return -1;
    }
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

    helpers::header(p, name, DESCRIPTION);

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
    pg.voice_box =
        tk::make(voice_row, "ttk::combobox",
                 {{"-textvariable", pg.voice.name()}, {"-state", "readonly"}, {"-width", 28}});
    pg.voice_box.pack({{"-side", "right"}, {"-padx", 6}});
    tk::make(voice_row, "ttk::label", {{"-text", "السرعة:"}}).pack({{"-side", "right"}});
    tk::make(voice_row, "ttk::scale",
             {{"-from", reader::SLIDER_MIN},
              {"-to", reader::SLIDER_MAX},
              {"-orient", "horizontal"},
              {"-length", 140},
              {"-variable", pg.rate.name()}})
        .pack({{"-side", "right"}, {"-padx", 4}});

    auto buttons = helpers::row(p, 8);
    tk::make(buttons, "ttk::button",
             {{"-text", "▶ اقرأ"},
              {"-style", "Accent.TButton"},
              {"-command", tk::command(buttons, on(&Page::speak))}})
        .pack({{"-side", "right"}});
    tk::make(buttons, "ttk::button",
             {{"-text", "⏹ وقّف"}, {"-command", tk::command(buttons, on(&Page::stop))}})
        .pack({{"-side", "right"}, {"-padx", 6}});
    tk::make(
        buttons, "ttk::button",
        {{"-text", "💾 احفظ كملف صوت MP3/WAV"}, {"-command", tk::command(buttons, on(&Page::save))}})
        .pack({{"-side", "left"}});

    pg.status = helpers::status_line(p);

    pg.load_voices();

    // The frame's own command list goes before its <Destroy> bindings run,
    // so the handler belongs to the main window.
    std::string frame_path = p.path();
    tk::bind(frame_path, "<Destroy>", {"%W"}, tk::Widget::root(),
             [weak, frame_path](const std::vector<std::string>& args) {
                 if (args.empty() || args[0] != frame_path) return;
                 if (auto page = weak.lock()) page->stop();
             });
}

}  // namespace tools_daily2
