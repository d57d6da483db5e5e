// Format versions and editions of blanks: the build texts of the format
// version index, the edition names, the block names and the file dialog
// filter entries of the two editions.
#pragma once

#include <cstdint>

#include "core/short_str.h"

// Every writer stamps this index into the header.
constexpr std::uint16_t kCurrentFormatVersionIndex = 127;

// Edition 0 (Вельмира) and 1 (ЗАРЕВИК).
constexpr int kEditionFirst = 0;
constexpr int kEditionSecond = 1;

// The build text of an index up to 127; "ver=" and the index above.
ShortStr FormatVersionText(int index);
ShortStr EditionName(int edition);
// The edition name, then " (" version ")" when the index is not 0.
ShortStr EditionVersionText(int edition, int index);

// The name of a block number from the environment plug-in; empty for 0 or
// without the plug-in's entry. The application installs the lookup.
using BlockNameLookup = ShortStr (*)(int block);
extern BlockNameLookup BlockNameSource;
ShortStr BlockName(int block);

// File dialog filter entries: title, nul, pattern, nul.
ShortStr FirstEditionBlankFilter(int block);
ShortStr SecondEditionBlankFilter(int block);
