// Ids of the application shell's texts in the program's own string table
// (app/texts).
#pragma once

#include <cstdint>

inline constexpr uint16_t kTextAppTitle = 9040;
