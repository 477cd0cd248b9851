// TrueType font files opened for measuring text that is drawn onto images.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

class FontFace {
  public:
    virtual ~FontFace() = default;
    // True when the face has a glyph for the code point.
    virtual bool has_glyph(char32_t c) const = 0;
    // Advance width in pixels of a UTF-8 text, drawn left to right as given,
    // one glyph per code point.
    virtual int text_width(std::string_view utf8) const = 0;
};

// The face in `file` at `size` pixels. Throws std::runtime_error when the
// file cannot be read as a font or scaled to that size.
std::shared_ptr<FontFace> open_font(const std::filesystem::path& file, int size);

}  // namespace platform
