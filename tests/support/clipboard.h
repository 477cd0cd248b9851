// Clipboard tests: another program on the clipboard (xclip puts a text
// there or reads it while this test's Tk keeps answering: a Tk owner is
// asked through the display, so the UI thread must not wait on xclip),
// and texts that catch what a clipboard changes.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>

#include "platform/process.h"
#include "tests/support/tk_env.h"

namespace testing_support {

inline const std::string EMOJI_TEXT = "قبل 😀 بعد";

// `chars` characters of Arabic with blanks, digits and Latin letters, so
// that the byte length changes all the time and any cut into pieces
// falls inside characters.
inline std::string mixed_arabic(std::size_t chars) {
    const std::u32string pieces[] = {U"مرحبا ", U"بالعالم، ", U"رقم 42 ", U"كلمة ", U"abc "};
    std::u32string text;
    for (std::size_t i = 0; text.size() < chars; ++i) text += pieces[i % 5];
    text.resize(chars);
    std::string utf8;
    for (char32_t c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// What another program reads from the clipboard, byte for byte.
inline std::string xclip_read() {
    auto got = std::async(std::launch::async, [] {
        return platform::run({"xclip", "-o", "-selection", "clipboard"}, 60);
    });
    while (got.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) pump(10);
    return got.get().out;
}

// xclip owning the clipboard with `text` until this goes (or another
// client takes the clipboard).
class XclipOwner {
  public:
    XclipOwner(const std::filesystem::path& scratch_file, const std::string& text) {
        std::ofstream(scratch_file, std::ios::binary) << text;
        child_.emplace(platform::Child::start({"xclip", "-i", "-selection", "clipboard", "-quiet",
                                               "-target", "UTF8_STRING", scratch_file.string()},
                                              platform::ErrorSink::pipe, platform::Orphan::killed));
        // Owned once another program reads the text back.
        pump_until([&] { return xclip_read() == text; }, 10000);
    }

  private:
    std::optional<platform::Child> child_;
};

}  // namespace testing_support
