// Money and plain numbers of the accounting model. Money is an exact signed
// 64-bit count of hundredths (kopecks); quantities and prices are doubles,
// worked in 80-bit precision and narrowed only at the end. No conversion
// raises: an overflow, an invalid operand or a division by zero gives 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/short_str.h"

using Money = std::int64_t;

// x * 100 rounded to the nearest integer, a half to the even neighbour;
// judged in base 2 (the double nearest 1.005 gives 100), whatever rounding
// mode the FPU is in (core/money_rounding.h: the engine rounds alike).
Money MoneyFromFloat(long double x);
inline Money MoneyToHundredths(long double x) { return MoneyFromFloat(x); }
long double MoneyToFloat(Money m);
// quantity * price held as a double (as a statement of the database engine
// holds it), times 100 rounded as MoneyFromFloat.
Money AmountFromQuantityPrice(double quantity, double price);
// sum / quantity * 0.01; 0 when the quantity rounded to 6 decimals is 0.
double PriceFromSum(Money sum, double quantity);
// The same quotient; 0 only for a quantity of exactly 0.
double PriceFromSumUnguarded(Money sum, double quantity);
// Rounded to the nearest 32-bit integer (a half to even); 0 on a fault.
std::int32_t SafeFloatToInt(long double x);
// The text read as a number and rounded; false (and 0) when it is not one.
bool TextToInt64(std::string_view text, std::int64_t& out);
bool IsNearZero(double x);
// 0 when a and b differ by less than 1e-9, else 1 when a > b, else -1.
int CompareFloats(double a, double b);
// Ties answer the first argument.
inline Money MaxMoney(Money a, Money b) { return b > a ? b : a; }
inline Money MinMoney(Money a, Money b) { return b < a ? b : a; }
inline double MaxFloat(double a, double b) { return b > a ? b : a; }
inline double MinFloat(double a, double b) { return b < a ? b : a; }
double RoundTo6(double x);

// ---- display of amounts and numbers ------------------------------------------

// The number display settings are the configuration's number format block
// (core/option_blocks.h): bit 0 digit grouping of amounts and numbers, bit 1
// grouping in FormatNumberValue, bit 2 a zero shown as "-", bit 3 amounts
// with 2 decimals (else whole units), bit 4 amounts at free width; the
// amount digits and the quantity decimals.

int MoneyDecimals();
int MoneyDecimalsIfFit(int width);
int MoneyDisplayWidth(int digits, int decimals);
int MoneyFieldWidth();
// A width of 255 is free width. A zero with bit 2 shows "-" (centred in
// the width); a text longer than the width shows as stars.
ShortStr FormatNumberZeroDash(int width, int minDecimals, int maxDecimals, double x);
// Amounts are formatted from the exact count of hundredths (no rounding
// through a float, so the largest amounts keep every kopeck).
ShortStr FormatMoneyWidth(int width, Money m);
ShortStr FormatMoney(Money m);
ShortStr FormatNumberFixed(int width, int decimals, double x);
ShortStr FormatQuantity(int width, double x);
ShortStr FormatQuantity(double x);
ShortStr FormatQuantity6(int width, double x);
ShortStr FormatQuantity6(double x);
ShortStr QuantityWithUnitText(std::string_view unit, double quantity);
// Quantity with unit ("-" for none), a carriage return and the price when
// there is one; at most 63 characters.
ShortStr QuantityPriceText(std::string_view unit, double price, double quantity);
ShortStr QuantityPriceTextFromSum(std::string_view unit, Money sum, double quantity);
// Text 14643 (the overflow message).
ShortStr OverflowText();
