// How numbers are shown program-wide: the number display options of the
// settings, which the script language can switch as a system variable and
// the table views, output fields and typed values read.
#pragma once

#include <cstdint>

// Bit 0: digit grouping.
constexpr std::uint32_t NumberDigitGrouping = 1;
// Bit 2: a number that is exactly zero is shown as "-" in output fields.
constexpr std::uint32_t NumberZeroAsDash = 4;

extern std::uint32_t NumberDisplayOptions;
