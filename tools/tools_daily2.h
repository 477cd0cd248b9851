// The daily tools module.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/speech.h"
#include "tk/tk.h"

namespace tools_daily2 {

inline constexpr std::string_view CAT = "أدوات يومية";

// Reads typed or pasted text aloud with an installed voice at a chosen speed.
class TextToSpeech {
  public:
    static constexpr std::string_view product_id = "TextToSpeech";
    static constexpr std::string_view name = "قارئ النصوص بالصوت";
    static constexpr std::string_view category = CAT;

    TextToSpeech();
    ~TextToSpeech();
    TextToSpeech(const TextToSpeech&) = delete;
    TextToSpeech& operator=(const TextToSpeech&) = delete;

    void build(const tk::Widget& p);

    // The page's widgets and engine (tools/tools_daily2/text_to_speech_page.h).
    struct Page;
    const std::shared_ptr<Page>& page() const { return page_; }

  private:
    std::shared_ptr<Page> page_;
};

}  // namespace tools_daily2
