// Code pages 866 and 1251.
#include <gtest/gtest.h>

#include <string>

#include "core/code_page.h"
#include "tests/core/cp1251.h"

namespace {

TEST(CodePageTest, CyrillicRoundTripsAndBoxDrawingBecomesQuestionMarks)
{
    ASSERT_TRUE(CodePageConversionOn());
    ShortStr text = Cp1251("Ёлка ёжик АЯая");
    AnsiToOemShort(text);
    EXPECT_EQ(text.Str(), std::string("\xF0\xAB\xAA\xA0 \xF1\xA6\xA8\xAA \x80\x9F\xA0\xEF"));
    OemToAnsiShort(text);
    EXPECT_EQ(text.Str(), Cp1251("Ёлка ёжик АЯая"));

    // Code page 1251 has no box-drawing characters, so each of the six bytes turns into its own
    // question mark.
    ShortStr box("\xC9\xCD\xCD\xBB\xB0\xDB");
    OemToAnsiShort(box);
    EXPECT_EQ(box, "??????");
}

TEST(CodePageTest, TypographyIsLostOnTheWayTo866)
{
    char text[64];
    std::string source = Cp1251("«Да» — “нет” … №");
    std::copy(source.begin(), source.end() + 1, text);
    AnsiToOemCStr(text);
    OemToAnsiCStr(text);
    // Every byte maps to one byte, so the ellipsis shrinks to a single period. The numero sign
    // exists in both code pages and survives.
    EXPECT_EQ(std::string(text), Cp1251("\"Да\" - \"нет\" . №"));
    EXPECT_EQ(AnsiToOemChar(0x98), 0x98);
    EXPECT_EQ(AnsiToOemChar(0x80), '?');
    // Null must be accepted; the test passes if the call returns.
    OemToAnsiCStr(nullptr);
}

TEST(CodePageTest, OffMeansIdentity)
{
    SetCodePageConversion(false);
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(OemToAnsiChar(static_cast<unsigned char>(c)), c);
        EXPECT_EQ(AnsiToOemChar(static_cast<unsigned char>(c)), c);
    }
    // The switch is global, so it is turned on again for the tests that run later.
    SetCodePageConversion(true);
}

} // namespace
