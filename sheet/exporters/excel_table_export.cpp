// The table task into Excel, cell by cell. What the whole table shares
// (colours, alignment, number format, font, border) is put once on its
// range; a cell gets only what differs. Edges a cell leaves without its own
// line while the table has a default border are cleared afterwards, each
// shared edge once.
#include <comdef.h>

#include <algorithm>
#include <map>
#include <utility>

#include "sheet/exporters/dispatch_members.h"
#include "sheet/exporters/excel_borders.h"
#include "sheet/exporters/excel_exporter.h"
#include "sheet/exporters/export_texts.h"
#include "sheet/exporters/office_automation.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/table.h"
#include "sheet/tasks/table_header.h"
#include "sheet/tasks/task.h"

namespace tblx {

namespace {


// Builds a worksheet from a table in passes over the same cells: shared defaults on the whole
// range, column widths, borders, then values and formats row by row, with optional header rows
// above and below. The order matters: widths come before the rows because a fitted height depends
// on where text wraps, and edges are settled before any union is merged. The defaults read at the
// start go on to the later steps, which compare against them to spare calls into Excel. Table
// indexes count from zero, sheet positions from one, and body rows shift down when a top header
// exists.
constexpr int kWhite = 0x00FFFFFF;
constexpr size_t kLongText = 255;

// A style outside 1 to 3 gives no line at all, whereas an unknown width in the next function still
// gives a valid weight, 2.
int32_t ExcelLineStyle(int style) { return style == 1 ? 1 : style == 2 ? -4115 : style == 3 ? -4118 : kLineStyleNone; }
int32_t ExcelWeight(int width) { return width == 2 ? -4138 : width == 3 ? 4 : 2; }

void ApplyBorder(const DispatchRef& borders, const IBorder& border) {
  SetExcelBorderLineStyle(borders, otk::VI4(ExcelLineStyle(border.Style())));
  SetExcelBorderWeight(borders, otk::VI4(ExcelWeight(border.Width())));
  SetExcelBorderColor(borders, otk::VI4(static_cast<int32_t>(border.Color())));
}

void PutColor(const DispatchRef& range, DISPID part, int color) {
  ExcelPut(ExcelGetObject(range.get(), part).get(), kColor, otk::VI4(color));
}

void PutFormat(const DispatchRef& range, const wchar_t* format) {
  ExcelPut(range.get(), kNumberFormat, otk::VStr(format));
}

// Whether the cell may wrap as text afterwards.
bool ApplyTypeHintFormat(const DispatchRef& range, int hint) {
  // Hints 2 and 3 are numeric formats and answer false, which later keeps ApplyCellFormat from
  // switching on wrapping. An unlisted hint, 0 included, puts no format and leaves the range as it
  // was.
  switch (hint) {
    case 1: PutFormat(range, L"@"); return true;
    case 2: PutFormat(range, L"0"); return false;
    case 3: PutFormat(range, L"0.00"); return false;
    default: return true;
  }
}

void ApplyCellFormat(const DispatchRef& range, const TableDefaults& defaults, const CellFormat& format, bool mayWrap) {
  // Only values from 1 to 3 are passed on, so an alignment of 0 keeps what the whole range already
  // has, even where the table default is something else.
  if (format.horzAlignment != defaults.horzAlignment && format.horzAlignment >= 1 && format.horzAlignment <= 3)
    SetHorizontalAlignment(range, format.horzAlignment);
  if (format.vertAlignment != defaults.vertAlignment && format.vertAlignment >= 1 && format.vertAlignment <= 3)
    SetVerticalAlignment(range, format.vertAlignment);
  // The two systems count turns in opposite directions: 90 in the table is -90 in Excel, and 270
  // is 90. Wrapping is for unturned text alone, and bit 1 of the flags turns it off.
  if (format.angle == 90) {
    ExcelPut(range.get(), kOrientation, otk::VI4(-90));
  } else if (format.angle == 270) {
    ExcelPut(range.get(), kOrientation, otk::VI4(90));
  } else if (format.angle == 0 && mayWrap && !(format.flags & 1)) {
    ExcelPut(range.get(), kWrapText, otk::VBool(true));
  }
  if (static_cast<int>(format.textColor) != defaults.textColor) PutColor(range, kFont, static_cast<int>(format.textColor));
  if (static_cast<int>(format.backColor) != defaults.backColor) PutColor(range, kInterior, static_cast<int>(format.backColor));
}

// Mode 0 takes the fitted height as it is; mode 1 treats the given height as a minimum. With a
// height of 30, a fit of 15 goes back to 30 and a fit of 45 stays. Any other mode keeps the height
// set before the call. AutoFit measures contents, so call this once the row's text and fonts are
// in place.
void ApplyRowHeightMode(const DispatchRef& row, int mode, double height) {
  if (mode != 0 && mode != 1) return;
  ExcelCall(ExcelGetObject(row.get(), kRows).get(), kAutoFit, kMethod);
  if (mode == 1 && ExcelGetAs(row.get(), kRowHeight, VT_R8).dblVal < height) SetRowHeightPoints(row, height);
}

// A text over the length Excel takes keeps its longest accepted beginning,
// found by halving (the cell keeps the last accepted put); nothing is
// written when not even one character is taken.
void PutLongText(const DispatchRef& range, std::wstring text) {
  NormalizeLineBreaks(text);
  auto accepted = [&](size_t length) {
    // Excel reports a refusal as a COM error, so the exception is the answer to the probe here and
    // must not leave the function.
    try {
      ExcelPut(range.get(), kValue, otk::VStr(text.substr(0, length)));
      return true;
    } catch (const _com_error&) {
      return false;
    }
  };
  if (!text.empty() && !accepted(text.size())) {
    // The beginning of length taken is known to fit (0 at first) and that of length refused is
    // known not to. For 8 characters of which 5 fit, the probes are 4 (taken), 6 (refused) and 5
    // (taken), and the gap of 1 ends the loop. Since taken only grows, the last accepted put is
    // also the longest.
    size_t taken = 0, refused = text.size();
    while (refused - taken > 1) {
      const size_t middle = taken + (refused - taken) / 2;
      (accepted(middle) ? taken : refused) = middle;
    }
  }
  PutFormat(range, L"");
}

void PutText(const DispatchRef& range, std::wstring text) {
  NormalizeLineBreaks(text);
  ExcelPut(range.get(), kValue, otk::VStr(text));
}

// The value rules of a cell's text; mayWrap is cleared for numbers the cell
// gets without a type hint.
void WriteCellValue(const DispatchRef& range, const std::wstring& text, int hint, bool* mayWrap) {
  if (text.empty()) return;
  // The length test comes before the hint, so a text of more than 255 characters is never parsed
  // as a number, and mayWrap keeps its value.
  if (text.size() > kLongText) return PutLongText(range, text);
  int integer = 0;
  double real = 0;
  switch (hint) {
    case 0:
      // Without a hint the text itself decides, in this order: integer, real number, bare digits,
      // anything else. A number brings its own format, because no type hint format was put for it.
      if (ParseIntGuarded(text, integer)) {
        PutFormat(range, L"0");
        ExcelPut(range.get(), kValue, otk::VI4(integer));
        *mayWrap = false;
      } else if (ParseDoubleGuarded(text, real)) {
        PutFormat(range, L"0.00");
        ExcelPut(range.get(), kValue, otk::VR8(real));
        *mayWrap = false;
      } else if (IsAllDigits(text)) {
        // Digits that both parsers turned down stay text. The text format has to be there before
        // the value, or Excel would convert the string to a number and could lose digits.
        PutFormat(range, L"@");
        ExcelPut(range.get(), kValue, otk::VStr(text));
      } else {
        PutText(range, text);
      }
      return;
    case 2:
      // No format is put for hints 2 and 3, since the caller has it on the range already. A text
      // that doesn't parse is still written, as plain text.
      if (ParseIntLenient(text, integer)) return ExcelPut(range.get(), kValue, otk::VI4(integer));
      return PutText(range, text);
    case 3:
      if (ParseDoubleLenient(text, real)) return ExcelPut(range.get(), kValue, otk::VR8(real));
      return PutText(range, text);
    default: return PutText(range, text);
  }
}

// Edges to clear, keyed as the scan meets them; the first entry of a key
// stays, a cell drawing the edge removes it.
template <typename Key>
class EdgeMap {
 public:
  void Claim(const Key& key) { edges_.erase(key); }
  void Leave(const Key& key, const DispatchRef& range, int32_t index) {
    // try_emplace leaves an existing entry alone, so an edge shared by two cells is reset once,
    // through the cell that left it first.
    edges_.try_emplace(key, range, index);
  }
  void ClearAll() {
    for (const auto& [key, reset] : edges_) reset.Apply();
    // Emptying the map lets the same object serve the next row, where the same column keys stand
    // for other edges.
    edges_.clear();
  }

