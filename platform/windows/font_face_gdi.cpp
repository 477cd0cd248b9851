// Font files for measuring text on images, through GDI: the file is added
// as a font private to this process, found again by its family name (read
// from the file's own name table) and measured in a memory device context.
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/font_face.h"
#include "platform/windows/win_util.h"

namespace platform {

namespace {

// Font files store numbers high byte first. Reading past the end throws, which family_name
// catches, so a cut-off file ends as an empty name.
uint32_t be32(const std::string& d, size_t at) {
    if (at + 4 > d.size()) throw std::out_of_range("font");
    return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
           (uint32_t(uint8_t(d[at + 2])) << 8) | uint8_t(d[at + 3]);
}
uint16_t be16(const std::string& d, size_t at) {
    if (at + 2 > d.size()) throw std::out_of_range("font");
    return static_cast<uint16_t>((uint8_t(d[at]) << 8) | uint8_t(d[at + 1]));
}

// The family name (name id 1) of a TrueType or OpenType file, from its
// Windows Unicode records, US English first.
std::wstring family_name(const std::filesystem::path& file) {
    // A file that cannot be opened leaves d empty, and the first be16 then throws into the catch
    // below.
    std::ifstream in(file, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const uint16_t tables = be16(d, 4);
        for (uint16_t t = 0; t < tables; ++t) {
            // The table directory starts at byte 12 with 16 bytes a record: the record for t = 2
            // is at 44. Its offset field, 8 bytes in, counts from the start of the file.
            const size_t rec = 12 + size_t(t) * 16;
            if (d.compare(rec, 4, "name") != 0) continue;
            const size_t table = be32(d, rec + 8);
            const uint16_t count = be16(d, table + 2);
            const size_t strings = table + be16(d, table + 4);
            std::wstring any;
            for (uint16_t i = 0; i < count; ++i) {
                const size_t r = table + 6 + size_t(i) * 12;
                // Platform 3 with encoding 1 is Windows Unicode, whose strings are UTF-16 with the
                // high byte first.
                if (be16(d, r) != 3 || be16(d, r + 2) != 1 || be16(d, r + 6) != 1) continue;
                const size_t len = be16(d, r + 8), off = strings + be16(d, r + 10);
                std::wstring name;
                for (size_t k = 0; k + 1 < len; k += 2)
                    name += static_cast<wchar_t>(be16(d, off + k));
                if (be16(d, r + 4) == 0x409) return name;
                // Kept for a font without a US English record: the first other match is returned
                // after the loop.
                if (any.empty()) any = name;
            }
            return any;
        }
    } catch (const std::out_of_range&) {
    }
    return {};
}

// open must succeed before anything is measured, since the measuring methods rely on the font
// selected into dc_. It fills the members step by step and the destructor tests each one, so a
// throw halfway releases just what was made.
class GdiFace : public FontFace {
  public:
    ~GdiFace() override {
        if (dc_) {
            // GDI does not delete a font that is still selected into a context, so the old object
            // goes back first.
            if (old_) SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
        if (font_) DeleteObject(font_);
        // Must name the same file and flag as the AddFontResourceExW call in open.
        if (added_) RemoveFontResourceExW(file_.c_str(), FR_PRIVATE, nullptr);
    }

    void open(const std::filesystem::path& file, int size) {
        file_ = file.wstring();
        const std::string shown = win::path_utf8(file);
        const std::wstring family = family_name(file);
        if (family.empty() || AddFontResourceExW(file_.c_str(), FR_PRIVATE, nullptr) == 0)
            throw std::runtime_error("مقدرتش أقرا الخط \"" + shown + "\"");
        added_ = true;
        // A negative height asks for the em size in pixels, as on other systems.
        font_ = CreateFontW(-(size > 0 ? size : 1), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS,
                            ANTIALIASED_QUALITY, DEFAULT_PITCH, family.c_str());
        dc_ = CreateCompatibleDC(nullptr);
        if (!font_ || !dc_) throw std::runtime_error("الخط \"" + shown + "\" مبيتكبرش للحجم ده");
        old_ = SelectObject(dc_, font_);
    }

    bool has_glyph(char32_t c) const override {
        if (c > 0xFFFF) return false;  // GDI's glyph look-up takes UTF-16 units
        const wchar_t w = static_cast<wchar_t>(c);
        WORD index = 0xFFFF;
        // The flag makes GDI report a missing character as 0xFFFF; without it the font's default
        // glyph would pass for a real one.
        return GetGlyphIndicesW(dc_, &w, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == 1 &&
               index != 0xFFFF;
    }

    // Adds up the advance of each character by itself, without kerning or shaping. A character
    // whose width GDI does not give adds nothing.
    int text_width(std::string_view utf8) const override {
        const std::wstring w = win::wide(utf8);
        long width = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            UINT c = w[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size()) {
                // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
                ++i;
            }
            INT advance = 0;
            if (GetCharWidth32W(dc_, c, c, &advance)) width += advance;
        }
        return static_cast<int>(width);
    }

  private:
    std::wstring file_;
    bool added_ = false;
    HFONT font_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

}  // namespace

// Never returns null: a font that cannot be opened leaves as the exception from open.
std::shared_ptr<FontFace> open_font(const std::filesystem::path& file, int size) {
    auto f = std::make_shared<GdiFace>();
    f->open(file, size);
    return f;
}

}  // namespace platform
