// How numbers are shown program-wide: the number display options of the
// settings (the flags of the configuration's number format block, see
// core/option_blocks.h), which the script language can switch as a system
// variable and the table views, output fields and typed values read.
#pragma once

#include <cstdint>

#include "core/option_blocks.h"

// Bit 0: digit grouping.
constexpr std::uint16_t NumberDigitGrouping = kNumberGrouping;
// Bit 2: a number that is exactly zero is shown as "-" in output fields.
constexpr std::uint16_t NumberZeroAsDash = kNumberZeroAsDash;

// The stored word itself: setting a bit here sets it in the settings.
inline std::uint16_t& NumberDisplayOptions() { return NumberDisplayFlags(); }