 private:
  std::map<Key, ExcelBorderReset> edges_;
};

}  // namespace

void ExcelExporter::WriteTable(ITableTask* task) {
  PrepareNewWorkbook();
  const ITable& table = *task->Table();
  const DispatchRef& cells = cells_;

  ProgressText(kSheetText);
  if (!table.Title().empty()) {
    try {
      // A refused title costs only the sheet's name; the export goes on under the name the sheet
      // had.
      ExcelPut(worksheet_.get(), kName, otk::VStr(table.Title()));
    } catch (const _com_error&) {  // a name Excel refuses
    }
  }
  ITableHeader* top = table.TopHeader();
  ITableHeader* bottom = table.BottomHeader();
  const int fixedColumns = table.FixedColumns();
  const int fixedRows = table.FixedRows();
  // The top header is frozen only together with fixed rows. Excel freezes what lies above and left
  // of the selected cell: one fixed column, two fixed rows and a top header select column 2, row
  // 4, which holds column 1 and rows 1 to 3 in place.
  const int frozenRows = fixedRows > 0 ? fixedRows + (top ? 1 : 0) : 0;
  if (fixedColumns > 0 || frozenRows > 0) {
    ExcelCall(Checked(GetCell(cells, fixedColumns + 1, frozenRows + 1)).get(), kSelect, kMethod);
    ExcelPut(window_.get(), kFreezePanes, otk::VBool(true));
  }

  const int n = table.ColumnCount();
  const int m = table.RowCount();
  const int topRows = top ? 1 : 0;
  const int sheetRows = m + topRows + (bottom ? 1 : 0);
  TableDefaults defaults;
  ReadTableDefaults(defaults, table);
  bool mayWrapDefault = true;
  if (n > 0 && sheetRows > 0) {
    DispatchRef whole = Checked(GetCellRange(cells, 1, 1, n, sheetRows));
    if (defaults.textColorSet && defaults.textColor != 0) PutColor(whole, kFont, defaults.textColor);
    if (defaults.backColorSet && defaults.backColor != kWhite) PutColor(whole, kInterior, defaults.backColor);
    if (defaults.horzAlignment != 0) SetHorizontalAlignment(whole, defaults.horzAlignment);
    if (defaults.vertAlignment != 0) SetVerticalAlignment(whole, defaults.vertAlignment);
    // The answer is kept for the cells whose hint equals the default: their format is already on
    // the range, so they skip the call but still need to know about wrapping.
    if (defaults.typeHint != 0) mayWrapDefault = ApplyTypeHintFormat(whole, defaults.typeHint);
    if (defaults.font) ApplyRangeFont(whole, *defaults.font);
    if (defaults.border) {
      // The default border frames body rows only, so the header rows are left out of the range.
      // With a top header and 10 body rows it covers rows 2 to 11.
      DispatchRef framed = top || bottom ? Checked(GetCellRange(cells, 1, 1 + topRows, n, m + topRows)) : whole;
      ApplyBorder(ExcelGetObject(framed.get(), kBorders), *defaults.border);
    }
  }

  ProgressText(kColumnsText);
  for (int c = 1; c <= n; ++c) {
    SetColumnWidthPoints(Checked(GetCell(cells, c, 1)), (table.ColumnWidth(c - 1) + 1) / columnWidthDivisor_);
    ProgressPosition(100 * c / n);
  }

  ProgressText(kBordersText);
  // An edge's key is the column or row that follows it, so the right side of column 2 and the left
  // side of column 3 are both 3. Vertical edges matter within one row and are cleared at its end;
  // horizontal ones wait for the row below, so their map lives through the whole scan.
  EdgeMap<int> rowEdges;
  EdgeMap<std::pair<int, int>> gridEdges;
  // A side the cell draws itself, or leaves to the default border: claimed.
  auto drawsSide = [&](const ICell& cell, int side, const DispatchRef& range, int32_t index) {
    IBorder* border = cell.Border(side);
    // Without a default border nothing was drawn that would need clearing, so a missing side
    // counts as settled. A side pointing to the default border object itself is on the sheet
    // already and isn't drawn again.
    if (!border) return !defaults.border;
    if (border != defaults.border)
      ApplyBorder(ExcelGetObject(ExcelGetObject(range.get(), kBorders).get(), kItem, {otk::VI4(index)}), *border);
    return true;
  };
  for (int r = 1; r <= m; ++r) {
    ProgressPosition(100 * r / m);
    const int sheetRow = r + topRows;
    for (int c = 1; c <= n; ++c) {
      const ICell* cell = table.Cell(c - 1, r - 1);
      if (!cell) continue;
      DispatchRef range = Checked(GetCell(cells, c, sheetRow));
      if (drawsSide(*cell, 0, range, kEdgeLeft)) rowEdges.Claim(c); else rowEdges.Leave(c, range, kEdgeLeft);
      if (drawsSide(*cell, 1, range, kEdgeTop)) gridEdges.Claim({c, r}); else gridEdges.Leave({c, r}, range, kEdgeTop);
      if (drawsSide(*cell, 2, range, kEdgeRight)) rowEdges.Claim(c + 1); else rowEdges.Leave(c + 1, range, kEdgeRight);
      if (drawsSide(*cell, 3, range, kEdgeBottom)) gridEdges.Claim({c, r + 1});
      else gridEdges.Leave({c, r + 1}, range, kEdgeBottom);
    }
    rowEdges.ClearAll();
  }
  gridEdges.ClearAll();

  ProgressText(kRowsText);
  if (top) WriteHeaderRow(fixedColumns + 1, n, 1, defaults, *top);
  for (int r = 1; r <= m; ++r) {
    ProgressPosition(100 * r / m);
    const int sheetRow = r + topRows;
    DispatchRef row = Checked(GetCell(cells, 1, sheetRow));
    // Excel refuses a row height above its maximum, so a taller table row is cut to that limit.
    const double height = std::min(table.RowHeight(r - 1) / rowHeightDivisor_, kMaxExcelRowHeight);
    ExcelPut(row.get(), kRowHeight, otk::VR8(height));
    for (int c = 1; c <= n; ++c) {
      const ICell* cell = table.Cell(c - 1, r - 1);
      // Cells covered by a union are skipped, because their area belongs to the origin. An origin
      // at column 2, sheet row 5 with spans 3 and 2 merges columns 2 to 4 of rows 5 and 6, and
      // everything after the merge applies to that whole range.
      if (!cell || cell->IsUnited()) continue;
      DispatchRef range = Checked(GetCell(cells, c, sheetRow));
      int spanX = 0, spanY = 0;
      if (cell->IsUnionOrigin() && cell->GetUnion(&spanX, &spanY)) {
        range = Checked(GetCellRange(cells, c, sheetRow, c + spanX - 1, sheetRow + spanY - 1));
        ExcelCall(range.get(), kMerge, kMethod, {VMissing()});
      }
      const int hint = cell->TypeHint();
      bool mayWrap = hint == defaults.typeHint ? mayWrapDefault : ApplyTypeHintFormat(range, hint);
      WriteCellValue(range, cell->Text(), hint, &mayWrap);
      if (const CellFormat* format = cell->Format()) ApplyCellFormat(range, defaults, *format, mayWrap);
      if (cell->Font() && cell->Font() != defaults.font) ApplyRangeFont(range, *cell->Font());
    }
    // Comes last in the row, when the values, wrapping and fonts that the fit measures are in
    // place.
    ApplyRowHeightMode(row, table.RowHeightMode(r - 1), height);
  }
  if (bottom) WriteHeaderRow(fixedColumns + 1, n, sheetRows, defaults, *bottom);
  WriteTableExtras(table, topRows);

  ExcelCall(Checked(GetCell(cells, 1, 1)).get(), kSelect, kMethod);
  SaveOutput(task->Options());
}

void ExcelExporter::WriteHeaderRow(int first, int last, int row, const TableDefaults& defaults,
                                   const ITableHeader& header) {
  // With every column fixed the header still gets the last column of the
  // table, not a hidden one beside it.
  if (first > last) first = std::max(last, 1);
  // Covers a table without columns too: first becomes 1 and last follows it, so a single cell is
  // used and nothing is merged.
  last = std::max(last, first);
  DispatchRef cell = Checked(GetCell(cells_, first, row));
  double firstWidth = 0;
  if (first != last) {
    double span = 0;
    for (int c = first; c <= last; ++c) {
      const double width = ExcelGetAs(Checked(GetCell(cells_, c, row)).get(), kWidth, VT_R8).dblVal;
      if (c == first) firstWidth = width;
      span += width;
    }
    // AutoFit ignores merged cells, so the first column is widened for a while to the whole span
    // and the text is measured there. Columns of 50, 60 and 70 points make it 180; after the merge
    // it goes back to 50.
    SetColumnWidthPoints(cell, span);
  }
  SetRowHeightPoints(cell, header.Height() / rowHeightDivisor_);
  if (!header.Text().empty()) PutText(cell, header.Text());
  if (const CellFormat* format = header.Format()) ApplyCellFormat(cell, defaults, *format, true);
  if (header.Font() && header.Font() != defaults.font) ApplyRangeFont(cell, *header.Font());
  ApplyRowHeightMode(cell, header.HeightMode(), header.Height() / rowHeightDivisor_);
  const double extra = header.Indent() / rowHeightDivisor_;  // the header's extra height
  // Added after the fit, so the extra space comes on top of whatever height the mode settled on.
  if (extra > 0) SetRowHeightPoints(cell, ExcelGetAs(cell.get(), kRowHeight, VT_R8).dblVal + extra);
  if (first != last) {
    ExcelCall(Checked(GetCellRange(cells_, first, row, last, row)).get(), kMerge, kMethod, {VMissing()});
    SetColumnWidthPoints(cell, firstWidth);
  }
}

}  // namespace tblx
