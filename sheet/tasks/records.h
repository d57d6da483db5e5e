// The records lvmain passes with each export call, in the 32-bit layouts it
// builds them in (little-endian, 4-byte packing, explicit reserved fields).
// Each record exists in an A form (C = char, ANSI texts) and a W form
// (C = wchar_t, UTF-16 texts) that differ only in what the text pointers
// point to. lvsheet reads them during the call only and never writes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tblx {

#pragma pack(push, 4)

template <typename C>
struct CellRecordT {  // 52 bytes
  const C* text;
  int32_t fontIndex;  // -1 none
  uint32_t textColor, backColor;  // 0x00BBGGRR
  int32_t horzAlignment, vertAlignment;  // -1 not set
  int32_t angle;
  int32_t leftBorder, topBorder, rightBorder, bottomBorder;  // -1 none
  int32_t typeHint;
  int32_t flags;  // bit 0: do not wrap
};

template <typename C>
struct FontRecordT {  // 24 bytes
  const C* faceName;
  uint32_t reserved;
  double height;
  uint8_t bold, italic, underline, strikeout;
  int32_t charset;
};

struct BorderRecord {  // 12 bytes
  int32_t style, width;
  uint32_t color;
};

struct PagebreakRecord {  // 16 bytes
  int32_t position;
  uint32_t reserved;
  double offset;
};

struct UnionRecord {  // 16 bytes
  int32_t column, row, columns, rows;
};

template <typename C>
struct TableRowRecordT {  // 24 bytes
  double height;
  int32_t heightMode;  // 0 auto, 1 minimum, 2 absolute
  int32_t cellCount;
  const CellRecordT<C>* cells;
  uint32_t padding;
};

struct TablePageSetup {  // 56 bytes
  int32_t flags;  // 1 orientation, 2 scale, 4 margins, 8 fit to pages
  uint8_t landscape;
  uint8_t padding[3];
  double scale;  // percent
  double leftMargin, topMargin, rightMargin, bottomMargin;
  int32_t pagesAcross, pagesDown;
};

struct TableDefaultsRecord {  // 32 bytes
  int32_t flags;  // 1 border, 2 font, 4 text colour, 8 back colour, 16/32 alignments, 64 type hint
  int32_t fontIndex;
  uint32_t textColor, backColor;
  int32_t horzAlignment, vertAlignment;
  int32_t borderIndex;
  int32_t typeHint;
};

template <typename C>
struct TableHeaderRecordT {  // 56 bytes
  const C* text;
  int32_t fontIndex;
  uint32_t textColor, backColor;
  int32_t horzAlignment, vertAlignment;
  int32_t flags;  // 1: no wrap
  uint32_t padding1;
  double height;
  int32_t heightMode;
  uint32_t padding2;
  double indent;
};

struct TableShapeRecord {  // 16 bytes
  int32_t column, row;
  int32_t type;  // 1 line, 2 frame, 3 text, 4 image
  const void* shape;  // the kind's record
};

struct LineShapeRecord {  // 32 bytes
  int32_t beginX, beginY, endX, endY;
  int32_t lineStyle, lineWidth;
  uint32_t lineColor;
  uint8_t beginArrow, endArrow;
  uint8_t reserved[2];
};

struct FrameShapeRecord {  // 36 bytes
  int32_t left, top, width, height;
  int32_t lineStyle, lineWidth;
  uint32_t lineColor, backColor;
  uint8_t transparent;
  uint8_t reserved[3];
};

template <typename C>
struct TextShapeRecordT {  // 60 bytes
  int32_t left, top, width, height;
  const C* text;
  int32_t fontIndex;
  uint32_t textColor;
  int32_t horzAlignment, vertAlignment;
  int32_t angle;
  int32_t lineStyle, lineWidth;
  uint32_t lineColor, backColor;
  uint8_t transparent;
  uint8_t reserved[3];
};

template <typename C>
struct ImageShapeRecordT {  // 24 bytes
  int32_t left, top, width, height;
  const C* fileName;
  uint8_t stretch, keepRatio;
  uint8_t reserved[2];
};

template <typename C>
struct TableRecordT {  // 92 bytes
  const C* title;
  int32_t columnCount;
  const double* columnWidths;
  int32_t fixedColumns;
  int32_t rowCount;
  const TableRowRecordT<C>* rows;
  int32_t fixedRows;
  int32_t unionCount;
  const UnionRecord* unions;
  int32_t fontCount;
  const FontRecordT<C>* fonts;
  int32_t borderCount;
  const BorderRecord* borders;
  int32_t shapeCount;
  const TableShapeRecord* shapes;
  int32_t vertPagebreakCount;
  const PagebreakRecord* vertPagebreaks;
  int32_t horzPagebreakCount;
  const PagebreakRecord* horzPagebreaks;
  const TableHeaderRecordT<C>* topHeader;
  const TableHeaderRecordT<C>* bottomHeader;
  const TablePageSetup* pageSetup;
  const TableDefaultsRecord* defaults;
};

