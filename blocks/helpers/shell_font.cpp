#include <ft2build.h>
#include FT_FREETYPE_H

#include <unicode/unistr.h>

#include <stdexcept>

#include "blocks/shell.h"
#include "platform/shell.h"

namespace helpers {

namespace fs = std::filesystem;

struct Font::Face {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    fs::path file;
    int size = 0;
    ~Face() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

Font::Font(std::shared_ptr<Face> f) : f_(std::move(f)) {}
const fs::path& Font::file() const { return f_->file; }
int Font::size() const { return f_->size; }

bool Font::has_glyph(char32_t c) const { return FT_Get_Char_Index(f_->face, c) != 0; }

int Font::text_width(std::string_view utf8) const {
    long width = 0;
    auto u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        UChar32 c = u.char32At(i);
        if (FT_Load_Char(f_->face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) == 0)
            width += f_->face->glyph->advance.x;
    }
    return static_cast<int>(width / 64);  // 26.6 fixed point
}

namespace {

Font load(const fs::path& file, int size) {
    auto f = std::make_shared<Font::Face>();
    f->file = file;
    f->size = size;
    if (FT_Init_FreeType(&f->lib) != 0) throw std::runtime_error("FreeType could not start");
    if (FT_New_Face(f->lib, file.c_str(), 0, &f->face) != 0)
        throw std::runtime_error("مقدرتش أقرا الخط \"" + file.string() + "\"");
    if (FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(size > 0 ? size : 1)) != 0)
        throw std::runtime_error("الخط \"" + file.string() + "\" مبيتكبرش للحجم ده");
    return Font(std::move(f));
}

}  // namespace

Font font_from(const fs::path& dir, int size, bool bold) {
    const char* candidates[2] = {bold ? "tahomabd.ttf" : "tahoma.ttf",
                                 bold ? "arialbd.ttf" : "arial.ttf"};
    for (const char* name : candidates) {
        std::error_code ec;
        if (fs::exists(dir / name, ec)) return load(dir / name, size);
    }
    // The stand-in for a built-in default: the system's own Arabic font.
    if (auto sys = platform::system_arabic_font(bold)) return load(*sys, size);
    throw std::runtime_error("مفيش خط عربي على الجهاز");
}

Font font(int size, bool bold) { return font_from(FONT_DIR, size, bold); }

}  // namespace helpers
