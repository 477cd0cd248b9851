// Saving the page's text as speech in a sound file, on a worker: the page
// answers, shows how far the save is, and Stop cancels it.
#include "tools/tools_daily2/text_to_speech_save.h"

#include "blocks/shell.h"
#include "blocks/user_error.h"
#include "text/utf8_path.h"
#include "tools/tools_daily2/text_to_speech_file.h"
#include "tools/tools_daily2/text_to_speech_logic.h"
#include "tools/tools_daily2/text_to_speech_page.h"

namespace tools_daily2 {

namespace {

// The system's save-file dialog: WAV first, MP3 second, no starting folder.
std::string system_save_dialog() {
    tk::Obj types =
        tk::list_obj({tk::list_obj({"WAV", "*.wav"}).str(), tk::list_obj({"MP3", "*.mp3"}).str()});
    return tk::call({"tk_getSaveFile", "-defaultextension", ".wav", "-initialfile", "صوت.wav",
                     "-filetypes", types});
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

void TextToSpeech::Page::save() {
    if (!voices_ready || saving) return;
    // The selection when there is one, like a reading.
    std::string content = reading_choice().part.text;
    if (content.empty()) return;
    std::string chosen = dialog() ? dialog()() : system_save_dialog();
    if (chosen.empty()) return;
    if (auto why = speech_file::unusable_target(utext::path_from_utf8(chosen))) {
        show(std::string(reader::FAILED) + *why);
        return;
    }
    // A reading in progress ends first; the save then has the engine.
    stop();
    VoiceChoice c = choice();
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
        [slot = engine, hold, control, step, content = std::move(content), chosen, c] {
            std::lock_guard turn(slot->turn);
            auto e = slot->get();
            c.apply(*e);
            speech_file::write(*e, content, chosen, *control, *step);
        },
        [weak, control, chosen](helpers::Outcome<helpers::Done> o) {
            auto page = weak.lock();
            if (!page) return;
            if (page->job == control) page->job.reset();
            page->saving = false;
            page->update_buttons();
            if (!o.ok()) {
                page->show(control->cancelled() ? std::string(reader::SAVE_CANCELLED) : failure(o));
                return;
            }
            page->show(std::string(speech_file::SAVED) + chosen);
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
