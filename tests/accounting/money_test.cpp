// Money conversions and the plain number helpers.
#include <gtest/gtest.h>

#include <float.h>

#include "accounting/money.h"
#include "core/number_text.h"
#include "core/option_blocks.h"
#include "core/text_ops.h"

// Checks the conversions between floating values and Money, which counts hundredths, then the
// price, amount and comparison helpers and the text form of amounts. The tests call free functions
// directly and need no fixture. Two of them touch process-wide state: one changes the FPU rounding
// mode through a guard that puts it back, the other rewrites the shared number format options and
// copies the saved block back before its last checks.
TEST(Money, RoundsInBaseTwoWithHalvesToEven)
{
    struct Case { long double x; Money expected; };
    // 1.005 as a double lies just below 1.005, so it gives 100, while 0.125 is exactly 12.5
    // hundredths and the tie goes to the even 12. Values whose hundredths overflow 64 bits give 0:
    // 1e17 would need 1e19.
    const Case cases[] = {
        {static_cast<double>(1.005), 100}, {0.125L, 12}, {-0.125L, -12}, {0.375L, 38},
        {static_cast<double>(123.45), 12345}, {-0.005L, 0}, {1e300L, 0}, {-1e18L, 0}, {1e17L, 0},
        {90071992547409.91L, 9007199254740991LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoneyFromFloat(c.x), c.expected) << static_cast<double>(c.x);
    EXPECT_EQ(MoneyToHundredths(2.5L), 250);
    EXPECT_EQ(MoneyToFloat(-12345), -123.45L);
}

// The rule holds whatever rounding mode the FPU was left in (a plug-in's
// mode truncates).
TEST(Money, RoundingIgnoresTheFpuMode)
{
    struct Mode {
        // A zero mask reads the control word without changing it, and this initializer runs before
        // the constructor body sets the new mode.
        unsigned Saved = _controlfp(0, 0);
        explicit Mode(unsigned rounding) { _controlfp(rounding, _MCW_RC); }
        ~Mode() { _controlfp(Saved, _MCW_RC); }
    };
    for (unsigned rounding : {_RC_NEAR, _RC_CHOP, _RC_UP, _RC_DOWN}) {
        const Mode mode(rounding);
        SCOPED_TRACE(rounding);
        // Doubles: times 100 they are exact in 80 bits, in every mode.
        EXPECT_EQ(MoneyFromFloat(1.999), 200);
        EXPECT_EQ(MoneyFromFloat(-1.999), -200);
        EXPECT_EQ(MoneyFromFloat(0.125), 12);
        EXPECT_EQ(MoneyFromFloat(0.135), 14);
        EXPECT_EQ(MoneyFromFloat(-0.375), -38);
        EXPECT_EQ(SafeFloatToInt(2.5L), 2);
        EXPECT_EQ(SafeFloatToInt(-2.6L), -3);
        std::int64_t n = 0;
        EXPECT_TRUE(TextToInt64("12.6", n));
        EXPECT_EQ(n, 13);
    }
}

TEST(Money, PricesAndAmounts)
{
    EXPECT_DOUBLE_EQ(PriceFromSum(1000, 2), 5.0);
    EXPECT_EQ(PriceFromSum(1000, 0.0000004), 0.0);
    // 0.0000005 is already divided by; the slightly smaller quantity above counts as zero and
    // gives price 0.
    EXPECT_NE(PriceFromSum(1000, 0.0000005), 0.0);
    EXPECT_DOUBLE_EQ(PriceFromSumUnguarded(1000, 0.0000004), 25000000.0);
    EXPECT_EQ(PriceFromSumUnguarded(1000, 0), 0.0);
    EXPECT_EQ(AmountFromQuantityPrice(2.5, 4.0), 1000);
    // The product is rounded as the double the database engine holds.
    EXPECT_EQ(AmountFromQuantityPrice(3, 0.335), 101);
    EXPECT_EQ(AmountFromQuantityPrice(1, 1.005), 100);
    // As a double the product is exactly 0.125, a tie that goes to 12.
    EXPECT_EQ(AmountFromQuantityPrice(2.5, 0.05), 12);
    EXPECT_EQ(AmountFromQuantityPrice(1e300, 1e300), 0);
}

TEST(Money, IntegersAndComparisons)
{
    EXPECT_EQ(SafeFloatToInt(2.5L), 2);
    EXPECT_EQ(SafeFloatToInt(-3.5L), -4);
    EXPECT_EQ(SafeFloatToInt(3e9L), 0);
    std::int64_t n = -1;
    EXPECT_TRUE(TextToInt64(" 12.6 ", n));
    EXPECT_EQ(n, 13);
    EXPECT_FALSE(TextToInt64("12x", n));
    // A failed parse overwrites the 13 left by the previous call.
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(TextToInt64("", n));
    EXPECT_EQ(CompareFloats(1.0, 1.0 + 5e-10), 0);
    EXPECT_EQ(CompareFloats(1.0, 1.1), -1);
    EXPECT_EQ(CompareFloats(1.1, 1.0), 1);
    EXPECT_TRUE(IsNearZero(-5e-10));
    EXPECT_FALSE(IsNearZero(1e-9));
    EXPECT_EQ(MaxMoney(5, 7), 7);
    EXPECT_EQ(MinMoney(5, 7), 5);
}

// Display of amounts: exact from the count of hundredths, by the settings.
TEST(ChartMoneyDisplay, AmountsFollowTheSettings)
{
    const TNumberFormatOptions saved = *OptionBlocks.NumberFormat;
    const std::string g(1, GetDigitGroupChar());
    EXPECT_EQ(MoneyFieldWidth(), 16);
    EXPECT_EQ(MoneyDisplayWidth(12, 0), 15);
    EXPECT_EQ(MoneyDecimalsIfFit(3), 0);
    EXPECT_EQ(MoneyDecimalsIfFit(4), 2);
    EXPECT_EQ(FormatMoney(0).Str(), "-");
    EXPECT_EQ(FormatMoneyWidth(5, 0).Str(), CenterBlank(ShortStr("-"), 5).Str());
    struct Case { std::uint16_t flags; int width; Money m; std::string text; };
    // Read the rows in pairs: from 0x1D to 0x15 the hundredths go, from 0x15 to 0x14 the digit
    // grouping goes, and from 0x15 to 0x11 a rounded zero changes from a dash to 0. Text too wide
    // for the field becomes asterisks. The INT64 limits have more digits than a double holds, so
    // they show that formatting stays in integers.
    const Case cases[] = {
        {0x1D, 255, 123456, "1" + g + "234.56"},
        {0x1D, 12, -5, "       -0.05"},
        {0x15, 255, 123456, "1" + g + "235"},
        {0x14, 255, 123456, "1235"},
        {0x15, 255, -150, "-2"},
        {0x15, 255, -49, "-"},
        {0x11, 255, -49, "0"},
        {0x19, 255, 0, "0.00"},
        {0x1D, 5, 123456, "*****"},
        {0x1D, 255, INT64_MAX, "92" + g + "233" + g + "720" + g + "368" + g + "547" + g + "758.07"},
        {0x18, 255, INT64_MIN, "-92233720368547758.08"},
    };
    for (const Case& c : cases) {
        OptionBlocks.NumberFormat->Flags = c.flags;
        EXPECT_EQ(FormatMoneyWidth(c.width, c.m).Str(), c.text) << int(c.flags) << " " << c.m;
    }
    *OptionBlocks.NumberFormat = saved;
    EXPECT_EQ(FormatMoneyWidth(255, 100).Str(), "1.00");
    EXPECT_EQ(QuantityPriceText("kg", 12.5, 2).Str(), "2 kg\r12.5");
    EXPECT_EQ(QuantityPriceText("kgs", 0, 0).Str(), "-");
    EXPECT_EQ(QuantityPriceTextFromSum("", 1000, 4).Str(), "4\r2.5");
    EXPECT_EQ(FormatQuantity6(0.0000004).Str(), "-");
}
