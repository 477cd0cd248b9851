/*
 * Checks the URI helpers against literal strings: both encoders run on the same inputs, decoding
 * is tested as the inverse of the path encoder, and file URIs are reduced to decoded local paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/uri.h"

namespace {

TEST(UriLogic, PathsKeepSlashesAndFormsTurnBlanksIntoPlus) {
    struct Case {
        std::string text, path, form;
    };
    // Escapes work per UTF-8 byte: م is the bytes D9 85, so it becomes %D9%85. The last input
    // passes its length, 4, because a plain literal would end at the NUL and lose "y%".
    const Case cases[] = {
        {"", "", ""},
        {"abcXYZ019-._~", "abcXYZ019-._~", "abcXYZ019-._~"},
        {"/home/م ر/a+b", "/home/%D9%85%20%D8%B1/a%2Bb", "%2Fhome%2F%D9%85+%D8%B1%2Fa%2Bb"},
        {"a b&c=d/é~_.-", "a%20b%26c%3Dd/%C3%A9~_.-", "a+b%26c%3Dd%2F%C3%A9~_.-"},
        {std::string("x\0y%", 4), "x%00y%25", "x%00y%25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::percent_encode_path(c.text), c.path) << c.text;
        EXPECT_EQ(platform::form_encode(c.text), c.form) << c.text;
    }
}

// Decoding undoes encoding, takes lower-case hex digits, and leaves a "%"
// that starts no escape alone.
TEST(UriLogic, DecodingRestoresBytesAndKeepsStrayPercents) {
    for (const std::string text : {"", "/home/م ر/a+b", "a b&c=d/é~_.-", "100%"})
        EXPECT_EQ(platform::percent_decode(platform::percent_encode_path(text)), text) << text;
    EXPECT_EQ(platform::percent_decode("%d9%85%20x"), "م x");
    // An escape needs two hex digits: "% o" has none and "%4" ends after one.
    EXPECT_EQ(platform::percent_decode("50% off %4"), "50% off %4");
    EXPECT_EQ(platform::percent_decode("%zz%"), "%zz%");
}

TEST(UriLogic, FileUrisGiveTheirLocalPath) {
    struct Case {
        std::string uri, path;
    };
    // An empty result means no local path: another scheme, or nothing after the scheme or host. An
    // empty host and "localhost" are both accepted.
    const Case cases[] = {
        {"file:///home/%D9%85%20%D8%B1/a.txt", "/home/م ر/a.txt"},
        {"file://localhost/tmp/a%20b", "/tmp/a b"},
        {"FILE:///x", "/x"},
        {"https://example.com/a", ""},
        {"file:", ""},
        {"file://host", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::path_of_file_uri(c.uri), c.path) << c.uri;
}

}  // namespace
