// Money conversions and the plain number helpers.
#include <gtest/gtest.h>

#include "accounting/money.h"

TEST(Money, RoundsInBaseTwoWithHalvesToEven)
{
    struct Case { long double x; Money expected; };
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

TEST(Money, PricesAndAmounts)
{
    EXPECT_DOUBLE_EQ(PriceFromSum(1000, 2), 5.0);
    EXPECT_EQ(PriceFromSum(1000, 0.0000004), 0.0);
    EXPECT_NE(PriceFromSum(1000, 0.0000005), 0.0);
    EXPECT_DOUBLE_EQ(PriceFromSumUnguarded(1000, 0.0000004), 25000000.0);
    EXPECT_EQ(PriceFromSumUnguarded(1000, 0), 0.0);
    EXPECT_EQ(AmountFromQuantityPrice(2.5, 4.0), 1000);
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
