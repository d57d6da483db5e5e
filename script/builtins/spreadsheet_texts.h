// The texts scripts give the spreadsheet procedure for cell content types,
// alignments and borders, read into the values of the spreadsheet
// interface.
#pragma once

#include <cstdint>
#include <string_view>

#include "sheet/spreadsheet/ss_records.h"

// "E" 0 empty, "S" 1 text, "F" 2 double, "I" 3 integer, "D" 4 date,
// "T" 5 time, "M" 6 date and time, "B" 7 logical, "A" 8 formula: the whole
// text compared case-sensitively; any other text is 0.
int SheetContentType(std::string_view letter);
// 0 to 8 to their letter; any other number to the empty text.
std::string_view SheetContentLetter(int type);

// The first character, upper-cased: "Л" left 1, "Ц" centre 2, "П" right 3;
// anything else 0 (unchanged).
std::int32_t SheetHorizontalAlignment(std::string_view text);
// "В" top 1, "Ц" centre 2, "Н" bottom 3; anything else 0.
std::int32_t SheetVerticalAlignment(std::string_view text);

// A border as width "/" style "/" colour: width 1 to 3, style "SOLID" 1,
// "DASH" 2 or "DOT" 3 (any case; 1 when only the width is given), colour
// "r,g,b". An empty text leaves the border as it is; false for any other
// form, the border then unspecified.
bool SheetBorderFromText(std::string_view text, tblx::ss_border& border);
