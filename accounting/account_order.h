// The sort order of account codes, level by level: numbers before texts,
// shorter numbers before longer ones.
#pragma once

#include <string_view>

// 0 equal, 1 when a sorts after b, -1 when a sorts before b.
int CompareAccountCodes(std::string_view a, std::string_view b);
