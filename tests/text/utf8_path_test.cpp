#include "text/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using utext::path_from_utf8;
using utext::utf8_of;

struct Name {
    std::string utf8;
    std::wstring wide;  // what the system's wide file API sees
};

// Arabic (an output name of the video compressor), an emoji outside the
// Basic Multilingual Plane (a surrogate pair on Windows), Latin-1 letters
// that a code-page reading would also mangle, and plain ASCII.
const Name NAMES[] = {
    {"clip - مضغوط.mp4", L"clip - \u0645\u0636\u063a\u0648\u0637.mp4"},
    {"كلام 🎙.wav", L"\u0643\u0644\u0627\u0645 \U0001F399.wav"},
    {"café résumé.txt", L"caf\u00e9 r\u00e9sum\u00e9.txt"},
    {"plain-name_1.json", L"plain-name_1.json"},
};

TEST(Utf8Path, RoundTripsEveryName) {
    for (const auto& n : NAMES) {
        SCOPED_TRACE(n.utf8);
        const fs::path p = path_from_utf8(n.utf8);
        EXPECT_EQ(p.wstring(), n.wide);
        EXPECT_EQ(utf8_of(p), n.utf8);
        EXPECT_EQ(utf8_of(p.filename()), n.utf8);
        const fs::path nested = path_from_utf8("مجلد") / p;
        EXPECT_EQ(utf8_of(nested.filename()), n.utf8);
        EXPECT_EQ(utext::generic_utf8_of(nested), "مجلد/" + n.utf8);
    }
    EXPECT_EQ(utf8_of(path_from_utf8("")), "");
}

// The names reach the disk as themselves: each file is made through the
// helper and found again by listing the folder, where the wide name is the
// one Windows shows in Explorer.
TEST(Utf8Path, FilesOnDiskCarryTheRightNames) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path dir = fs::temp_directory_path() / ("utf8_path_" + std::to_string(stamp));
    fs::create_directories(dir);
    for (const auto& n : NAMES) std::ofstream(dir / path_from_utf8(n.utf8)) << n.utf8;

    std::vector<std::wstring> wide;
    std::vector<std::string> utf8;
    for (const auto& e : fs::directory_iterator(dir)) {
        wide.push_back(e.path().filename().wstring());
        utf8.push_back(utf8_of(e.path().filename()));
        std::string content;
        std::getline(std::ifstream(e.path()), content);
        EXPECT_EQ(content, utf8.back());
    }
    fs::remove_all(dir);
    std::sort(wide.begin(), wide.end());
    std::sort(utf8.begin(), utf8.end());
    std::vector<std::wstring> want_wide;
    std::vector<std::string> want_utf8;
    for (const auto& n : NAMES) {
        want_wide.push_back(n.wide);
        want_utf8.push_back(n.utf8);
    }
    std::sort(want_wide.begin(), want_wide.end());
    std::sort(want_utf8.begin(), want_utf8.end());
    EXPECT_EQ(wide, want_wide);
    EXPECT_EQ(utf8, want_utf8);
}

}  // namespace