template <typename C>
struct ChartTitleRecordT {  // 12 bytes
  const C* text;
  int32_t fontIndex;  // into the chart's font array, -1 none
  int32_t flags;
};

template <typename C>
struct ChartAxisRecordT {  // 12 bytes; lvmain passes X, Y, Z in that order
  const ChartTitleRecordT<C>* title;  // null: no title
  int32_t flags;                      // 1 major grid lines, 2 secondary grid lines
  int32_t fontIndex;
};

template <typename C>
struct ChartDataRecordT {  // 20 bytes
  int32_t columnCount, rowCount;
  const C* const* columnNames;  // columnCount entries, null entries allowed
  const C* const* rowNames;     // rowCount entries
  const double* values;         // row after row: column c of row r at r * columnCount + c
};

template <typename C>
struct ChartRecordT {  // 40 bytes, the top record of a chart export
  int32_t type;
  int32_t flags;
  int32_t fontCount;
  const FontRecordT<C>* fonts;
  int32_t legendFont, dataFont;  // indices into fonts, -1 none
  const ChartTitleRecordT<C>* title;
  int32_t axisCount;
  const ChartAxisRecordT<C>* axes;
  const ChartDataRecordT<C>* data;
};

template <typename C>
struct ChartSubstItemRecordT {  // 8 bytes
  const C* tag;
  const ChartDataRecordT<C>* data;  // null: no data table
};

template <typename C>
struct ChartSubstRecordT {  // 8 bytes, the top record of a chart template fill
  int32_t count;
  const ChartSubstItemRecordT<C>* items;
};

template <typename C>
struct SubstRecordSimpleT {  // 12 bytes
  const C* tag;  // "[#pos:|name:]text"
  const C* value;
  int32_t typeHint;
};

template <typename C>
struct SubstRecordCellT {  // 12 bytes
  int32_t column;  // index into the table's column names
  const C* value;
  int32_t typeHint;
};

template <typename C>
struct SubstRecordRowT {  // 8 bytes
  int32_t cellCount;
  const SubstRecordCellT<C>* cells;
};

template <typename C>
struct SubstRecordTableT {  // 20 bytes
  const C* tag;
  int32_t columnCount;
  const C* const* columnNames;
  int32_t rowCount;
  const SubstRecordRowT<C>* rows;
};

template <typename C>
struct SubstRecordT {  // 16 bytes, the top record of a template fill
  int32_t simpleCount;
  const SubstRecordSimpleT<C>* simples;
  int32_t tableCount;
  const SubstRecordTableT<C>* tables;
};

#pragma pack(pop)

using CellRecordA = CellRecordT<char>;
using CellRecordW = CellRecordT<wchar_t>;
using FontRecordA = FontRecordT<char>;
using FontRecordW = FontRecordT<wchar_t>;
using TableRowRecordA = TableRowRecordT<char>;
using TableRowRecordW = TableRowRecordT<wchar_t>;
using TableHeaderRecordA = TableHeaderRecordT<char>;
using TableHeaderRecordW = TableHeaderRecordT<wchar_t>;
using TextShapeRecordA = TextShapeRecordT<char>;
using TextShapeRecordW = TextShapeRecordT<wchar_t>;
using ImageShapeRecordA = ImageShapeRecordT<char>;
using ImageShapeRecordW = ImageShapeRecordT<wchar_t>;
using TableRecordA = TableRecordT<char>;
using TableRecordW = TableRecordT<wchar_t>;

