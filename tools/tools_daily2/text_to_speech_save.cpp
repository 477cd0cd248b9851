// Saving the page's text as speech in a sound file, on a worker: the page
// answers, shows how far the save is, and Stop cancels it.
#include "tools/tools_daily2/text_to_speech_save.h"

#include "blocks/helpers/file_dialog.h"
#include "blocks/helpers/shell.h"
#include "blocks/helpers/user_error.h"
#include "text/utf8_path.h"
#include "tools/tools_daily2/text_to_speech_file.h"
#include "tools/tools_daily2/text_to_speech_logic.h"
#include "tools/tools_daily2/text_to_speech_normalize.h"
#include "tools/tools_daily2/text_to_speech_page.h"

namespace tools_daily2 {

namespace {

constexpr std::string_view SUBTITLES_LABEL = "ملف ترجمة (SRT) مع الصوت";
constexpr std::string_view NO_SUBTITLES_LABEL = "ملف ترجمة (SRT): مش متاح مع محرك الأصوات ده";

// The system's save-file dialog: WAV first, MP3 second, no starting folder.
std::string system_save_dialog(const tk::Widget& near) {
    return helpers::ask_path(near, {.kind = platform::ChooserKind::save,
                                    .types = {{"WAV", "*.wav"}, {"MP3", "*.mp3"}},
                                    .name = "صوت.wav",
                                    .extension = ".wav"});
}

SaveDialog& dialog() {
    static SaveDialog d;
    return d;
}

std::string failure(const helpers::Outcome<helpers::Done>& o) {
    try {
        std::rethrow_exception(o.error());
    } catch (const platform::WavTooLong&) {
        return std::string(reader::WAV_TOO_LONG);
    } catch (...) {
        return helpers::user_error(reader::FAILED, o.error());
    }
}

}  // namespace

void set_save_dialog(SaveDialog d) { dialog() = std::move(d); }

void TextToSpeech::Page::add_subtitles_box(const tk::Widget& row) {
    subtitles_box = tk::make(row, "ttk::checkbutton",
                             {{"-text", SUBTITLES_LABEL},
                              {"-variable", subtitles.name()},
                              {"-onvalue", "1"},
                              {"-offvalue", "0"}});
    subtitles_box.pack({{"-side", "left"}, {"-padx", 6}});
    update_subtitles_box();
}

void TextToSpeech::Page::update_subtitles_box() {
    if (!subtitles_box.valid()) return;
    auto e = engine->current();
    // Until the engine is in, the box promises nothing either way.
    const bool timed = e && e->reports_written_words();
    subtitles_box.configure(
        {{"-text", timed || !voices_ready ? SUBTITLES_LABEL : NO_SUBTITLES_LABEL}});
    subtitles_box.call({"state", voices_ready && !saving && timed ? "!disabled" : "disabled"});
}

bool TextToSpeech::Page::subtitles_wanted() const {
    auto e = engine->current();
    return subtitles_box.valid() && subtitles.get() == "1" && e && e->reports_written_words();
}

void TextToSpeech::Page::save() {
    if (!voices_ready || saving) return;
    // The selection when there is one, like a reading.
    std::string content = reading_choice().part.text;
    if (content.empty()) return;
    std::string chosen = dialog() ? dialog()() : system_save_dialog(status);
    // The window went on while the dialog was open: the voices may be
    // loading again by now.
    if (chosen.empty() || !voices_ready || saving) return;
    if (auto why = speech_file::unusable_target(utext::path_from_utf8(chosen))) {
        show(std::string(reader::FAILED) + *why);
        return;
    }
    // A reading in progress ends first; the save then has the engine.
    stop();
    VoiceChoice c = choice();
    // The subtitles show the text as the user wrote it.
    std::optional<speech_file::SubtitleRequest> subs;
    if (subtitles_wanted()) subs = speech_file::SubtitleRequest{content, {}};
    auto control = std::make_shared<helpers::BgControl>();
    auto step = std::make_shared<std::atomic<speech_file::Step>>(speech_file::Step::speech);
    job = control;
    saving = true;
    update_buttons();
    show(reader::save_progress(false, 0));

    std::weak_ptr<Page> weak = weak_from_this();
    // The program does not end before a stopped save has taken its part
    // files: the hold goes with the worker.
    auto hold = std::make_shared<helpers::ExitHold>();
    helpers::run_bg(
        status,
        [slot = engine, hold, control, step, content = std::move(content), chosen, c, subs] {
            std::lock_guard turn(slot->turn);
            auto e = slot->get();
            c.apply(*e);
            // The engine reads the text made speakable; the subtitles show
            // it as the user wrote it.
            const reader::SpeakableText said = reader::speakable(content);
            auto request = subs;
            if (request)
                request->to_original = [&said](std::size_t at) {
                    return said.to_original(at, 0).first;
                };
            speech_file::write(*e, said.text, chosen, *control, *step, request);
        },
        [weak, control, chosen,
         with_subtitles = subs.has_value()](helpers::Outcome<helpers::Done> o) {
            auto page = weak.lock();
            if (!page) return;
            if (page->job == control) page->job.reset();
            page->saving = false;
            page->update_buttons();
            if (!o.ok()) {
                page->show(control->cancelled() ? std::string(reader::SAVE_CANCELLED) : failure(o));
                return;
            }
            page->show(speech_file::saved_text(chosen, with_subtitles));
            helpers::show_in_folder_bg(page->status, utext::path_from_utf8(chosen),
                                       [weak](const std::exception_ptr& why) {
                                           if (auto p = weak.lock())
                                               p->show(helpers::user_error(reader::FAILED, why));
                                       });
        },
        [weak, control, step] {
            if (auto page = weak.lock())
                page->show(reader::save_progress(*step == speech_file::Step::conversion,
                                                 control->progress));
        });
}

}  // namespace tools_daily2
