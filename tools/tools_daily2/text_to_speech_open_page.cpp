// Opening a text file into the reader's box: the open dialog, the file
// read on a worker, and Ctrl+O on any keyboard layout.
#include "blocks/helpers/file_dialog.h"
#include "blocks/helpers/user_error.h"
#include "text/utf8_path.h"
#include "tools/tools_daily2/text_to_speech_logic.h"
#include "tools/tools_daily2/text_to_speech_open.h"
#include "tools/tools_daily2/text_to_speech_page.h"

namespace tools_daily2 {

namespace {

// The system's open-file dialog: text files first, then any file.
std::string system_open_dialog(const tk::Widget& near) {
    return helpers::ask_path(
        near, {.types = {{"نص", "*.txt *.text *.md *.srt *.csv"}, {"كل الملفات", "*"}}});
}

OpenDialog& dialog() {
    static OpenDialog d;
    return d;
}

}  // namespace

void set_open_dialog(OpenDialog d) { dialog() = std::move(d); }

void TextToSpeech::Page::open_file() {
    std::string chosen = dialog() ? dialog()() : system_open_dialog(status);
    if (chosen.empty()) return;
    show(reader::OPENING);
    std::weak_ptr<Page> weak = weak_from_this();
    helpers::run_bg(
        status, [path = utext::path_from_utf8(chosen)] { return reader::read_text_file(path); },
        [weak, chosen](helpers::Outcome<reader::OpenedText> opened) {
            auto page = weak.lock();
            if (!page) return;
            if (!opened.ok()) {
                // The box keeps its text.
                page->show(helpers::user_error(reader::FAILED, opened.error()));
                return;
            }
            // The reading in progress was of the text that goes now; a
            // save keeps its own copy and goes on.
            if (!page->saving) page->stop();
            page->text_box->set_text(opened.value().text);
            page->show(std::string(reader::OPENED) + chosen);
        });
}

}  // namespace tools_daily2