using ChartTitleRecordA = ChartTitleRecordT<char>;
using ChartTitleRecordW = ChartTitleRecordT<wchar_t>;
using ChartAxisRecordA = ChartAxisRecordT<char>;
using ChartAxisRecordW = ChartAxisRecordT<wchar_t>;
using ChartDataRecordA = ChartDataRecordT<char>;
using ChartDataRecordW = ChartDataRecordT<wchar_t>;
using ChartRecordA = ChartRecordT<char>;
using ChartRecordW = ChartRecordT<wchar_t>;
using ChartSubstItemRecordA = ChartSubstItemRecordT<char>;
using ChartSubstItemRecordW = ChartSubstItemRecordT<wchar_t>;
using ChartSubstRecordA = ChartSubstRecordT<char>;
using ChartSubstRecordW = ChartSubstRecordT<wchar_t>;
using SubstRecordSimpleA = SubstRecordSimpleT<char>;
using SubstRecordSimpleW = SubstRecordSimpleT<wchar_t>;
using SubstRecordCellA = SubstRecordCellT<char>;
using SubstRecordCellW = SubstRecordCellT<wchar_t>;
using SubstRecordRowA = SubstRecordRowT<char>;
using SubstRecordRowW = SubstRecordRowT<wchar_t>;
using SubstRecordTableA = SubstRecordTableT<char>;
using SubstRecordTableW = SubstRecordTableT<wchar_t>;
using SubstRecordA = SubstRecordT<char>;
using SubstRecordW = SubstRecordT<wchar_t>;

// The layouts are lvmain's; these checks keep them from drifting.
static_assert(sizeof(void*) == 4, "lvsheet is a 32-bit library");
static_assert(sizeof(CellRecordA) == 52 && offsetof(CellRecordA, typeHint) == 44);
static_assert(sizeof(FontRecordA) == 24 && offsetof(FontRecordA, height) == 8 &&
              offsetof(FontRecordA, bold) == 16 && offsetof(FontRecordA, charset) == 20);
static_assert(sizeof(BorderRecord) == 12);
static_assert(sizeof(PagebreakRecord) == 16 && offsetof(PagebreakRecord, offset) == 8);
static_assert(sizeof(UnionRecord) == 16);
static_assert(sizeof(TableRowRecordA) == 24 && offsetof(TableRowRecordA, cells) == 16);
static_assert(sizeof(TablePageSetup) == 56 && offsetof(TablePageSetup, scale) == 8 &&
              offsetof(TablePageSetup, pagesAcross) == 48);
static_assert(sizeof(TableDefaultsRecord) == 32);
static_assert(sizeof(TableHeaderRecordA) == 56 && offsetof(TableHeaderRecordA, height) == 32 &&
              offsetof(TableHeaderRecordA, heightMode) == 40 && offsetof(TableHeaderRecordA, indent) == 48);
static_assert(sizeof(TableShapeRecord) == 16);
static_assert(sizeof(LineShapeRecord) == 32 && offsetof(LineShapeRecord, beginArrow) == 28);
static_assert(sizeof(FrameShapeRecord) == 36 && offsetof(FrameShapeRecord, transparent) == 32);
static_assert(sizeof(TextShapeRecordA) == 60 && offsetof(TextShapeRecordA, text) == 16 &&
              offsetof(TextShapeRecordA, transparent) == 56);
static_assert(sizeof(ImageShapeRecordA) == 24 && offsetof(ImageShapeRecordA, stretch) == 20);
static_assert(sizeof(TableRecordA) == 92 && offsetof(TableRecordA, rows) == 20 &&
              offsetof(TableRecordA, shapes) == 56 && offsetof(TableRecordA, topHeader) == 76 &&
              offsetof(TableRecordA, defaults) == 88);

static_assert(sizeof(ChartTitleRecordA) == 12 && offsetof(ChartTitleRecordA, flags) == 8);
static_assert(sizeof(ChartAxisRecordA) == 12 && offsetof(ChartAxisRecordA, fontIndex) == 8);
static_assert(sizeof(ChartDataRecordA) == 20 && offsetof(ChartDataRecordA, rowNames) == 12 &&
              offsetof(ChartDataRecordA, values) == 16);
static_assert(sizeof(ChartRecordA) == 40 && offsetof(ChartRecordA, fonts) == 12 &&
              offsetof(ChartRecordA, legendFont) == 16 && offsetof(ChartRecordA, title) == 24 &&
              offsetof(ChartRecordA, axes) == 32 && offsetof(ChartRecordA, data) == 36);
static_assert(sizeof(ChartSubstItemRecordA) == 8 && sizeof(ChartSubstRecordA) == 8);
static_assert(sizeof(SubstRecordA) == 16 && offsetof(SubstRecordA, tableCount) == 8);
static_assert(sizeof(SubstRecordSimpleA) == 12 && offsetof(SubstRecordSimpleA, typeHint) == 8);
static_assert(sizeof(SubstRecordTableA) == 20 && offsetof(SubstRecordTableA, rowCount) == 12 &&
              offsetof(SubstRecordTableA, rows) == 16);
static_assert(sizeof(SubstRecordRowA) == 8 && sizeof(SubstRecordCellA) == 12 &&
              offsetof(SubstRecordCellA, typeHint) == 8);

}  // namespace tblx
