// Saving the page's text as speech in a sound file.
#include "tools/tools_daily2/text_to_speech_page.h"

namespace tools_daily2 {

void TextToSpeech::Page::save() {}

}  // namespace tools_daily2
