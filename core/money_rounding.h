// The one rounding rule of money, for the program and its database engine
// alike: to the nearest whole unit of the exact value (a float as it is held
// in base 2, a decimal text digit by digit), an exact half to the even
// neighbour. Written out rather than left to the FPU, whose rounding mode a
// plug-in may have changed; no tolerance step. Not for plain numbers: the
// script language rounds those by RoundToDecimals.
#pragma once

#include <cmath>
#include <cstdint>

// How the part that rounding drops compares with one half.
enum class DroppedPart { BelowHalf, Half, AboveHalf };

// Whether a magnitude with this whole part and this dropped part rounds up
// to whole + 1.
constexpr bool RoundsUp(std::uint64_t whole, DroppedPart dropped)
{
    return dropped == DroppedPart::AboveHalf || (dropped == DroppedPart::Half && (whole & 1) != 0);
}

// x rounded to a whole number by the rule; false (and 0) when x is not
// finite or the result does not fit a signed 64-bit integer.
inline bool RoundToWholeUnits(long double x, std::int64_t& out)
{
    out = 0;
    if (!std::isfinite(x))
        return false;
    const long double magnitude = std::fabs(x);
    if (magnitude >= 9223372036854775808.0L)
        return false;
    const long double whole = std::floor(magnitude);
    // Exact: the whole part holds only bits the magnitude has.
    const long double fraction = magnitude - whole;
    std::uint64_t units = static_cast<std::uint64_t>(whole);
    const DroppedPart dropped = fraction < 0.5L   ? DroppedPart::BelowHalf
                                : fraction > 0.5L ? DroppedPart::AboveHalf
                                                  : DroppedPart::Half;
    if (RoundsUp(units, dropped))
        ++units;
    constexpr std::uint64_t kLargest = 9223372036854775807ull;
    if (units > kLargest + (x < 0 ? 1 : 0))
        return false;
    out = x < 0 ? static_cast<std::int64_t>(0 - units) : static_cast<std::int64_t>(units);
    return true;
}
