#include "text/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

namespace fs = std::filesystem;
using utext::path_from_utf8;
using utext::utf8_of;

struct Name {
    std::string utf8;
    std::wstring wide;  // what Windows' wide file API sees
};

// Arabic (an output name of the video compressor), an emoji outside the
// Basic Multilingual Plane (a surrogate pair on Windows), Latin-1 letters
// that a code-page reading would also mangle, and plain ASCII.
// The name as the system's file API takes it: UTF-16 on Windows, the UTF-8
// bytes themselves elsewhere.
template <typename C = fs::path::value_type>
std::basic_string<C> native_name(const Name& n) {
    if constexpr (std::is_same_v<C, wchar_t>) {
        return n.wide;
    } else {
        return n.utf8;
    }
}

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
        EXPECT_EQ(p.native(), native_name(n));
        EXPECT_EQ(utf8_of(p), n.utf8);
        EXPECT_EQ(utf8_of(p.filename()), n.utf8);
        const fs::path nested = path_from_utf8("مجلد") / p;
        EXPECT_EQ(utf8_of(nested.filename()), n.utf8);
        EXPECT_EQ(utext::generic_utf8_of(nested), "مجلد/" + n.utf8);
    }
    EXPECT_EQ(utf8_of(path_from_utf8("")), "");
}

// The names reach the disk as themselves: each file is made through the
// helper and found again by listing the folder, where the native name is
// the one the system shows (on Windows, the wide name Explorer shows).
TEST(Utf8Path, FilesOnDiskCarryTheRightNames) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path dir = fs::temp_directory_path() / ("utf8_path_" + std::to_string(stamp));
    fs::create_directories(dir);
    for (const auto& n : NAMES) std::ofstream(dir / path_from_utf8(n.utf8)) << n.utf8;

    std::vector<fs::path::string_type> native;
    std::vector<std::string> utf8;
    for (const auto& e : fs::directory_iterator(dir)) {
        native.push_back(e.path().filename().native());
        utf8.push_back(utf8_of(e.path().filename()));
        std::string content;
        std::getline(std::ifstream(e.path()), content);
        EXPECT_EQ(content, utf8.back());
    }
    fs::remove_all(dir);
    std::sort(native.begin(), native.end());
    std::sort(utf8.begin(), utf8.end());
    std::vector<fs::path::string_type> want_native;
    std::vector<std::string> want_utf8;
    for (const auto& n : NAMES) {
        want_native.push_back(native_name(n));
        want_utf8.push_back(n.utf8);
    }
    std::sort(want_native.begin(), want_native.end());
    std::sort(want_utf8.begin(), want_utf8.end());
    EXPECT_EQ(native, want_native);
    EXPECT_EQ(utf8, want_utf8);
}

}  // namespace
