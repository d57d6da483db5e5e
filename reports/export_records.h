// Initialisers of the export records handed to lvsheet: each puts every
// field of one item to its "not set" value and its padding bytes to 170,
// so that a builder fills only what it knows. Builders call them on every
// item before they fill it.
#pragma once

#include <windows.h>

#include "reports/sheet_binding.h"

using TExportCell = tblx::CellRecordT<char>;
using TExportRow = tblx::TableRowRecordT<char>;
using TExportFont = tblx::FontRecordT<char>;
using TExportBorder = tblx::BorderRecord;
using TExportUnion = tblx::UnionRecord;
using TExportShapeRef = tblx::TableShapeRecord;
using TExportPageBreak = tblx::PagebreakRecord;
using TExportHeader = tblx::TableHeaderRecordT<char>;
using TExportPageSetup = tblx::TablePageSetup;
using TExportDefaults = tblx::TableDefaultsRecord;
using TExportSubstCell = tblx::SubstRecordCellT<char>;
using TExportLineShape = tblx::LineShapeRecord;
using TExportFrameShape = tblx::FrameShapeRecord;
using TExportTextShape = tblx::TextShapeRecordT<char>;
using TExportImageShape = tblx::ImageShapeRecordT<char>;
using TExportSimpleSubst = tblx::SubstRecordSimpleT<char>;
using TExportTableSubst = tblx::SubstRecordTableT<char>;
using TExportSubstRow = tblx::SubstRecordRowT<char>;

inline constexpr uint32_t kExportPadding = 0xAAAAAAAA;

void InitExportTable(TExportTable& item);
void InitExportCell(TExportCell& item);
void InitExportRow(TExportRow& item);
void InitExportFont(TExportFont& item);
// A font item from a LOGFONT at 96 dots per inch: the height in whole
// points (halves to even), the style bytes 1 or 0; faceName is the caller's
// kept copy of the face name (nil for none).
TExportFont ExportFontFromLogFont(const LOGFONTA& font, const char* faceName);
void InitExportBorder(TExportBorder& item);
void InitExportUnion(TExportUnion& item);
void InitExportShapeRef(TExportShapeRef& item);
void InitExportPageBreak(TExportPageBreak& item);
void InitExportHeader(TExportHeader& item);
void InitExportPageSetup(TExportPageSetup& item);
void InitExportDefaults(TExportDefaults& item);
void InitExportSubstCell(TExportSubstCell& item);
// Shape bodies: everything zero (no rectangle, no text), padding 170.
void InitExportLineShape(TExportLineShape& item);
void InitExportFrameShape(TExportFrameShape& item);
void InitExportTextShape(TExportTextShape& item);
void InitExportImageShape(TExportImageShape& item);
// The substitution records: cleared (counts 0, pointers nil).
void InitExportSubst(TExportSubst& item);
void InitExportSimpleSubst(TExportSimpleSubst& item);
void InitExportTableSubst(TExportTableSubst& item);
void InitExportSubstRow(TExportSubstRow& item);
