// Number texts: grouping, decimals, widths, integer parsing.
#include <gtest/gtest.h>

#include <string>

#include "core/number_text.h"
#include "tests/core/cp1251.h"

namespace {

// Checks number formatting and parsing by comparing exact texts, return values and the outputs
// left after a failure. Expected texts for the float routines are written with spaces, which this
// helper turns into the current group character, so they hold under any separator setting. The
// grouped integer routine is expected to write commas.
std::string Grouped(const char *digits)
{
    std::string s = digits;
    for (char &c : s)
        if (c == ' ')
            c = GetDigitGroupChar();
    return s;
}

TEST(NumberTextTest, FloatToTextEx)
{
    // Tiny negatives lose their sign. 1.5 is filled up to two decimals, while 2.999 rounds to 3.00
    // and drops its zeros. Five digits in width 3 give asterisks, and zero padding goes after the
    // minus sign.
    struct {
        int width, minDec, maxDec;
        double x;
        int pad;
        bool grouping;
        std::string expected;
    } cases[] = {
        {255, 255, 255, 1234567.5, 0, true, Grouped("1 234 567.5")},
        {255, 255, 255, -1234567.5, 0, true, Grouped("-1 234 567.5")},
        {255, 255, 255, -123456, 0, true, Grouped("-123 456")},
        {255, 255, 255, 0.00000000001, 0, true, "0"},
        {255, 255, 255, -0.0000001, 0, false, "0"},
        {255, 2, 4, 1.5, 0, false, "1.50"},
        {255, 0, 2, 2.999, 0, false, "3"},
        {3, 0, 2, 12345.0, 0, false, "***"},
        {8, 2, 2, -1.5, kPadZeros, false, "-0001.50"},
        {8, 0, 2, 1.5, 0, false, "     1.5"},
    };
    for (auto &c : cases) {
        ShortStr out;
        FloatToTextEx(c.width, c.minDec, c.maxDec, c.x, c.pad, c.grouping, out);
        EXPECT_EQ(out.Str(), c.expected) << c.x;
    }
}

TEST(NumberTextTest, IntegersAndVersions)
{
    ShortStr out;
    IntToTextGrouped(0, out);
    EXPECT_EQ(out, "0");
    IntToTextGrouped(-1234567, out);
    EXPECT_EQ(out, "-1,234,567");
    // Written as a subtraction because 2147483648 does not fit an int; this value has no positive
    // counterpart to format from.
    IntToTextGrouped(-2147483647 - 1, out);
    EXPECT_EQ(out, "-2,147,483,648");
    // The high 16 bits are the major number; the low part, 34, is padded to three digits.
    VersionToText(1 * 65536 + 34, out);
    EXPECT_EQ(out, "1.034");

    std::int32_t n = 0;
    EXPECT_TRUE(TextToInt("-42  ", n));
    EXPECT_EQ(n, -42);
    EXPECT_FALSE(TextToInt("4x2", n));
    EXPECT_FALSE(TextToInt("2147483648", n));
    EXPECT_FALSE(TextIsInteger("12a4", n));
    // On failure the output is the 1-based position of the first bad character, here the "a".
    EXPECT_EQ(n, 3);
    std::uint16_t w = 0;
    EXPECT_TRUE(TextToWord("65537", w));
    // Only the low 16 bits are kept: 65537 - 65536 = 1.
    EXPECT_EQ(w, 1);
    EXPECT_EQ(StrToIntOrNeg("abc"), -1);
    double x = 0;
    EXPECT_TRUE(ShortToFloat("1.25 ", x));
    EXPECT_DOUBLE_EQ(x, 1.25);
    EXPECT_FALSE(ShortToFloat("1,25", x));
    EXPECT_FALSE(ShortToFloat("1e400", x));
    long double wide = 0;
    EXPECT_TRUE(ShortToFloat("12.345 ", wide));
    // Exact equality holds only if the text is parsed in extended precision, not by way of a
    // double.
    EXPECT_EQ(wide, 12.345L);
    EXPECT_TRUE(ShortToFloat("1e400", wide));
    EXPECT_EQ(wide, 1e400L);
    EXPECT_FALSE(ShortToFloat("1e5000", wide));
    EXPECT_FALSE(ShortToFloat("1.2.3", wide));
}

TEST(NumberTextTest, RoundingGoesAwayFromZeroAtHalves)
{
    // 1.005 is stored slightly below its written value, so plain scaling and rounding could give
    // 1.00.
    EXPECT_DOUBLE_EQ(RoundToDecimals(2, 1.005), 1.01);
    EXPECT_DOUBLE_EQ(RoundToDecimals(2, -1.005), -1.01);
    EXPECT_DOUBLE_EQ(RoundToDecimals(0, 2.5), 3);
    // Negative places round left of the point, here to hundreds.
    EXPECT_DOUBLE_EQ(RoundToDecimals(-2, 1250), 1300);
}

TEST(NumberTextTest, PreparedTextsConvert)
{
    ShortStr text = Grouped("1 234.5");
    PrepareNumberText(text);
    double x = 0;
    EXPECT_TRUE(TextToFloatSafe(text, x));
    EXPECT_DOUBLE_EQ(x, 1234.5);
    text = "-";
    PrepareNumberText(text);
    EXPECT_EQ(text, "0");
    text = "1,234,567";
    StripNumberSeparators(text);
    EXPECT_EQ(text, "1234567");
}

} // namespace
