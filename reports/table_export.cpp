// Exporting a table view to an office application: the view's header row,
// rows and cell items become one table record handed to lvsheet.
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "core/number_display.h"
#include "core/std_fonts.h"
#include "reports/export_records.h"
#include "reports/page_setup.h"
#include "reports/print_titles.h"
#include "reports/sheet_binding.h"
#include "reports/table_view.h"

namespace {

using Cell = tblx::CellRecordT<char>;
using Row = tblx::TableRowRecordT<char>;
using Font = tblx::FontRecordT<char>;

// Availability of the two office applications: -2 not asked yet.
int ExcelAvailable = -2, CalcAvailable = -2;

// Widths and heights both use the vertical resolution, so 40 pixels at 120 dpi give 32 units of
// 1/96 inch. A reported resolution of 0 is raised to 1 to keep the division valid.
double ToInch96(int pixels) { return double(pixels) * 96.0 / double(std::max(1, GetScreenDpiY())); }

// The flags are tested in a fixed order, so a value with both the grey and the red flag comes out
// grey. With none of the four set the text is black.
COLORREF ExportTextColour(int32_t value) {
  if (value & tcGrey) return GetSysColor(COLOR_GRAYTEXT);
  if (value & tcRed) return RGB(255, 0, 0);
  if (value & tcGreen) return RGB(0, 128, 0);
  if (value & tcBlue) return RGB(0, 0, 128);
  return 0;
}

}  // namespace

// Asks SheetDetectApp the first time a name comes up and then answers from the cache, so a program
// installed later goes unnoticed until restart. A detection result of 0 means available; an
// unknown name is refused without asking.
bool OfficeAppAvailable(TTableView*, const char* app) {
  int* cache = nullptr;
  if (std::strcmp(app, "EXCEL") == 0) cache = &ExcelAvailable;
  else if (std::strcmp(app, "OPENOFFICE CALC") == 0) cache = &CalcAvailable;
  if (!cache) return false;
  if (*cache == -2) *cache = SheetDetectApp(app);
  return *cache == 0;
}

namespace {

// Digit grouping stays off while the export makes its cell texts, so that
// numbers reach the office application as plain numbers.
class GroupingOff {
 public:
  // Remembers whether grouping was on, so that the destructor restores the user's setting on every
  // way out of the export, the early return on memory failure included.
  GroupingOff() : wasOn_(NumberDisplayOptions() & NumberDigitGrouping) {
    NumberDisplayOptions() &= ~NumberDigitGrouping;
  }
  ~GroupingOff() {
    if (wasOn_) NumberDisplayOptions() |= NumberDigitGrouping;
  }
  GroupingOff(const GroupingOff&) = delete;
  GroupingOff& operator=(const GroupingOff&) = delete;

 private:
  bool wasOn_;
};

}  // namespace

