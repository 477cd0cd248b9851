// Text files opened in the reader: encodings found, the wrong files
// refused with the user's sentence.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tools/tools_daily2/text_to_speech_open.h"

namespace fs = std::filesystem;
using namespace tools_daily2::reader;

namespace {

// Mixes Arabic letters with spaces, a line end and digits, so that its UTF-16 form has both 06 and
// 00 as high bytes. The cases without a mark need that mixture.
const std::string ARABIC = "مرحبا بالعالم\nسطر تاني 12";

// UTF-16 of ARABIC (no surrogates in it), either way round.
std::string utf16(const std::u16string& s, bool little) {
    // Each unit gives two bytes: U+0645 becomes 45 06 when little and 06 45 otherwise. No mark is
    // added; callers put one in front when they want it.
    std::string out;
    for (char16_t c : s) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        // The braces build a string of exactly two characters, so a zero byte is kept and does not
        // end it.
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}
// Must spell the same text as ARABIC, since the UTF-16 cases write this one and expect that one
// back.
const std::u16string ARABIC16 = u"مرحبا بالعالم\nسطر تاني 12";

class TextToSpeechOpen : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        // Runs before each test; the clock's count in the name gives every test a folder of its
        // own.
        dir = fs::temp_directory_path() /
              ("reader-open-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps line ends exactly as given. The stream is a temporary, closed at the end
    // of its statement, so the bytes are on disk before the path is returned.
    fs::path file(const std::string& name, const std::string& bytes) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

TEST_F(TextToSpeechOpen, FindsTheEncodingOfEachFile) {
    struct Case {
        const char* name;
        std::string bytes;
        Encoding encoding;
        std::string text;
    };
    // One byte a letter, 13 in all. E3 followed by D1 is not valid UTF-8, which rules that reading
    // out.
    const std::string cp1256 = "\xE3\xD1\xCD\xC8\xC7 \xC8\xC7\xE1\xDA\xC7\xE1\xE3";
    const Case cases[] = {
        {"utf8.txt", ARABIC, Encoding::utf8, ARABIC},
        {"bom.txt", "\xEF\xBB\xBF" + ARABIC, Encoding::utf8_bom, ARABIC},
        {"le.txt", "\xFF\xFE" + utf16(ARABIC16, true), Encoding::utf16le, ARABIC},
        {"be.txt", "\xFE\xFF" + utf16(ARABIC16, false), Encoding::utf16be, ARABIC},
        // Without a mark, from where the zero and Arabic high bytes are.
        {"le-bare.txt", utf16(ARABIC16, true), Encoding::utf16le, ARABIC},
        {"be-bare.txt", utf16(ARABIC16, false), Encoding::utf16be, ARABIC},
        {"latin-le.txt", utf16(u"plain English words", true), Encoding::utf16le,
         "plain English words"},
        {"1256.txt", cp1256, Encoding::windows1256, "مرحبا بالعالم"},
        // One byte that is not UTF-8 makes the whole file code page 1256.
        {"1256-mixed.txt", "abc \xD5", Encoding::windows1256, "abc ص"},
        // Windows line ends, and old Mac ones, become the box's.
        {"crlf.txt", "سطر\r\nسطر\rسطر\n", Encoding::utf8, "سطر\nسطر\nسطر\n"},
        {"ascii.txt", "Just ASCII.", Encoding::utf8, "Just ASCII."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenedText t = read_text_file(file(c.name, c.bytes));
        EXPECT_EQ(t.encoding, c.encoding);
        EXPECT_EQ(t.text, c.text);
    }
}

TEST_F(TextToSpeechOpen, RefusesFilesItCannotRead) {
    struct Case {
        const char* name;
        fs::path path;
        std::uintmax_t limit;
        std::string_view message;
    };
    // The length is given because the literal holds zero bytes; without it the string would stop
    // after 8 of its 20 bytes.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
    std::string controls;
    // 200 bytes, half of them control characters, yet valid UTF-8 with no zero byte, so only the
    // controls can cause the refusal.
    for (int i = 0; i < 50; ++i) controls += "ab\x01\x02";
    const Case cases[] = {
        {"binary", file("image.png", png), OPEN_LIMIT, OPEN_NOT_TEXT},
        {"control characters", file("data.bin", controls), OPEN_LIMIT, OPEN_NOT_TEXT},
        {"UTF-16 holding a NUL",
         file("zero.txt", "\xFF\xFE" + utf16(std::u16string(u"a\0b", 3), true)), OPEN_LIMIT,
         OPEN_NOT_TEXT},
        {"over the limit", file("big.txt", std::string(OPEN_LIMIT + 1, 'a')), OPEN_LIMIT,
         OPEN_TOO_LARGE},
        {"over a smaller limit", file("small.txt", std::string(101, 'a')), 100, OPEN_TOO_LARGE},
        {"empty", file("empty.txt", ""), OPEN_LIMIT, OPEN_EMPTY},
        {"only blanks", file("blank.txt", " \r\n\t\n"), OPEN_LIMIT, OPEN_EMPTY},
        {"only a mark", file("mark.txt", "\xEF\xBB\xBF"), OPEN_LIMIT, OPEN_EMPTY},
        {"missing", dir / "nothing.txt", OPEN_LIMIT, OPEN_MISSING},
        {"a folder", dir, OPEN_LIMIT, OPEN_MISSING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read_text_file(c.path, c.limit);
            // Reached only when nothing was thrown. It records the failure without stopping, so
            // the remaining cases still run.
            ADD_FAILURE() << "opened";
        } catch (const OpenRefused& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // At the limit exactly, the file opens.
    EXPECT_EQ(read_text_file(file("at.txt", std::string(100, 'a')), 100).text.size(), 100u);
}

}  // namespace
