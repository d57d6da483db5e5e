// Text lines: stored form and editing at the edges.
#include <gtest/gtest.h>

#include "blank_test_support.h"
#include "blanks/model/text_line.h"

// Stores text lines to streams, reads them back and edits them at positions on, before and beyond
// their ends.
TEST(TextLine, EmptyLineStoresAsThreeBytes)
{
    auto stream = EmptyStream();
    ASSERT_TRUE(TTextLine().Store(*stream));
    EXPECT_EQ(BytesOf(*stream), std::string("\0\0\0", 3));
}

TEST(TextLine, StoredFormRoundTripsAndRefusesNegativeLength)
{
    auto stream = EmptyStream();
    TTextLine("ab c").Store(*stream);
    EXPECT_EQ(BytesOf(*stream), Bytes().Line("ab c").Data);
    // Storing left the stream at its end, so it is rewound before reading.
    stream->Seek(0);
    TTextLine back;
    ASSERT_TRUE(back.LoadInto(*stream));
    EXPECT_EQ(back.Text(), "ab c");

    // A negative length is refused and also empties the line, which held "ab c" until then.
    auto negative = StreamOf(Bytes().I16(-2).Raw("xx").Data);
    EXPECT_FALSE(back.LoadInto(*negative));
    EXPECT_TRUE(back.Empty());
    auto cut = StreamOf(Bytes().I16(10).Raw("abc").Data);   // ends inside the text
    EXPECT_FALSE(back.LoadInto(*cut));
}

TEST(TextLine, InsertAndOverwriteAtTheEnd)
{
    TTextLine line("abc");
    line.InsertText(10, "XY", true);     // beyond the end: appended
    EXPECT_EQ(line.Text(), "abcXY");
    line.InsertText(4, "123", false);    // overwriting near the end extends
    EXPECT_EQ(line.Text(), "abcX123");
    // A negative position changes nothing. The deletion below is cut at the end of the text,
    // turning "abcX123" into "abcX1".
    line.InsertText(-1, "no", true);
    line.DeleteText(5, 100);
    EXPECT_EQ(line.Text(), "abcX1");
    EXPECT_EQ(line.CopyRange(3, 50), "X1");
    EXPECT_EQ(line.CopyRange(-1, 2), "");
    TTextLine trimmed;
    // Nothing to trim answers false; three blanks answer true and leave an empty copy.
    EXPECT_FALSE(line.TrimmedCopy(trimmed));
    EXPECT_TRUE(TTextLine("   ").TrimmedCopy(trimmed));
    EXPECT_TRUE(trimmed.Empty());
}

TEST(TextLine, PartsAndWordEdges)
{
    TTextLine line("ab");
    // Two characters of "XYZ" go in at position 1, so "ab" becomes "aXYb".
    line.InsertPart(1, 2, true, "XYZ");
    EXPECT_EQ(line.Text(), "aXYb");
    line.InsertPart(0, -1, true, "no");
    line.InsertPart(-1, 2, true, "no");
    EXPECT_EQ(line.Text(), "aXYb");

    const CharSet blanks(" ,");
    const TTextLine words("one, two  three");
    struct Case { int position; bool back; int edge; };
    // Going forward from 2 passes the "e", the comma and the blank and stops at 5, where "two"
    // starts; going back from 12 stops at 10, the start of "three". The text has 15 characters, so
    // -1 and 16 lie outside and give 0.
    for (const Case& c : {Case{0, false, 5}, Case{2, false, 5}, Case{5, false, 10}, Case{10, false, 15},
                          Case{15, false, 15}, Case{15, true, 10}, Case{12, true, 10}, Case{10, true, 5},
                          Case{4, true, 0}, Case{0, true, 0}, Case{-1, false, 0}, Case{16, true, 0}})
        EXPECT_EQ(words.FindWordEdge(c.position, c.back, blanks), c.edge) << c.position << c.back;
}
