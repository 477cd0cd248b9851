#include "blocks/helpers.h"
#include "tools/tools_daily2.h"

namespace tools_daily2 {

struct TextToSpeech::Page {};

TextToSpeech::TextToSpeech() = default;
TextToSpeech::~TextToSpeech() = default;

void TextToSpeech::build(const tk::Widget& p) {
    helpers::header(p, name, "الصق أي كلام والأداة تقراه بصوت عالي");
    helpers::status_line(p);
}

}  // namespace tools_daily2
