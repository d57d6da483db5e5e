// Exact decimal texts of money (a signed 64-bit count of hundredths): the
// form SQL statements and dBASE number fields carry. No float on the way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Plain decimal text, trailing zeros of the fraction dropped: 1234 gives
// "12.34", 1200 gives "12", -5 gives "-0.05".
std::string MoneyToPlainText(int64_t hundredths);
// The value with exactly the given decimals (rounded half away from zero
// below two), right-aligned to the width; empty when it does not fit.
std::string MoneyToFieldText(int64_t hundredths, int width, int decimals);
// Reads "[-]digits[.digits]" (blanks around allowed); more than two decimals
// are rounded half away from zero. False for anything else or on overflow.
bool MoneyFromText(std::string_view text, int64_t& hundredths);
