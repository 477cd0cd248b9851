/*
 * Runs the text helpers on fixed inputs and compares the results exactly: splitting and trimming
 * Unicode text, decoding HTML character references, replacing by regular expression, and limiting
 * how deeply JSON may nest. The larger tests loop over a local table and stream the input or a
 * case name into the assertion, so a failure tells which row broke. No state is shared between
 * tests. The deep JSON inputs come from one small generator.
 */
#include <gtest/gtest.h>

#include "text/html_refs.h"
#include "text/json_text.h"
#include "text/regex.h"
#include "text/utext.h"

namespace {

using text::decode_html_refs;
namespace ut = utext;

TEST(LineSplit, BreaksAtEveryLineEndAndOnlyThere) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},      // CR LF is one line end
        {"a\n\rb", {"a", "", "b"}},  // LF CR is two
        {"a\rb\vc\fd", {"a", "b", "c", "d"}},
        {"a\x1c"
         "b\x1d"
         "c\x1e"
         "d",
         {"a", "b", "c", "d"}},
        {"a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}},
        {"a\x1f"
         "b\tc",
         {"a\x1f"
          "b\tc"}},  // unit separator and tab are not line ends
        {"a\n", {"a"}},
        {"\n", {""}},
        {"", {}},
        {"ا|ب\nج", {"ا|ب", "ج"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ut::split_lines(c.text), c.lines) << c.text;
}

TEST(UnicodeText, StripAndFirstWordUseUnicodeWhiteSpace) {
    EXPECT_EQ(ut::strip(" \t\u00a0\u2003name\u3000 "), "name");
    // U+001F is stripped here although split_lines does not break on it, so the two functions need
    // different character sets.
    EXPECT_EQ(ut::strip("\x1f x \x1c"), "x");  // separators count as white space
    EXPECT_EQ(ut::strip("   "), "");
    EXPECT_EQ(ut::strip("a b"), "a b");
    EXPECT_EQ(ut::first_word("  https://a.b/c more words"), "https://a.b/c");
    // The no-break space ends the word while "|" stays part of it.
    EXPECT_EQ(ut::first_word("https://x|y\u00a0tail"), "https://x|y");
    EXPECT_EQ(ut::first_word(" \u2003 "), "");
    // Lengths and prefixes count code points, not bytes: these six letters take 12 bytes in UTF-8,
    // and a prefix of 3 keeps 6 bytes.
    EXPECT_EQ(ut::length("زورفان"), 6u);
    EXPECT_EQ(ut::prefix("زورفان", 3), "زور");
    EXPECT_EQ(ut::to_lower("DONATE Ä"), "donate ä");
}

// Zero, surrogates and values above U+10FFFF all become U+FFFD. The long decimal row does not fit
// in 64 bits, so the number must not wrap round into a valid code point. A reference without
// digits stays as written.
TEST(HtmlRefs, DecodeAsHtml5Does) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&amp;", "&"},
        {"&lt;b&gt;", "<b>"},
        {"&amp", "&"},     // legacy name without ";"
        {"AT&T", "AT&T"},  // no such name: the "&" stays
        {"&nosuch;", "&nosuch;"},
        {"&notit;", "\u00acit;"},  // longest name of the table: "not"
        {"&notin;", "\u2209"},
        {"&nbsp;x", "\u00a0x"},
        {"&NotEqualTilde;", "\u2242\u0338"},  // two code points
        {"&hellip;", "\u2026"},
        {"&#65;&#x42;&#X43", "ABC"},  // ";" optional
        {"&#1589;", "\u0635"},
        {"&#0;", "\ufffd"},
        {"&#x80;", "\u20ac"},  // Windows-1252 stand-ins
        {"&#x9F;", "\u0178"},
        {"&#x81;", "\u0081"},  // not in the table: kept
        {"&#xD800;", "\ufffd"},
        {"&#x110000;", "\ufffd"},
        {"&#99999999999999999999999;", "\ufffd"},
        {"&#13;", "\r"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#xZ", "&#xZ"},
        {"&", "&"},
        {"a & b", "a & b"},
        {"&&amp;", "&&"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_html_refs(c.in), c.out) << c.in;
}

TEST(Regex, WordBoundaryIsUnicodeAware) {
    // "ب" is a letter, so "\b" does not fall between "x" and it.
    text::Regex rx(R"(x\b)");
    // The first "x" ends before a space and the last at the end of the text, so both match; the
    // middle one is followed by a letter and stays.
    EXPECT_EQ(rx.replace_all("x xب x", "-"), "- xب -");
    EXPECT_EQ(text::Regex("<[^>]+>").replace_all("a<br>b<p class='q'>c", "\n"), "a\nb\nc");
    // Empty matches count, even right after a longer one: empty before "b", "aa", empty before
    // "c", empty at the end, which makes four dashes.
    EXPECT_EQ(text::Regex("a*").replace_all("baac", "-"), "-b--c-");
    EXPECT_EQ(text::Regex("$").replace_all("x", "$1\\"), "x$1\\");  // replacement is literal
    EXPECT_THROW(text::Regex("("), std::invalid_argument);
}

// Wraps "1" in depth pairs of open and close: nested(2) gives "[[1]]".
std::string nested(int depth, const std::string& open = "[", const std::string& close = "]") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// Depth counts brackets that are open at the same time, outside strings. The siblings row reaches
// 1 + 63 = 64 and passes; the row with "\\" fails only if the string is seen to end there, since
// otherwise its 70 brackets would pass as text.
TEST(JsonText, NestingDeeperThan64IsNotUsable) {
    struct Case {
        std::string what, text;
        bool usable;
    };
    const Case cases[] = {
        {"64 arrays", nested(64), true},
        {"65 arrays", nested(65), false},
        {"65 objects", nested(65, R"({"a":)", "}"), false},
        {"100000 arrays", nested(100000), false},
        {"100000 open, never closed", std::string(100000, '['), false},
        {"deep inside an object", R"({"links": [["x", )" + nested(200) + "]]}", false},
        {"brackets inside strings", R"({"s": ")" + std::string(500, '[') + R"("})", true},
        {"escaped quote keeps the string open",
         R"({"s": "\")" + std::string(500, '{') + R"("})", true},
        {"escaped backslash ends before the quote",
         R"(["\\", )" + nested(70) + "]", false},
        {"siblings do not add up", "[" + nested(63) + "," + nested(63) + "]", true},
        {"not JSON", "{broken", false},
        {"a plain number", "5", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::parse_json(c.text).has_value(), c.usable) << c.what;
    }
    EXPECT_EQ(text::json_depth(nested(64)), 64);
    // The result is the deepest point, not a sum, and the input need not be one valid JSON value.
    EXPECT_EQ(text::json_depth("[[]] [[[]]]"), 3);
}

}  // namespace
