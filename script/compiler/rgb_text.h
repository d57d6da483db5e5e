// Colour texts "r,g,b" read without a report, for callers with errors of
// their own (the parse with the colour error is ParseRgbText).
#pragma once

#include <cstdint>

#include "core/short_str.h"

// Three whole numbers 0 to 255 separated by "," (blanks around each
// allowed) as red + green * 256 + blue * 65536; outOfRange tells a number
// outside.
bool RgbTextColour(const ShortStr& text, std::uint32_t& colour, bool& outOfRange);
