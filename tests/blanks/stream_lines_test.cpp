// Reading text lines from a stream: every kind of line end, the NUL that
// ends the text and the 255-character limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blank_test_support.h"
#include "blanks/editor/stream_lines.h"

namespace {

std::vector<std::string> AllLines(std::string_view bytes)
{
    auto stream = StreamOf(bytes);
    std::vector<std::string> lines;
    std::string line;
    bool end = false;
    while (!end && ReadStreamLine(*stream, line, end))
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST(StreamLines, LineEndsOfEveryKind)
{
    using Lines = std::vector<std::string>;
    struct Case {
        std::string bytes;
        Lines expected;
    } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},          // LF-only text keeps its blank lines
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},          // LF then CR are two line ends
        {std::string("a\0b\nc", 5), {"a"}},  // a NUL ends the text
        {"", {}},
        {"\n", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllLines(c.bytes), c.expected) << testing::PrintToString(c.bytes);
    const Lines long_ = AllLines(std::string(300, 'x') + "\nnext");
    ASSERT_EQ(long_.size(), 2u);
    EXPECT_EQ(long_[0].size(), 255u);
    EXPECT_EQ(long_[1], "next");
}