// Builds the whole record in local storage and hands it over in one SheetExportTable call. Answers
// that call's result, or -100 when memory for the cells runs out.
int ExportTableToApp(TTableView* view, const char* app) {
  int result = -100;
  GroupingOff grouping;
  int columns = view->ColumnCount();
  int dataRows = view->RowCount();
  // One more than the view's rows: 10 rows give 11 records, with the header as record 0.
  int rows = dataRows + 1;
  SIZE ch = TableViewCharSize(view);
  double lineHeight = ToInch96(ch.cy);

  std::deque<std::string> texts;  // the text holders; a deque keeps their addresses
  // Copies the text, turns carriage returns into line feeds and answers a pointer that stays good
  // until the function returns, thus through the export call too.
  auto hold = [&](std::string text) -> const char* {
    for (char& c : text)
      if (c == '\r') c = '\n';
    texts.push_back(std::move(text));
    return texts.back().c_str();
  };
  // Sized once, before pointers into them are stored in the row and table records; a later resize
  // could leave those pointers dangling.
  std::vector<double> widths;
  std::vector<Row> rowRecords;
  std::vector<Cell> cells;
  try {
    widths.resize(size_t(columns));
    rowRecords.resize(size_t(rows));
    cells.resize(size_t(rows) * size_t(columns));
  } catch (const std::bad_alloc&) {
    ShowErrorBox(nullptr, "Export error: " + std::to_string(result));
    return result;
  }

  TExportTable record;
  InitExportTable(record);
  TExportDefaults defaults;
  InitExportDefaults(defaults);
  defaults.flags = 4 | 8 | 16;
  defaults.textColor = 0;
  defaults.backColor = 0xFFFFFF;
  defaults.horzAlignment = 1;
  defaults.vertAlignment = 1;
  record.title = hold(view->GetTitle().Str());

  // The headers are those the view's printout puts above and below its grid.
  TExportHeader headers[2];
  // A view whose print command is disabled is exported without headers.
  if (view->CommandEnabled(cmPrint)) {
    const TPrintTitles titles = ReadPrintTitles();
    const uint32_t flags = ProgramPageSetup.Flags;
    std::vector<std::string> top, bottom;
    if (flags & psShowTopTitle) top = titles.TopLines;
    const ShortStr caption = view->GetCaption();
    if ((flags & psShowTitle) && !caption.Empty()) top.emplace_back(caption.View());
    if (flags & psShowBottomTitle) bottom = titles.BottomLines;
    const TExportHeader** places[] = {&record.topHeader, &record.bottomHeader};
    const std::vector<std::string>* lines[] = {&top, &bottom};
    for (int i = 0; i < 2; ++i) {
      if (lines[i]->empty()) continue;
      std::string joined;
      // The carriage returns put between the lines here become line feeds in hold.
      for (const std::string& line : *lines[i]) joined += (joined.empty() ? "" : "\r") + line;
      InitExportHeader(headers[i]);
      headers[i].text = hold(joined);
      headers[i].fontIndex = 0;
      headers[i].backColor = 0xFFFFFF;
      headers[i].height = lineHeight * double(lines[i]->size());
      *places[i] = &headers[i];
    }
  }

  bool vertical = view->StyleWord & tvsVertLines, horizontal = view->StyleWord & tvsHorzLines;
  TExportBorder borders[2];
  for (TExportBorder& border : borders) InitExportBorder(border);
  // Cells refer to borders by index: 1 is the ordinary grid line, 0 the one for totals and heavy
  // bottoms, -1 no border.
  borders[0] = {1, vertical ? 2 : 1, 0};
  borders[1] = {1, 1, 0};
  int vertBorder = vertical ? 1 : -1, horzBorder = horizontal ? 1 : -1, heavyBorder = 0;
  record.borderCount = 2;
  record.borders = borders;
  defaults.flags |= 1;
  // The default cell border is set when exactly one of the two line styles is on; both or neither
  // give -1.
  defaults.borderIndex = (vertical != horizontal) ? 1 : -1;

  LOGFONTA logFont{};
  GetObjectA(view->GetFont(true), sizeof logFont, &logFont);
  Font font;
  InitExportFont(font);
  // The length is bounded because a name filling the array might have no nul.
  std::string face(logFont.lfFaceName, strnlen(logFont.lfFaceName, 32));
  font.faceName = hold(face);
  // The height may be negative, which in a LOGFONT means character height, so its size alone
  // counts: -16 gives 12 points, and -13 gives 9.75, rounded to 10.
  font.height = std::round(std::abs(double(logFont.lfHeight)) * 72.0 / 96.0);
  font.bold = logFont.lfWeight >= 700;
  font.italic = logFont.lfItalic != 0;
  font.underline = logFont.lfUnderline != 0;
  font.strikeout = logFont.lfStrikeOut != 0;
  font.charset = logFont.lfCharSet;
  record.fontCount = 1;
  record.fonts = &font;
  defaults.flags |= 2;
  defaults.fontIndex = 0;

  for (int c = 0; c < columns; ++c) widths[size_t(c)] = ToInch96(TableViewColumnWidth(view, c));
  record.columnCount = columns;
  record.columnWidths = widths.data();
  record.fixedColumns = view->FixedColumnCount();

  int fixed = view->FixedColumnCount();
  for (int r = 0; r < rows; ++r) {
    Row& row = rowRecords[size_t(r)];
    InitExportRow(row);
    row.height = lineHeight;
    row.heightMode = 0;
    row.cellCount = columns;
    row.cells = cells.data() + size_t(r) * size_t(columns);
    // Record 0 takes the header row, record r the view's row r - 1.
    int viewRow = r == 0 ? kHeaderRow : r - 1;
    bool totalRow = (view->StyleWord & tvsTotalRow) && r == dataRows;
    // The row's items, once for the whole row.
    std::vector<TStringValueNode*> items(size_t(columns), nullptr);
    // The view may answer the whole row as one linked list. Without a list each cell is asked for
    // by itself below.
    TStringValueNode* list = view->RowItems(viewRow);
    {
      int c = 0;
      for (TListNode* n = list; n && c < columns; n = n->Next, ++c) items[size_t(c)] = static_cast<TStringValueNode*>(n);
    }
    std::vector<TStringValueNode*> single;
    for (int c = 0; c < columns; ++c) {
      Cell& cell = cells[size_t(r) * size_t(columns) + size_t(c)];
      InitExportCell(cell);
      TStringValueNode* item = items[size_t(c)];
      // Items fetched one by one are collected here, as they are not in the list freed after the
      // row.
      if (!list && (item = view->CellItem(c, viewRow))) single.push_back(item);
      // A cell without an item keeps the values InitExportCell gave it.
      if (!item) continue;
      int32_t value = item->Value;
      // The text is copied, so the item can be freed at the end of the row.
      cell.text = hold(std::string(HeapStrView(item->Text)));
      cell.fontIndex = 0;
      cell.textColor = ExportTextColour(value);
      cell.backColor = (r == 0 || c < fixed) ? GetSysColor(COLOR_BTNFACE) : 0xFFFFFF;
      // Centring wins over right alignment when both flags are set.
      cell.horzAlignment = (value & tcCentre) ? 2 : (value & tcRight) ? 3 : 1;
      cell.vertAlignment = 1;
      cell.leftBorder = cell.rightBorder = vertBorder;
      cell.topBorder = totalRow ? heavyBorder : horzBorder;
      cell.bottomBorder = (value & tcHeavyBottom) ? heavyBorder : horzBorder;
      if (r > 0) {
        uint8_t kind = view->ColumnKind(c);
        cell.typeHint = kind == 1 ? 3 : kind == 2 ? 5 : 1;
      }
    }
    ListFreeAll(list);
    for (TStringValueNode* item : single) delete item;
  }
  record.rowCount = rows;
  record.rows = rowRecords.data();
  record.fixedRows = 1;
  record.defaults = &defaults;

  result = SheetExportTable(app, view->HWnd, &record,
                            SheetExportOptions.empty() ? nullptr : SheetExportOptions.c_str());
  // Results 0 and 7 go back without a message box; the others are shown first.
  if (result != 0 && result != 7) ShowErrorBox(nullptr, "Export error: " + std::to_string(result));
  return result;
}
