/*
 * Checks both directions between Tcl's own form of UTF-8, which writes NUL as C0 80 and may split
 * a character into surrogate halves, and plain UTF-8.
 */
#include "tk/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TkUtf, TclTextBecomesPlainUtf8) {
    struct Case {
        std::string tcl, plain;
    };
    const std::vector<Case> cases = {
        {"abc", "abc"},
        {"مرحبا", "مرحبا"},
        {"a\xED\xA0\xBD\xED\xB8\x80"
         "b",
         "a\xF0\x9F\x98\x80"
         "b"},  // U+1F600 in two halves
        {"x\xC0\x80y", std::string("x\0y", 3)},
        {"\xED\xA0\xBD", "\xEF\xBF\xBD"},                            // a lone half is no character
        {"a\xED\xB8\x80\xED\xA0\xBD", "a\xEF\xBF\xBD\xEF\xBF\xBD"},  // halves the wrong way round
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},  // U+D7FF, a character of its own
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(tk::plain_utf8(c.tcl), c.plain);
}

TEST(TkUtf, PlainTextEntersTclWithoutNulBytes) {
    EXPECT_EQ(tk::tcl_utf8("abc"), "abc");
    EXPECT_EQ(tk::tcl_utf8(std::string("x\0y\0", 4)), "x\xC0\x80y\xC0\x80");
    EXPECT_EQ(tk::tcl_utf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
    // The length 7 counts a, NUL, the four emoji bytes and b. Without it the string would stop at
    // the NUL and the round trip would show nothing about it.
    const std::string odd("a\0\xF0\x9F\x98\x80"
                          "b",
                          7);
    EXPECT_EQ(tk::plain_utf8(tk::tcl_utf8(odd)), odd);
}

}  // namespace
