// Saving the page's text as speech in a sound file.
#include "tools/tools_daily2/text_to_speech_save.h"

#include "blocks/shell.h"
#include "tools/tools_daily2/speech_file.h"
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

}  // namespace

void set_save_dialog(SaveDialog d) { dialog() = std::move(d); }

void TextToSpeech::Page::save() {
    std::string content = text_content();
    if (content.empty()) return;
    std::string chosen = dialog() ? dialog()() : system_save_dialog();
    if (chosen.empty()) return;
    // The whole save runs here on the UI thread; it ends with one message.
    try {
        auto e = get_engine();
        apply_voice(*e);
        speech_file::write(*e, content, chosen);
        show(std::string(speech_file::SAVED) + chosen);
        helpers::show_in_folder(chosen);
    } catch (const std::exception& ex) {
        show(std::string("✖ ") + ex.what());
    }
}

}  // namespace tools_daily2
