/*
 * Cuts text into pieces, feeds them to a LineBuffer and checks both the complete lines it gives
 * back and the unfinished text it keeps.
 */
#include "platform/line_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds `chunks` one after another and takes every complete line after each.
std::vector<std::string> lines_of(const std::vector<std::string>& chunks, std::string& rest) {
    platform::LineBuffer b;
    std::vector<std::string> out;
    std::string line;
    for (const auto& c : chunks) {
        b.append(c.data(), c.size());
        while (b.next(line)) out.push_back(line);
    }
    rest = b.take_rest();
    return out;
}

TEST(LineBuffer, EveryLineEndEndsOneLineWhereverTheChunksBreak) {
    // A CR as the last byte ends its line at once: "progress=2" comes out and the rest is empty.
    // An LF that opens the next chunk must then be dropped, or "a\r" and "\nb\r" would give an
    // empty line between a and b.
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        std::string rest;
    } cases[] = {
        {{"a\nb\n"}, {"a", "b"}, ""},
        {{"a\r\nb\r\n"}, {"a", "b"}, ""},
        {{"a\r", "\nb\r", "\n"}, {"a", "b"}, ""},  // CR LF split across reads
        {{"progress=1\rprogress=2\r"}, {"progress=1", "progress=2"}, ""},
        {{"a\n\nb"}, {"a", ""}, "b"},  // an empty line stays a line
        {{"a\r\r\nb"}, {"a", ""}, "b"},
        {{"no end"}, {}, "no end"},
        {{"x\r", "y"}, {"x"}, "y"},
    };
    for (const auto& c : cases) {
        std::string rest;
        auto got = lines_of(c.chunks, rest);
        EXPECT_EQ(got, c.lines) << c.chunks[0];
        EXPECT_EQ(rest, c.rest) << c.chunks[0];
    }
}

}  // namespace
