// The program-wide number display options.
#include "core/number_display.h"

std::uint32_t NumberDisplayOptions = 0;
