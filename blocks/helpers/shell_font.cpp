/*
 * Picks a font file, opens it at the requested size and answers glyph and width queries on it.
 * font searches FONT_DIR through font_from, which passes the chosen path to load; the resulting
 * Font forwards its queries to the opened face.
 */
#include <stdexcept>

#include "blocks/helpers/shell.h"
#include "platform/font_face.h"
#include "platform/shell.h"

namespace helpers {

namespace fs = std::filesystem;

struct Font::Face {
    std::shared_ptr<platform::FontFace> face;
    fs::path file;
    int size = 0;
};

Font::Font(std::shared_ptr<Face> f) : f_(std::move(f)) {}
const fs::path& Font::file() const { return f_->file; }
int Font::size() const { return f_->size; }

bool Font::has_glyph(char32_t c) const { return f_->face->has_glyph(c); }

int Font::text_width(std::string_view utf8) const { return f_->face->text_width(utf8); }

namespace {

Font load(const fs::path& file, int size) {
    auto f = std::make_shared<Font::Face>();
    f->file = file;
    f->size = size;
    f->face = platform::open_font(file, size);
    return Font(std::move(f));
}

}  // namespace

// With bold set, tries tahomabd.ttf, then arialbd.ttf, then the system font, and throws when none
// is found. The first file that exists is final: a failure to open it doesn't move on to the next.
Font font_from(const fs::path& dir, int size, bool bold) {
    const char* candidates[2] = {bold ? "tahomabd.ttf" : "tahoma.ttf",
                                 bold ? "arialbd.ttf" : "arial.ttf"};
    for (const char* name : candidates) {
        // With an error_code, a directory that can't be read counts as a missing file instead of
        // throwing.
        std::error_code ec;
        if (fs::exists(dir / name, ec)) return load(dir / name, size);
    }
    // The stand-in for a built-in default: the system's own Arabic font.
    if (auto sys = platform::system_arabic_font(bold)) return load(*sys, size);
    throw std::runtime_error("مفيش خط عربي على الجهاز");
}

Font font(int size, bool bold) { return font_from(FONT_DIR, size, bold); }

}  // namespace helpers
