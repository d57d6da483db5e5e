// Numbers shown and entered as text: the one float-to-text routine with digit
// grouping that every field and report uses, integer parsing with the
// program's rules, rounding, and small integer helpers.
#pragma once

#include <cstdint>

#include "core/short_str.h"

// FloatToTextEx arguments: 255 means "free" for the width, 0 for the
// minimum and 6 for the maximum number of decimals.
constexpr int kFreeWidth = 255;
constexpr int kPadZeros = 2; // pad mode: zeros after the sign

double RoundToDecimals(int decimals, double x);
void FloatToTextEx(int width, int minDecimals, int maxDecimals, double x, int padMode, bool grouping, ShortStr &out);
void FloatToTextGrouped(ShortStr &out, double x);
void FloatToTextPlain(ShortStr &out, double x);
// The fewest decimals in plain notation (no exponent, no grouping) that read
// back as x exactly: for values a statement must compute with as they are.
void FloatToTextExact(ShortStr &out, double x);
// An exact count of 10^-decimals units as plain text with grouping, its
// trailing zero decimals dropped (as FloatToTextGrouped shows a float).
void ScaledToTextGrouped(ShortStr &out, std::int64_t units, int decimals);
// Always groups with ",", whatever Windows says.
void IntToTextGrouped(std::int32_t n, ShortStr &out);
// 65536 * major + minor shows as major.minor with three minor digits.
void VersionToText(std::int32_t n, ShortStr &out);

char GetDigitGroupChar();
char GetDecimalPointChar();
void StripGroupChars(ShortStr &text);
void StripNumberSeparators(ShortStr &text);
void PrepareNumberText(ShortStr &text);

bool TextToInt(const ShortStr &text, std::int32_t &out);
bool TextToIntChecked(const ShortStr &text, std::int32_t &out);
// On failure out is the 1-based position of the first bad character.
bool TextIsInteger(const ShortStr &text, std::int32_t &out);
bool TextToWord(const ShortStr &text, std::uint16_t &out);
bool ShortToFloat(const ShortStr &text, double &out);
// The same rounded to the 80-bit real of the script language's numbers.
bool ShortToFloat(const ShortStr &text, long double &out);
// Uses the Windows decimal separator, as the standard conversion does.
bool TextToFloatSafe(const ShortStr &text, double &out);
std::int32_t StrToIntOrNeg(const ShortStr &text);

std::int32_t MinOfInt(std::int32_t a, std::int32_t b);
std::int32_t MaxOfInt(std::int32_t a, std::int32_t b);
std::int32_t MinOfInt2(std::int32_t a, std::int32_t b);
std::int32_t MaxOfInt2(std::int32_t a, std::int32_t b);
std::int32_t MinOfInt3(std::int32_t a, std::int32_t b);
std::int32_t MaxOfInt3(std::int32_t a, std::int32_t b);
std::uint16_t MinOfWord(std::uint16_t a, std::uint16_t b);
std::uint16_t MaxOfWord(std::uint16_t a, std::uint16_t b);
std::uint16_t MinOfWord2(std::uint16_t a, std::uint16_t b);
std::int16_t MinOfShort(std::int16_t a, std::int16_t b);
bool HasAllFlags(std::uint16_t value, std::uint16_t mask);
void ClearFlags(std::uint16_t &value, std::uint16_t mask);
