// The records that cross the spreadsheet interface: cell values (dates and
// times) and the arguments of the area and page operations. The callers of
// lvsheet.dll fill them, so their layouts are fixed byte for byte (32-bit
// pointers, little-endian values); the static checks below hold them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sheet/tasks/text_routines.h"

namespace tblx {

// Content types of a cell (0: none of these, an empty cell or an error).
enum SsContentType : int {
  kContentNone = 0,
  kContentText = 1,
  kContentDouble = 2,
  kContentInt = 3,
  kContentDate = 4,
  kContentTime = 5,
  kContentTimestamp = 6,
  kContentBool = 7,
  kContentFormula = 8,
};

// Every field a signed 32-bit integer, in this order; the date and time
// readers of the text routines fill the same records.
using ss_date = SsDate;            // year, month, day
using ss_time = SsTime;            // hour, minute, second, millisecond
using ss_timestamp = SsTimestamp;  // year, month, day, hour, minute, second, millisecond

// Area operation 2.
struct ss_alignment {
  int32_t horizontal;  // 0 unchanged, 1 left, 2 centre, 3 right
  int32_t vertical;    // 0 unchanged, 1 top, 2 centre, 3 bottom
  uint32_t flags;      // bit 0: wrap text
};

// Area operation 3.
enum : uint32_t { kColorBackground = 1, kColorText = 2 };
struct ss_colors {
  uint32_t flags;
  uint32_t background;  // COLORREF, red in the low byte
  uint32_t text;
};

// Area operation 4; the face name is text of the handle's form and reaches
// the back end as UTF-16 (ss_font).
template <typename T>
struct basic_ss_font {
  const T* face;
  double height;  // points
  uint8_t bold;
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeout;
  int32_t charset;
};
using ss_fontA = basic_ss_font<char>;
using ss_font = basic_ss_font<wchar_t>;

// Area operation 5: six lines, each left unchanged while its style is 0.
struct ss_border {
  int32_t style;   // 0 unchanged, 1 solid, 2 dashed, 3 dotted
  int32_t weight;  // 1 thin, 2 medium, 3 thick
  uint32_t color;  // COLORREF
};
struct ss_borders {
  ss_border left;
  ss_border top;
  ss_border right;
  ss_border bottom;
  ss_border insideHorizontal;
  ss_border insideVertical;
};

// Page operation 3, centimetres.
struct ss_margins {
  double left, top, right, bottom;
};

// Page operation 4; below 1 means no limit in that direction.
struct ss_fit_to_pages {
  int32_t wide;
  int32_t tall;
};

// Page operation 5: columns x..x+cx-1 repeat when x >= 0 and cx > 0, rows
// y..y+cy-1 when y >= 0 and cy > 0.
struct ss_print_titles {
  int32_t x, y, cx, cy;
};

static_assert(sizeof(ss_date) == 12 && sizeof(ss_time) == 16 && sizeof(ss_timestamp) == 28);
static_assert(sizeof(ss_alignment) == 12 && sizeof(ss_colors) == 12);
static_assert(sizeof(ss_font) == 24 && offsetof(ss_font, height) == 8 && offsetof(ss_font, bold) == 16 &&
              offsetof(ss_font, strikeout) == 19 && offsetof(ss_font, charset) == 20);
static_assert(sizeof(ss_fontA) == 24 && offsetof(ss_fontA, charset) == 20);
static_assert(sizeof(ss_border) == 12 && sizeof(ss_borders) == 72 && offsetof(ss_borders, insideVertical) == 60);
static_assert(sizeof(ss_margins) == 32 && sizeof(ss_fit_to_pages) == 8 && sizeof(ss_print_titles) == 16);

}  // namespace tblx
