// The initial values of the export records.
#include "reports/export_records.h"

#include <cmath>

#include <cstring>

namespace {

// Padding first: the fields set afterwards leave only the gaps at 170.
template <typename T>
void Pad(T& item) {
  // Any field an initialiser does not assign after this keeps 0xAA bytes, not zero, so a field
  // added to a padded record needs its own assignment. The call must come before the assignments,
  // since it overwrites the whole record.
  std::memset(static_cast<void*>(&item), 0xAA, sizeof item);
}

}  // namespace

// Zeroes the padding as well, unlike the item records that go through Pad.
void InitExportTable(TExportTable& item) { std::memset(static_cast<void*>(&item), 0, sizeof item); }

void InitExportCell(TExportCell& item) {
  Pad(item);
  item.text = nullptr;
  // Indexes, alignments and borders use -1 for not set, because 0 may be a real choice there;
  // colours, angle and flags start at 0.
  item.fontIndex = -1;
  item.textColor = item.backColor = 0;
  item.horzAlignment = item.vertAlignment = -1;
  item.angle = 0;
  item.leftBorder = item.topBorder = item.rightBorder = item.bottomBorder = -1;
  item.typeHint = 0;
  item.flags = 0;
}

void InitExportRow(TExportRow& item) {
  Pad(item);
  item.height = 0;
  item.heightMode = 0;
  item.cellCount = 0;
  item.cells = nullptr;
}

void InitExportFont(TExportFont& item) {
  Pad(item);
  item.faceName = nullptr;
  item.reserved = kExportPadding;
  item.height = 0;
  item.bold = item.italic = item.underline = item.strikeout = 0;
  item.charset = 0;
}

// Without Pad, only the three named fields are written here.
void InitExportBorder(TExportBorder& item) {
  item.style = -1;
  item.width = -1;
  item.color = 0;
}

// The two extents start at -1 as well, not at 1, so a builder has to set all four fields.
void InitExportUnion(TExportUnion& item) { item.column = item.row = item.columns = item.rows = -1; }

void InitExportShapeRef(TExportShapeRef& item) {
  item.column = item.row = item.type = -1;
  item.shape = nullptr;
}

void InitExportPageBreak(TExportPageBreak& item) {
  Pad(item);
  item.position = -1;
  item.offset = 0;
}

void InitExportHeader(TExportHeader& item) {
  Pad(item);
  item.text = nullptr;
  item.fontIndex = -1;
  item.textColor = item.backColor = 0;
  item.horzAlignment = item.vertAlignment = -1;
  item.flags = 0;
  item.height = 0;
  item.heightMode = 0;
  item.indent = 0;
}

void InitExportPageSetup(TExportPageSetup& item) {
  Pad(item);
  item.flags = 0;
  item.landscape = 0;
  // The scale and the page counts start at working values rather than at 0 or -1.
  item.scale = 100.0;
  item.leftMargin = item.topMargin = item.rightMargin = item.bottomMargin = 0;
  item.pagesAcross = item.pagesDown = 1;
}

void InitExportDefaults(TExportDefaults& item) {
  item.flags = 0;
  item.fontIndex = -1;
  item.textColor = item.backColor = 0;
  item.horzAlignment = item.vertAlignment = -1;
  item.borderIndex = -1;
  item.typeHint = 0;
}

void InitExportSubstCell(TExportSubstCell& item) {
  item.column = -1;
  item.value = nullptr;
  item.typeHint = 0;
}

namespace {

// Every field zero, then the padding bytes at the end back to 170.
template <typename T>
void ZeroWithPadding(T& item) {
  // The order matters: the first fill also clears reserved, and the second then puts the pattern
  // back. T must have reserved as an array member, so that sizeof gives its full length.
  std::memset(static_cast<void*>(&item), 0, sizeof item);
  std::memset(item.reserved, 0xAA, sizeof item.reserved);
}

template <typename T>
void Clear(T& item) {
  std::memset(static_cast<void*>(&item), 0, sizeof item);
}

}  // namespace

void InitExportLineShape(TExportLineShape& item) { ZeroWithPadding(item); }
void InitExportFrameShape(TExportFrameShape& item) { ZeroWithPadding(item); }
void InitExportTextShape(TExportTextShape& item) { ZeroWithPadding(item); }
void InitExportImageShape(TExportImageShape& item) { ZeroWithPadding(item); }
void InitExportSubst(TExportSubst& item) { Clear(item); }
void InitExportSimpleSubst(TExportSimpleSubst& item) { Clear(item); }
void InitExportTableSubst(TExportTableSubst& item) { Clear(item); }
void InitExportSubstRow(TExportSubstRow& item) { Clear(item); }

TExportFont ExportFontFromLogFont(const LOGFONTA& font, const char* faceName) {
  TExportFont record{};
  record.faceName = faceName;
  record.reserved = 0xAAAAAAAA;
  // The sign of lfHeight is dropped, so -16 and 16 both give 16 * 72 / 96 = 12 points. With the
  // default rounding mode -13 gives 9.75 and so 10, while -14 gives 10.5 and so 10, the even
  // neighbour. Converting to double before taking the absolute value keeps the lowest LONG from
  // overflowing.
  record.height = std::nearbyint(std::abs(static_cast<double>(font.lfHeight)) * 72.0 / 96.0);
  // A weight below 700, semibold 600 for example, is exported as not bold.
  record.bold = font.lfWeight >= FW_BOLD;
  record.italic = font.lfItalic != 0;
  record.underline = font.lfUnderline != 0;
  record.strikeout = font.lfStrikeOut != 0;
  record.charset = font.lfCharSet;
  return record;
}
