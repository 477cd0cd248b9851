/*
 * Checks for glyphs and measures text with FreeType, for the first face in a font file at one
 * pixel size. open_font builds the object and opens it before handing it out, so the const queries
 * can rely on a loaded, sized face.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unicode/utf8.h>

#include <stdexcept>

#include "platform/font_face.h"
#include "text/utf8_path.h"

namespace platform {

namespace {

class FreeTypeFace : public FontFace {
  public:
    ~FreeTypeFace() override {
        // The face goes first, since closing the library would free it too. Either handle is null
        // when open threw early.
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }

    void open(const std::filesystem::path& file, int size) {
        if (FT_Init_FreeType(&lib_) != 0) throw std::runtime_error("FreeType could not start");
        if (FT_New_Face(lib_, file.c_str(), 0, &face_) != 0)
            throw std::runtime_error("مقدرتش أقرا الخط \"" + utext::utf8_of(file) + "\"");
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size > 0 ? size : 1)) != 0)
            throw std::runtime_error("الخط \"" + utext::utf8_of(file) + "\" مبيتكبرش للحجم ده");
    }

    bool has_glyph(char32_t c) const override { return FT_Get_Char_Index(face_, c) != 0; }

    int text_width(std::string_view utf8) const override {
        long width = 0;
        const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
        const auto n = static_cast<int32_t>(utf8.size());
        for (int32_t i = 0; i < n;) {
            UChar32 c;
            U8_NEXT_OR_FFFD(s, i, n, c);
            if (FT_Load_Char(face_, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) == 0)
                width += face_->glyph->advance.x;
        }
        // The sum stays in 64ths until here: three advances of 480 make 1440 and give 22, not 3 *
        // 7.
        return static_cast<int>(width / 64);  // 26.6 fixed point
    }

  private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace

std::shared_ptr<FontFace> open_font(const std::filesystem::path& file, int size) {
    auto f = std::make_shared<FreeTypeFace>();
    f->open(file, size);
    return f;
}

}  // namespace platform
