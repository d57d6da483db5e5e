// Money and plain numbers of the accounting model. Money is an exact signed
// 64-bit count of hundredths (kopecks); quantities and prices are doubles,
// worked in 80-bit precision and narrowed only at the end. No conversion
// raises: an overflow, an invalid operand or a division by zero gives 0.
#pragma once

#include <cstdint>
#include <string_view>

using Money = std::int64_t;

// x * 100 rounded to the nearest integer, a half to the even neighbour;
// judged in base 2 (the double nearest 1.005 gives 100).
Money MoneyFromFloat(long double x);
inline Money MoneyToHundredths(long double x) { return MoneyFromFloat(x); }
long double MoneyToFloat(Money m);
// quantity * price * 100, rounded as MoneyFromFloat.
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
