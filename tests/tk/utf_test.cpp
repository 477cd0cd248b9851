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
        {"\xED\xA0\xBD", "\xED\xA0\xBD"},  // a lone half is left as it is
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(tk::plain_utf8(c.tcl), c.plain);
}

}  // namespace
