// Drawing a table view: character metrics, the column and row layout with
// the user's widths, cells with their colours and alignment, the pointer
// column, the grid lines, double buffering, column resizing by the mouse and
// the header menu.
#include <windowsx.h>

#include <algorithm>

#include "core/res_text.h"
#include "reports/table_status_bar.h"
#include "reports/table_view.h"
#include "reports/view_cell_editor.h"
#include "ui/overlay_editors.h"

namespace {

// Turns the rows and header items of a view into a drawn grid, and points in that grid back into
// cells. LayOut writes the displayed widths, heights and data columns into the view; GridPainter
// draws from these arrays, and hit testing, the partial repaint and column resizing read them too,
// so they must stem from the latest layout. Paint decides between redrawing the old and new
// current row and redrawing the whole grid, the latter through an off-screen bitmap where one can
// be made. A dragged column border ends as an entry in UserWidths, which the next layout takes up.
constexpr COLORREF kBlue = RGB(0, 0, 128), kRed = RGB(255, 0, 0), kGreen = RGB(0, 128, 0);
constexpr COLORREF kLightGreen = RGB(0, 255, 0), kYellow = RGB(255, 255, 0);

// The header items of every column, from the row list or cell by cell.
std::vector<int32_t> HeaderValues(TTableView* view) {
  std::vector<int32_t> values;
  if (TStringValueNode* list = view->RowItems(kHeaderRow)) {
    for (TListNode* n = list; n; n = n->Next) values.push_back(static_cast<TStringValueNode*>(n)->Value);
    ListFreeAll(list);
  } else {
    for (int c = 0; c < view->Columns; ++c) {
      TStringValueNode* item = view->CellItem(c, kHeaderRow);
      values.push_back(item ? item->Value : 0);
      delete item;
    }
  }
  // A list shorter or longer than the view's columns is padded with 0 or cut, so callers may index
  // the result by each column below Columns.
  values.resize(size_t(std::max(0, view->Columns)), 0);
  return values;
}

// One row's cells: texts and values by column.
struct RowCells {
  std::vector<std::string> texts;
  std::vector<int32_t> values;
};

// Both vectors get one entry per column whatever the source delivers: nodes beyond the last column
// are ignored, and missing ones leave an empty text and the value 0. GridPainter::Row relies on
// this when it indexes the cells by data column.
RowCells ReadRow(TTableView* view, int row) {
  RowCells cells;
  cells.texts.resize(size_t(std::max(0, view->Columns)));
  cells.values.resize(cells.texts.size(), 0);
  // A row in the grid editor shows the editor's copy of its cells.
  int dataRow = row;
  TStringValueNode* edited = row >= 0 && view->CellEditor ? view->CellEditor->PaintItems(row, dataRow) : nullptr;
  if (TStringValueNode* list = edited ? edited : view->RowItems(dataRow)) {
    size_t i = 0;
    for (TListNode* n = list; n && i < cells.texts.size(); n = n->Next, ++i) {
      auto* node = static_cast<TStringValueNode*>(n);
      cells.texts[i] = std::string(HeapStrView(node->Text));
      cells.values[i] = node->Value;
    }
    // Frees the whole list, including nodes past the last column that the loop did not reach.
    ListFreeAll(list);
  } else {
    for (size_t c = 0; c < cells.texts.size(); ++c)
      if (TStringValueNode* item = view->CellItem(int(c), dataRow)) {
        cells.texts[c] = std::string(HeapStrView(item->Text));
        cells.values[c] = item->Value;
        delete item;
      }
  }
  return cells;
}

// The cell with the most CRs decides, and text that is merely wrapped adds no height. With a range
// of 1 to 3, a cell holding three CRs asks for four lines and gets three.
int LinesOf(const RowCells& cells, const TTableView* view, int minimum, int maximum) {
  int most = 0;
  for (size_t c = 0; c < cells.texts.size(); ++c) {
    // A column the user has narrowed to 0 is not visible, so its text must not make the row
    // taller.
    if (c < size_t(kMaxUserColumns) && view->UserWidths[c] == 0) continue;
    most = std::max(most, int(std::count(cells.texts[c].begin(), cells.texts[c].end(), '\r')));
  }
  return std::clamp(1 + most, minimum, maximum);
}

// What a paint needs beyond the arrays LayOut stores in the view. The rows are kept so that
// measuring their heights and drawing them takes one read.
struct Layout {
  int headerHeight = 0;
  int gridWidth = 0;  // right edge of the last laid-out column
  std::vector<RowCells> rows;  // data rows laid out, from the top row
};

int RowHeight(SIZE ch, int lines) { return ch.cy * lines + 3; }

// Works out the displayed columns and rows of a client size.
// Paper has no pointer or folder column: the printed columns get that room.
Layout LayOut(TTableView* view, SIZE size, bool readRows, bool printing = false) {
  // Has lasting effects on the view: Columns, the Shown arrays, LastColumn, LastRow and
  // RowsPerPage are all set here. Without readRows no row data is fetched, and each row gets the
  // minimum height.
  Layout layout;
  SIZE ch = TableViewCharSize(view);
  view->Columns = view->ColumnCount();
  int fixed = std::min(view->FixedColumnCount(), view->Columns);
  std::vector<int32_t> header = HeaderValues(view);
  auto natural = [&](int c) { return TableViewColumnWidthFor(view, header[size_t(c)]); };
  // A user width of 0 or more replaces the natural one, 0 meaning hidden; a negative entry means
  // that none is set.
  auto userOr = [&](int c, int fallback) {
    return c < kMaxUserColumns && view->UserWidths[c] >= 0 ? view->UserWidths[c] : fallback;
  };
  // The free width for a stretch column.
  int others = printing ? 0 : view->PointerWidth + 1 + (view->FolderWidth ? view->FolderWidth + 1 : 0);
  bool firstStretch = true;
  for (int c = 0; c < view->Columns; ++c) {
    bool stretch = (header[size_t(c)] & tcStretch) && (c >= kMaxUserColumns || view->UserWidths[c] < 0);
    if (!stretch) others += userOr(c, natural(c)) + 1;
    else others += 1;
  }
  // Each column also takes one pixel for its grid line. With a pointer column of 12, no folder
  // column, a column of 80 and a stretch column, others is 13 + 81 + 1 = 95, so a client width of
  // 400 leaves 305 and the grid ends exactly at 400.
  int freeWidth = std::max(0, int(size.cx) - others);

  // n counts displayed columns and x is the left edge of the next one, so x - 1 is the right edge
  // of the column added last.
  int n = 0, x = 0;
  auto add = [&](int width, int dataColumn) {
    view->ShownWidths[size_t(n)] = width;
    view->ShownDataColumn[size_t(n)] = dataColumn;
    ++n;
    x += width + 1;
  };
  if (!printing) {
    add(view->PointerWidth, -1);
    if (view->FolderWidth) add(view->FolderWidth, -1);
  }
  int lastFull = -1;
  auto columnWidth = [&](int c) {
    if (c < kMaxUserColumns && view->UserWidths[c] >= 0) return view->UserWidths[c];
    if (header[size_t(c)] & tcStretch) {
      // The first stretch column laid out takes all the free width and later ones get 0. The free
      // width was worked out over all columns, including those scrolled out on the left.
      int w = firstStretch ? freeWidth : 0;
      firstStretch = false;
      return w;
    }
    return natural(c);
  };
  // Fixed columns are laid out first and stay in place; FirstColumn counts from the first column
  // after them.
  for (int c = 0; c < fixed && n < kMaxShownColumns; ++c) {
    add(columnWidth(c), c);
    if (x - 1 <= size.cx) lastFull = c;
  }
  // The right bound of PrintLimit is inclusive, hence the + 1.
  const int columnEnd = view->PrintLimited ? std::min(view->Columns, view->PrintLimit.Right + 1) : view->Columns;
  for (int c = fixed + view->FirstColumn; c < columnEnd && n < kMaxShownColumns; ++c) {
    add(columnWidth(c), c);
    if (x - 1 <= size.cx) lastFull = c;
    // Tested after adding, so a column cut off by the right edge is still laid out and drawn in
    // part.
    if (x > size.cx) break;
  }
  view->ShownColumns = n;
  // lastFull is the last column that fits completely. When the first scrolling column is itself
  // wider than the window, it is named all the same, so LastColumn does not fall behind
  // FirstColumn.
  view->LastColumn = std::max(lastFull, std::min(view->Columns - 1, fixed + view->FirstColumn));
  layout.gridWidth = x;

  layout.headerHeight = ch.cy * view->HeaderLineCount() + 5;
  view->ShownHeights[0] = layout.headerHeight;
  int y = layout.headerHeight + 1;
  // Entry 0 of ShownHeights is the header, so ShownRows is one more than the number of rows below
  // it.
  int rows = 1;
  uint16_t range = view->RowLineRange();
  // The low byte holds the minimum and the high byte the maximum number of lines: 0x0301 gives 1
  // to 3, and 0 gives 1 to 1.
  int minimum = std::max(1, range & 0xFF), maximum = std::max(minimum, range >> 8);
  int displayRows = TableViewDisplayRows(view);
  if (view->PrintLimited) displayRows = std::min(displayRows, view->PrintLimit.Bottom + 1);
  view->LastRow = view->TopRow;
  for (int r = view->TopRow; r < displayRows && rows < kMaxShownRows; ++r) {
    int lines = minimum;
    // Displayed rows can go on past the data, as with the append row. These have nothing to read
    // and keep the minimum height.
    bool dataRow = r < view->Rows;
    if (readRows && dataRow) {
      layout.rows.push_back(ReadRow(view, r));
      if (minimum != maximum && !view->LoadFailed) lines = LinesOf(layout.rows.back(), view, minimum, maximum);
    }
    int h = RowHeight(ch, lines);
    // Room for the second of the two lines above the total row: GridPainter::Row draws it one
    // pixel below the grid line of the row before, which is the top pixel of this row.
    if ((view->StyleWord & tvsTotalRow) && r == view->Rows - 1) h += 1;
    view->ShownHeights[size_t(rows++)] = h;
    y += h + 1;
    if (y - 1 <= size.cy) view->LastRow = r;
    if (y > size.cy) break;
  }
  view->ShownRows = rows;
  // Counts with the tallest possible row, so a page never holds more rows than are sure to fit. A
  // client height of 400 with a header of 21 and rows of 19 gives (400 - 22 + 1) / 20 = 18; the +
  // 1 is there because the last row's grid line need not fit.
  view->RowsPerPage = std::max(1, int((size.cy - (layout.headerHeight + 1) + 1) / (RowHeight(ch, maximum) + 1)));
  return layout;
}

// Line segments of one colour, drawn with one call at the end of a paint:
// a grid of a few hundred cells would otherwise cost two calls a line.
struct LineBatch {
  std::vector<POINT> points;
  std::vector<DWORD> counts;
  void Add(std::initializer_list<POINT> line) {
    points.insert(points.end(), line);
    counts.push_back(DWORD(line.size()));
  }
  // Empties the batch after drawing. The pen has to be out of the DC before it can be deleted.
  void Flush(HDC dc, COLORREF colour) {
    if (counts.empty()) return;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    PolyPolyline(dc, points.data(), counts.data(), DWORD(counts.size()));
    SelectObject(dc, old);
    DeleteObject(pen);
    points.clear();
    counts.clear();
  }
};

// Centres the bitmap without scaling or clipping it to the cell. The bitmap stays the caller's; no
// bitmap draws nothing.
void DrawBitmapIn(HDC dc, HBITMAP bitmap, const RECT& r) {
  if (!bitmap) return;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  int x = r.left + (r.right - r.left - info.bmWidth) / 2, y = r.top + (r.bottom - r.top - info.bmHeight) / 2;
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

// A cell that names a bitmap resource of the program: drawn at the cell's
// upper left, its white pixels in the cell's background. A name that loads
// nothing leaves the cell empty.
void DrawNamedBitmap(HDC dc, const std::string& name, const RECT& cell) {
  std::string resource = name.substr(0, 63);
  HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), resource.c_str());
  if (!bitmap) return;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  int w = std::min<int>(info.bmWidth, cell.right - cell.left), h = std::min<int>(info.bmHeight, cell.bottom - cell.top);
  // The image starts one pixel inside the cell and is drawn one pixel smaller, so a cut one still
  // ends within the cell: a bitmap 16 wide in a cell 10 wide gives w = 10 and covers 9 pixels from
  // left + 1. Source and target sizes are equal, so nothing is stretched.
  if (w > 0 && h > 0)
    TransparentBlt(dc, cell.left + 1, cell.top + 1, std::max(0, w - 1), std::max(0, h - 1), source, 0, 0,
                   std::max(0, w - 1), std::max(0, h - 1), RGB(255, 255, 255));
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
}

// The first matching flag wins, in the order green, red, grey, blue. Green and blue change to
// brighter shades on a selected background, while red and grey stay as they are.
COLORREF TextColourFor(int32_t value, COLORREF base, bool selected, bool fixedSelected) {
  if (value & tcGreen) return selected ? kLightGreen : kGreen;
  if (value & tcRed) return kRed;
  if (value & tcGrey) return GetSysColor(COLOR_GRAYTEXT);
  if (value & tcBlue) return fixedSelected ? kYellow : kBlue;
  return base;
}

// Draws the grid, or some of its rows, of the layout of the last paint.
// Colours and the text alignment are set only when they change, the cell's
// background is filled by the call that draws its first text line, and the
// lines are gathered and drawn at the end.
class GridPainter {
 public:
  // Font and alignment of the DC are remembered for the destructor. The current text and
  // background colours are read into textColour_ and backColour_, the cache SetInk and SetBack
  // compare with; code that changes the DC's colours directly while cells are being drawn would
  // make them skip a call they need.
  GridPainter(TTableView* view, HDC dc, SIZE size, int flags)
      : view_(view), dc_(dc), size_(size), printing_(flags & pfPrinting), focused_(flags & pfFocused),
        enabled_(flags & pfEnabled) {
    oldFont_ = SelectObject(dc, view->GetFont(printing_));
    SetBkMode(dc, OPAQUE);
    oldAlign_ = SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    align_ = TA_LEFT | TA_TOP;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    maxCharWidth_ = std::max<int>(1, metrics.tmMaxCharWidth);
    lineHeight_ = TableViewCharSize(view).cy;
    fixed_ = std::min(view->FixedColumnCount(), view->Columns);
    // Sampled once per painter, as are the colours and flags, so a change of selection shows with
    // the next painter.
    hasBlock_ = TableViewSelection(view, block_);
    lineColour_ = printing_ ? RGB(0, 0, 0) : enabled_ ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    textColour_ = GetTextColor(dc);
    backColour_ = GetBkColor(dc);
  }
  // The pointer column's mark of the current row: PLUSMARK on the append
  // row and on a row being added, LINEPTRMOD on a row holding changes.
  HBITMAP PointerMark(bool appendRow) const {
    const TViewCellEditor* editor = view_->CellEditor;
    if (editor && editor->Row == view_->CurRow) {
      if (editor->Appending) return view_->PlusBitmap;
      if (editor->ChangesPending || editor->Modified) return view_->ModifiedBitmap;
    }
    return appendRow && focused_ ? view_->PlusBitmap : view_->PointerBitmap;
  }
  // The painting is complete only after destruction. Lines go on last because the background fill
  // of a neighbouring cell or row would otherwise cover them.
  ~GridPainter() {
    lines_.Flush(dc_, lineColour_);
    hidden_.Flush(dc_, GetSysColor(COLOR_WINDOW));
    light_.Flush(dc_, GetSysColor(COLOR_BTNHIGHLIGHT));
    dark_.Flush(dc_, GetSysColor(COLOR_BTNSHADOW));
    // The focus rectangle is drawn by inverting pixels, so it must follow the lines. An empty
    // rectangle means that no current cell was met.
    if (focus_.right > focus_.left) {
      SetTextColor(dc_, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc_, GetSysColor(COLOR_WINDOW));
      DrawFocusRect(dc_, &focus_);
    }
    if (underlineFont_) {
      // A font still selected into a DC must not be deleted, so the old one goes back first.
      SelectObject(dc_, oldFont_);
      DeleteObject(underlineFont_);
    }
    SetTextAlign(dc_, oldAlign_);
    SelectObject(dc_, oldFont_);
  }

  bool HasBlock() const { return hasBlock_; }

  // One displayed row: shownRow 0 is the header; cells may be nil (append row).
  int Row(int shownRow, int top, int height, const RowCells* cells, int row) {
    int x = 0;
    bool appendRow = (view_->StyleWord & tvsAppendRow) && row == view_->Rows && shownRow > 0;
    bool totalRow = (view_->StyleWord & tvsTotalRow) && row == view_->Rows - 1 && shownRow > 0;
    for (int sc = 0; sc < view_->ShownColumns; ++sc) {
      int w = view_->ShownWidths[size_t(sc)];
      int c = view_->ShownDataColumn[size_t(sc)];
      bool pointerCell = c < 0;
      if (printing_ && pointerCell) continue;
      RECT cell{x, top, x + w, top + height};
      bool fixedCell = pointerCell || shownRow == 0 || c < fixed_;
      bool selected = false;
      if (shownRow > 0 && !pointerCell) {
        // With a block the block alone decides, its bounds included; the current cell is then not
        // marked separately.
        if (hasBlock_)
          selected = c >= block_.Left && c <= block_.Right && row >= block_.Top && row <= block_.Bottom;
        else
          selected = row == view_->CurRow && ((view_->StyleWord & tvsRowCursor) || c == view_->CurColumn);
      }
      COLORREF back, ink;
      if (appendRow && !pointerCell) {
        back = ink = GetSysColor(COLOR_BTNFACE);
      } else if (fixedCell) {
        back = selected ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE);
        ink = selected ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_BTNTEXT);
      } else if (selected && (focused_ || hasBlock_)) {
        back = GetSysColor(COLOR_HIGHLIGHT);
        ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
      } else {
        // The current cell of a view without focus and without a block ends here too: it keeps
        // plain window colours and is recognised by its focus rectangle alone.
        back = GetSysColor(COLOR_WINDOW);
        ink = enabled_ ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
      }
      bool underline = false;
      if (printing_) {
        back = RGB(255, 255, 255);
        ink = RGB(0, 0, 0);
        int32_t value = cells && !pointerCell ? cells->values[size_t(c)] : 0;
        // On paper colours become marks: 1 is a grey background, 2 an underline. Blue is asked
        // first and green only if blue gave no mark, so a cell with both flags and options of 0
        // for blue and 2 for green is underlined. Header and total row get no mark.
        uint8_t mark = 0;
        if (shownRow > 0 && !totalRow) {
          if (value & tcBlue) mark = TableViewOptions.BluePrintMark;
          if ((value & tcGreen) && !mark) mark = TableViewOptions.GreenPrintMark;
        }
        if (mark == 1) back = RGB(224, 224, 224);
        underline = mark == 2;
      }
      if (pointerCell) {
        // Displayed column 0 is the pointer column. Column 1 gets here only in a view with a
        // folder column, where the header cell shows the return bitmap below the top level.
        Fill(cell, back);
        if (shownRow > 0 && sc == 0 && row == view_->CurRow && enabled_)
          DrawBitmapIn(dc_, PointerMark(appendRow), cell);
        else if (sc == 1 && shownRow > 0 && !appendRow && view_->IsFolderRow(row))
          DrawBitmapIn(dc_, view_->FolderBitmap, cell);
        else if (sc == 1 && shownRow == 0 && view_->Level > 0)
          DrawBitmapIn(dc_, view_->ReturnBitmap, cell);
      } else if (!cells || appendRow) {
        // Rows without data and the append row get their background only.
        Fill(cell, back);
      } else {
        int32_t value = cells->values[size_t(c)];
        if (value & tcBitmap) {
          Fill(cell, back);
          DrawNamedBitmap(dc_, cells->texts[size_t(c)], cell);
        } else {
          SetInk(printing_ ? RGB(0, 0, 0) : TextColourFor(value, ink, selected, fixedCell && selected));
          if (underline) UseUnderline(true);
          Text(cells->texts[size_t(c)], value, cell, back, fixedCell);
          if (underline) UseUnderline(false);
        }
      }
      // Fixed cells look raised; the header of the find column and selected fixed cells look
      // pressed. Cells of two pixels or less, such as hidden columns, have no room for the border.
      if (fixedCell && !printing_ && w > 2)
        Frame(cell, (shownRow == 0 && c == view_->FindColumn) || (selected && fixedCell && shownRow > 0));
      // The right grid line.
      bool visible = fixedCell || c == view_->Columns - 1 || (view_->StyleWord & tvsVertLines);
      // The cell's fill stops short of the line's pixel. An unwanted line is therefore painted in
      // the window colour, or old contents would show there, in the row bitmap of PaintMovedRows
      // as well. Paper starts out blank and needs no such line.
      if (visible) lines_.Add({{cell.right, top}, {cell.right, top + height + 1}});
      else if (!printing_) hidden_.Add({{cell.right, top}, {cell.right, top + height + 1}});
      x += w + 1;
    }
    // The line under the row: heavy under the header when printing and
    // under the row before a total row.
    bool lineVisible = shownRow == 0 || (view_->StyleWord & tvsHorzLines);
    // With ten rows, row 9 is the total and row 8 gets the double line.
    bool beforeTotal = (view_->StyleWord & tvsTotalRow) && shownRow > 0 && row == view_->Rows - 2;
    if (lineVisible || beforeTotal) {
      lines_.Add({{0, top + height}, {x, top + height}});
      if ((printing_ && shownRow == 0) || beforeTotal) lines_.Add({{0, top + height + 1}, {x, top + height + 1}});
    } else if (!printing_) {
      hidden_.Add({{0, top + height}, {x, top + height}});
    }
    if (printing_ && shownRow == 0) {
      // This line lies above the given top, which is why TableViewPaintGrid starts a printout at 1
      // rather than 0.
      lines_.Add({{0, top - 1}, {x, top - 1}});
    }
    // The current cell keeps its mark in a view without the focus too (the
    // other pane of a split window).
    if (enabled_ && !hasBlock_ && shownRow > 0 && row == view_->CurRow && !printing_) FocusOn(top, height);
    return x;
  }

  // The left line of a printout, over the given height.
  void PrintLeftLine(int height) {
    if (printing_) lines_.Add({{0, 0}, {0, height}});
  }

 private:
  void SetInk(COLORREF colour) {
    if (colour != textColour_) SetTextColor(dc_, textColour_ = colour);
  }
  void SetBack(COLORREF colour) {
    if (colour != backColour_) SetBkColor(dc_, backColour_ = colour);
  }
  void SetAlign(UINT align) {
    if (align != align_) SetTextAlign(dc_, (align_ = align) | TA_NOUPDATECP);
  }
  // An empty text with ETO_OPAQUE fills the rectangle in the current background colour, so no
  // brush is needed.
  void Fill(const RECT& r, COLORREF colour) {
    SetBack(colour);
    ExtTextOutA(dc_, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  }
  void UseUnderline(bool on) {
    if (on) {
      // Created on first use and kept for the painter's life; the destructor deletes it. If it
      // cannot be created, the text is printed without underline.
      if (!underlineFont_) {
        LOGFONTA record{};
        GetObjectA(view_->GetFont(printing_), sizeof record, &record);
        record.lfUnderline = TRUE;
        underlineFont_ = CreateFontIndirectA(&record);
      }
      if (underlineFont_) SelectObject(dc_, underlineFont_);
    } else {
      SelectObject(dc_, view_->GetFont(printing_));
    }
  }
  void Frame(const RECT& r, bool pressed) {
    LineBatch& upperLeft = pressed ? dark_ : light_;
    LineBatch& lowerRight = pressed ? light_ : dark_;
    upperLeft.Add({{r.left, r.bottom - 1}, {r.left, r.top}, {r.right - 1, r.top}});
    // The end point lies one pixel further out because GDI does not draw the last point of a
    // polyline. The same holds for the grid lines, which are given one pixel beyond their end.
    lowerRight.Add({{r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left - 1, r.bottom - 1}});
  }
  // Stores the rectangle for the destructor to draw. It spans from the first to the last data
  // column under a row cursor and one cell otherwise. A right edge of 0 means nothing found yet,
  // and it stays empty when the current column is scrolled out.
  void FocusOn(int top, int height) {
    RECT focus{0, top, 0, top + height};
    int x = 0;
    for (int sc = 0; sc < view_->ShownColumns; ++sc) {
      int c = view_->ShownDataColumn[size_t(sc)];
      if (c >= 0 && ((view_->StyleWord & tvsRowCursor) || c == view_->CurColumn)) {
        if (focus.right == 0) focus.left = x;
        focus.right = x + view_->ShownWidths[size_t(sc)];
      }
      x += view_->ShownWidths[size_t(sc)] + 1;
    }
    focus_ = focus;
  }

  // Cell text: lines split at CR and LF, wrapped unless no-wrap is asked,
  // clipped to the cell; the first call fills the cell's background.
  void Text(const std::string& raw, int32_t value, const RECT& cell, COLORREF back, bool fixedCell) {
    // Comes before all output, since both ways of filling the cell take the DC's background
    // colour.
    SetBack(back);
    std::string_view text = raw;
    UINT align = TA_LEFT | TA_TOP;
    // A leading form feed asks for right alignment, overrides the flags and is not drawn itself.
    if (!text.empty() && text[0] == '\f') {
      text.remove_prefix(1);
      align = TA_RIGHT | TA_TOP;
    } else if (value & tcCentre) {
      align = TA_CENTER | TA_TOP;
    } else if (value & tcRight) {
      align = TA_RIGHT | TA_TOP;
    }
    int inset = fixedCell ? 2 : 3;
    // Bounds the position and wrapping of the text; clipping and filling use the whole cell.
    RECT area{cell.left + inset, cell.top + (fixedCell ? 0 : 1), cell.right - inset, cell.bottom};
    bool filled = false;
    auto fill = [&] {
      if (!filled) ExtTextOutA(dc_, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
      filled = true;
    };
    if (area.right <= area.left || text.empty()) {
      fill();
      return;
    }
    SetAlign(align);
    // GDI aligns the text relative to this point: its middle, right edge or left edge.
    int x = align == (TA_CENTER | TA_TOP) ? (area.left + area.right) / 2
            : align == (TA_RIGHT | TA_TOP) ? area.right
                                           : area.left;
    int width = area.right - area.left;
    int top = area.top;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      for (;;) {
        int fit = int(line.size());
        // Measured only when the line might not fit.
        if (!(value & tcNoWrap) && !line.empty() && int(line.size()) * maxCharWidth_ > width) {
          SIZE extent{};
          GetTextExtentExPointA(dc_, line.data(), int(line.size()), width, &fit, nullptr, &extent);
          // In a cell narrower than one character fit would be 0 and the loop would never advance.
          fit = std::max(1, fit);
        }
        // True when no further line fits below this one; the rest of a wrapped line is then
        // dropped. With lines of 16 and a bottom of 35, a line at 1 is not the last (33), but the
        // one at 17 is (49).
        bool lastLine = top + 2 * lineHeight_ > area.bottom;
        // The background is filled by the first call only, since a second fill would wipe out the
        // lines already drawn.
        UINT options = ETO_CLIPPED | (filled ? 0 : ETO_OPAQUE);
        ExtTextOutA(dc_, x, top, options, &cell, line.data(), UINT(fit), nullptr);
        filled = true;
        top += lineHeight_;
        if (size_t(fit) >= line.size() || (value & tcNoWrap) || lastLine) break;
        line.remove_prefix(size_t(fit));
      }
      if (end == std::string_view::npos || top + lineHeight_ > area.bottom + 1) break;
      start = end + 1;
      // CR LF counts as one break, so it leaves no empty line between.
      if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    fill();
  }

  TTableView* view_;
  HDC dc_;
  SIZE size_;
  bool printing_, focused_, enabled_;
  HGDIOBJ oldFont_;
  UINT oldAlign_, align_;
  HFONT underlineFont_ = nullptr;
  int maxCharWidth_ = 1, lineHeight_ = 1, fixed_ = 0;
  bool hasBlock_ = false;
  // Holds a selection only while hasBlock_ is true.
  TCellRange block_{};
  COLORREF lineColour_, textColour_, backColour_;
  // In this order: visible grid lines, suppressed ones in the window colour, and the light and
  // dark edges of the fixed cells. Each has its own colour and is flushed by the destructor.
  LineBatch lines_, hidden_, light_, dark_;
  RECT focus_{0, 0, 0, 0};
};

}  // namespace

// ---- measures ----
SIZE TableViewCharSize(TTableView* view) {
  HFONT font = view->GetFont(false);
  // Measured once per font: every layout and width asks for it.
  if (font == view->MeasuredFont && view->MeasuredCharSize.cy > 0) return view->MeasuredCharSize;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32A(dc, "01234567", 8, &extent);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The font handle is the key of this cache, and a height of 0 means not measured. A different
  // font under the same handle would keep the old measures unless MeasuredCharSize is cleared.
  view->MeasuredFont = font;
  // Takes the larger of digit width and average character width: eight digits of 56 pixels give 7,
  // which wins over an average of 6.
  view->MeasuredCharSize =
      SIZE{std::max<LONG>(extent.cx / 8, metrics.tmAveCharWidth), std::max<LONG>(extent.cy, metrics.tmHeight)};
  return view->MeasuredCharSize;
}

int TableViewColumnWidthFor(TTableView* view, int32_t widthValue) {
  // The masked bits are a count of characters, or of pixels with tcPixels. The 6 added are the
  // insets of 3 on each side that GridPainter::Text keeps in ordinary cells: 10 characters of 7
  // pixels make 76.
  int width = widthValue & tcWidthMask;
  if (widthValue & tcPixels) return width + 6;
  return width * TableViewCharSize(view).cx + 6;
}

int TableViewColumnWidth(TTableView* view, int column) {
  // Gives the natural width from the header item and disregards the user's width. A column outside
  // the header has width 0.
  std::vector<int32_t> header = HeaderValues(view);
  if (column < 0 || column >= int(header.size())) return 0;
  return TableViewColumnWidthFor(view, header[size_t(column)]);
}

int TableViewTextWidth(TTableView* view, const ShortStr& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, view->GetFont(false));
  // The widest line counts. CR LF yields an empty line between the two characters, which measures
  // 0 and so does no harm.
  int widest = 0;
  std::string_view all = text.View();
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find_first_of("\r\n", start);
    std::string_view line = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    SIZE s{};
    GetTextExtentPoint32A(dc, line.data(), int(line.size()), &s);
    widest = std::max<int>(widest, s.cx);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return widest;
}

// The size at natural widths with the minimum lines per row; user widths are left out. It agrees
// with LayOut: with characters 16 high, one header line and ten rows, 19 + 10 * 20 + 3 = 222, the
// same as a header of 21 plus its line and ten rows of 19 plus theirs.
SIZE TableViewExtent(TTableView* view, int rows) {
  SIZE ch = TableViewCharSize(view);
  int width = GetSystemMetrics(SM_CXVSCROLL) + view->PointerWidth + 1;
  if (view->FolderWidth) width += view->FolderWidth + 1;
  for (int32_t value : HeaderValues(view)) width += TableViewColumnWidthFor(view, value) + 1;
  int minimum = std::max(1, view->RowLineRange() & 0xFF);
  int height = (ch.cy * view->HeaderLineCount() + 3) + rows * (ch.cy * minimum + 4) + 3;
  return SIZE{width, height};
}

int TableViewRowLines(TTableView* view, int row) {
  uint16_t range = view->RowLineRange();
  int minimum = std::max(1, range & 0xFF), maximum = std::max(minimum, range >> 8);
  // With a fixed number of lines, or after a failed load, the row need not be read.
  if (minimum == maximum || view->LoadFailed) return minimum;
  return LinesOf(ReadRow(view, row), view, minimum, maximum);
}

// ---- painting ----
namespace {

// Paints the previously painted current row and the new one only: the
// current cell moved and nothing else changed since the last full paint.
// Each row is drawn into a bitmap first and copied in one step: drawing
// straight into the window costs more per call.
void PaintMovedRows(TTableView* view, HDC dc, SIZE size, int flags) {
  // Works with the widths and heights of the last layout and does not call LayOut, so these must
  // still be valid; Paint checks for that.
  int width = 0;
  for (int i = 0; i < view->ShownColumns; ++i) width += view->ShownWidths[size_t(i)] + 1;
  width = std::min<int>(std::max(width, 1), size.cx);
  for (int row : {view->PaintedRow, view->CurRow}) {
    // Displayed row 0 is the header, so TopRow is 1. Rows outside the displayed range are skipped.
    int shownRow = row - view->TopRow + 1;
    if (shownRow < 1 || shownRow >= view->ShownRows) continue;
    int top = 0;
    for (int i = 0; i < shownRow; ++i) top += view->ShownHeights[size_t(i)] + 1;
    int height = view->ShownHeights[size_t(shownRow)];
    RowCells cells;
    bool dataRow = row < view->Rows;
    if (dataRow) cells = ReadRow(view, row);
    HDC memory = view->DoubleBuffer ? CreateCompatibleDC(dc) : nullptr;
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, width, height + 2) : nullptr;
    if (memory && bitmap) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      // Shifts the origin so that the row draws at its window coordinates into a bitmap only one
      // row high: with top at 62, y = 62 falls on the bitmap's first line.
      SetViewportOrgEx(memory, 0, -top, nullptr);
      {
        // The inner scope ends the painter before the copy, since its destructor draws the lines
        // and the focus rectangle.
        GridPainter painter(view, memory, size, flags);
        painter.Row(shownRow, top, height, dataRow ? &cells : nullptr, row);
      }
      SetViewportOrgEx(memory, 0, 0, nullptr);
      // Copies the row with the grid line under it. The bitmap's last pixel line is left behind,
      // as it belongs to the next row.
      BitBlt(dc, 0, top, width, height + 1, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
    } else {
      GridPainter painter(view, dc, size, flags);
      painter.Row(shownRow, top, height, dataRow ? &cells : nullptr, row);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    // If only the column changed, both entries are the same row and one pass will do.
    if (view->PaintedRow == view->CurRow) break;
  }
}
// The off-screen bitmap for a full paint of the given size, made again only
// when the size grows; false when it cannot be made.
bool EnsureBuffer(TTableView* view, HDC dc, SIZE size) {
  size.cx = std::max<LONG>(1, size.cx);
  size.cy = std::max<LONG>(1, size.cy);
  // A larger buffer is kept and used in part: one of 800 by 600 serves 500 by 400, while 900 by
  // 400 needs a new one.
  if (view->BufferDc && view->BufferSize.cx >= size.cx && view->BufferSize.cy >= size.cy) return true;
  if (view->BufferDc) {
    // The buffer bitmap must be taken out of its DC before it can be deleted, which is what
    // BufferOldBitmap is kept for.
    SelectObject(view->BufferDc, view->BufferOldBitmap);
    DeleteDC(view->BufferDc);
    view->BufferDc = nullptr;
  }
  if (view->BufferBitmap) DeleteObject(view->BufferBitmap);
  view->BufferBitmap = nullptr;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, size.cx, size.cy) : nullptr;
  if (!memory || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    // The view holds no buffer at this point, and Paint draws straight into the window.
    return false;
  }
  view->BufferDc = memory;
  view->BufferBitmap = bitmap;
  view->BufferOldBitmap = static_cast<HBITMAP>(SelectObject(memory, bitmap));
  view->BufferSize = size;
  return true;
}

}  // namespace

void TTableView::Paint(HDC dc, PAINTSTRUCT& paintInfo) {
  if (Reloading) return;
  int flags = 0;
  if (paintInfo.fErase || FullRepaint) flags |= pfErase;
  HWND control = CellEditor && CellEditor->Editor ? CellEditor->Editor->HWnd : nullptr;
  if (control) {
    // While a cell is edited the view looks focused only when its editor asks
    // so and the editor's control holds the focus.
    HWND focus = GetFocus();
    if ((CellEditor->Options & cePaintFocused) && focus && (focus == control || IsChild(control, focus)))
      flags |= pfFocused;
  } else if (HasFocus() || (FindDialog && IsWindow(FindDialog))) {
    flags |= pfFocused;
  }
  if (IsWindowEnabled(HWnd) && !(StyleWord & tvsDisabledLook)) flags |= pfEnabled;
  RECT client{};
  GetClientRect(HWnd, &client);
  SIZE size{client.right, client.bottom};
  bool block = TableViewHasBlock(this);
  // The two-row repaint is allowed only if the last paint had the same scroll position and neither
  // paint involves a block, an unfinished resize or a failed load. Changed data or widths are not
  // noticed here; such changes must set FullRepaint or invalidate with erase.
  bool onlyMoved = !(flags & pfErase) && !block && !PaintedBlock && !LoadFailed && !FirstPaintPending &&
                   ResizeColumn < 0 && ShownColumns > 0 && ShownRows > 0 && PaintedRow >= 0 &&
                   PaintedTopRow == TopRow && PaintedFirstColumn == FirstColumn;
  if (onlyMoved) {
    PaintMovedRows(this, dc, size, flags);
  } else if (DoubleBuffer && EnsureBuffer(this, dc, size)) {
    FillRect(BufferDc, &client, GetSysColorBrush(COLOR_WINDOW));
    TableViewPaintGrid(this, BufferDc, size, flags);
    BitBlt(dc, 0, 0, size.cx, size.cy, BufferDc, 0, 0, SRCCOPY);
  } else {
    // Once the buffer could not be made, later paints draw directly as well, including those of
    // single rows.
    DoubleBuffer = false;
    TableViewPaintGrid(this, dc, size, flags);
  }
  if (onlyMoved) ++PartialPaints;
  else ++FullPaints;
  // These values are what the next paint compares with. They are stored before the first-paint
  // steps below, which may move the cursor or scroll again.
  PaintedBlock = block;
  PaintedFirstColumn = FirstColumn;
  PaintedTopRow = TopRow;
  PaintedColumn = CurColumn;
  PaintedRow = CurRow;
  FullRepaint = false;
  // Happens after drawing because only then has a layout given the view its page size and last
  // visible row and column.
  if (FirstPaintPending) {
    FirstPaintPending = false;
    if (StyleWord & tvsGoLastRow) {
      // Cleared so that the jump to the last row happens once.
      StyleWord &= uint16_t(~tvsGoLastRow);
      TableViewSetCurrent(this, CurColumn, std::max(0, RowCount() - 1), true);
      // Has to follow the reset above, or the repaint requested here would be lost.
      FullRepaint = true;
      TableViewInvalidate(this, false);
      TableViewCurrentMoved(this);
    } else {
      int top = TopRow, first = FirstColumn;
      TableViewScrollIntoView(this);
      if (top != TopRow || first != FirstColumn) TableViewInvalidate(this, false);
    }
  }
  UpdateScrollBars(ScrollBarsPending);
  ScrollBarsPending = false;
  TableViewRepaintStatus(this);
}

void TableViewPaintGrid(TTableView* view, HDC dc, SIZE size, int flags) {
  bool printing = flags & pfPrinting;
  RECT all{0, 0, size.cx, size.cy};
  // No layout is made in this case, so the displayed arrays keep their earlier contents.
  if (view->LoadFailed) {
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  // Must precede the painter, which takes the column count and the arrays from the view.
  Layout layout = LayOut(view, size, true, printing);
  int y = 0;
  {
    GridPainter painter(view, dc, size, flags);
    // A printout's lines above the header and left of the first column.
    int top = printing ? 1 : 0;
    RowCells header = ReadRow(view, kHeaderRow);
    painter.Row(0, top, layout.headerHeight, &header, kHeaderRow);
    y = top + layout.headerHeight + 1;
    for (int sr = 1; sr < view->ShownRows; ++sr) {
      int row = view->TopRow + sr - 1;
      // The append row has no entry in layout.rows and is passed as null, which Row fills with
      // background.
      const RowCells* cells = size_t(sr - 1) < layout.rows.size() ? &layout.rows[size_t(sr - 1)] : nullptr;
      painter.Row(sr, y, view->ShownHeights[size_t(sr)], cells, row);
      y += view->ShownHeights[size_t(sr)] + 1;
    }
    painter.PrintLeftLine(y);
  }
  if (!printing) {
    // Covers what the grid leaves free to the right of its columns and, below, from the line after
    // the last row.
    RECT right{layout.gridWidth, 0, size.cx, size.cy};
    if (right.right > right.left) FillRect(dc, &right, GetSysColorBrush(COLOR_BTNFACE));
    RECT below{0, y, std::min<LONG>(layout.gridWidth, size.cx), size.cy};
    if (below.bottom > below.top) FillRect(dc, &below, GetSysColorBrush(COLOR_BTNFACE));
  }
  if (view->ResizeColumn >= 0 && view->ResizeLineX >= 0) {
    // Inverting shows the line on any background, but needs the finished picture beneath it, so it
    // comes last. Paint does a full repaint while a resize is under way, which removes the line
    // from its former place.
    RECT line{view->ResizeLineX, 0, view->ResizeLineX + 2, size.cy};
    InvertRect(dc, &line);
  }
}
// ---- hit testing ----
static void EnsureLayout(TTableView* view) {
  // Lets the functions below answer before the first paint. This layout reads no rows, so row
  // heights are the minimum until a paint has measured them.
  if (view->ShownColumns > 0 || !view->HWnd) return;
  RECT client{};
  GetClientRect(view->HWnd, &client);
  LayOut(view, SIZE{client.right, client.bottom}, false);
}

bool TableViewCellRect(TTableView* view, int shownColumn, int shownRow, RECT& rect) {
  EnsureLayout(view);
  if (shownColumn < 0 || shownColumn >= view->ShownColumns || shownRow < 0 || shownRow >= view->ShownRows)
    return false;
  // Each column and row takes one pixel more for its grid line: with widths 12 and 80, column 1
  // reaches from 13 to 93.
  int x = 0, y = 0;
  for (int i = 0; i < shownColumn; ++i) x += view->ShownWidths[size_t(i)] + 1;
  for (int i = 0; i < shownRow; ++i) y += view->ShownHeights[size_t(i)] + 1;
  rect = RECT{x, y, x + view->ShownWidths[size_t(shownColumn)], y + view->ShownHeights[size_t(shownRow)]};
  return true;
}

bool TableViewHitTest(TTableView* view, POINT point, int& shownColumn, int& shownRow, POINT& offset) {
  EnsureLayout(view);
  int x = 0;
  shownColumn = -1;
  for (int i = 0; i < view->ShownColumns; ++i) {
    int w = view->ShownWidths[size_t(i)];
    // The grid line counts as part of the cell before it: with a first width of 12, x = 12 still
    // hits column 0 and x = 13 hits column 1 at offset 0. Column and row are searched separately,
    // so one may be set while the other stays -1.
    if (point.x >= x && point.x <= x + w) {
      shownColumn = i;
      offset.x = point.x - x;
      break;
    }
    x += w + 1;
  }
  int y = 0;
  shownRow = -1;
  for (int i = 0; i < view->ShownRows; ++i) {
    int h = view->ShownHeights[size_t(i)];
    if (point.y >= y && point.y <= y + h) {
      shownRow = i;
      offset.y = point.y - y;
      break;
    }
    y += h + 1;
  }
  return shownColumn >= 0 && shownRow >= 0;
}

bool TableViewDisplayToCell(TTableView* view, int shownColumn, int shownRow, int& column, int& row) {
  // The header has no data row and yields the current one. The row is set even when false is
  // returned for a pointer or folder column; column is then left untouched.
  row = shownRow == 0 ? view->CurRow : view->TopRow + shownRow - 1;
  if (shownColumn < 0 || shownColumn >= view->ShownColumns) return false;
  int c = view->ShownDataColumn[size_t(shownColumn)];
  if (c < 0) return false;
  column = c;
  return true;
}

bool TableViewCellToDisplay(TTableView* view, int column, int row, int& shownColumn, int& shownRow) {
  EnsureLayout(view);
  // Written before the range check, so it may lie outside the display when false is returned.
  shownRow = row - view->TopRow + 1;
  if (shownRow < 1 || shownRow >= view->ShownRows) return false;
  for (int i = 0; i < view->ShownColumns; ++i)
    if (view->ShownDataColumn[size_t(i)] == column) {
      shownColumn = i;
      return true;
    }
  return false;
}

// ---- column resizing ----
// The displayed column whose right border lies within the double-click
// width of x, the nearest one; -1 when none.
static int BorderNear(TTableView* view, int x) {
  int tolerance = std::max(1, GetSystemMetrics(SM_CXDOUBLECLK));
  int best = -1, bestDistance = tolerance + 1, edge = 0;
  for (int i = 0; i < view->ShownColumns; ++i) {
    edge += view->ShownWidths[size_t(i)];
    // The pointer and folder columns cannot be resized, but their widths still count towards the
    // edges.
    if (view->ShownDataColumn[size_t(i)] >= 0) {
      int distance = std::abs(x - edge);
      // At equal distance the later column wins: with edges at 90 and 94, x = 92 picks the second
      // if the tolerance is at least 2.
      if (distance <= tolerance && distance <= bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    edge += 1;
  }
  return best;
}

void TTableView::OnSetCursor(TMessage& msg) {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(HWnd, &p);
  EnsureLayout(this);
  int border = (LOWORD(msg.LParam) == HTCLIENT && p.y >= 0 && p.y < ShownHeights[0]) ? BorderNear(this, p.x) : -1;
  if (border < 0) {
    DefaultProc(msg);
    return;
  }
  SetCursor(SplitCursor);
  // The high word is the mouse message that caused this one, so pressing the button over a border
  // starts the resize here. ResizeColumn is a displayed column, not a data column.
  if (HIWORD(msg.LParam) == WM_LBUTTONDOWN && ResizeColumn < 0) {
    ResizeColumn = border;
    ResizeLineX = p.x;
    // Keeps the moves and the button release coming to this window when the pointer leaves it.
    SetCapture(HWnd);
    TableViewInvalidate(this, false);
  }
  // A nonzero result tells Windows that the cursor has been set.
  msg.Result = 1;
}

void TTableView::OnMouseMove(TMessage& msg) {
  if (ResizeColumn < 0) TableViewHintMouseMove(this, POINT{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)});
  if (ResizeColumn >= 0 && (msg.WParam & MK_LBUTTON)) {
    RECT client{};
    GetClientRect(HWnd, &client);
    int x = GET_X_LPARAM(msg.LParam);
    // Positions outside the client area are ignored and the line stays at its last place.
    if (x >= 0 && x < client.right) {
      ResizeLineX = x;
      TableViewInvalidate(this, false);
    }
  }
  msg.Result = 0;
}

void TTableView::OnLButtonUp(TMessage& msg) {
  if (ResizeColumn >= 0) {
    RECT cell{};
    int column = ShownDataColumn[size_t(ResizeColumn)];
    // Columns from kMaxUserColumns on have no place to keep a width, so a drag there changes
    // nothing.
    if (TableViewCellRect(this, ResizeColumn, 0, cell) && column >= 0 && column < kMaxUserColumns)
      UserWidths[size_t(column)] = std::max(0, int(ResizeLineX - cell.left));
    // The displayed column must be used up before this reset, which also lets Paint do partial
    // repaints again.
    ResizeColumn = ResizeLineX = -1;
    if (GetCapture() == HWnd) ReleaseCapture();
    FullRepaint = true;
    TableViewInvalidate(this, true);
  }
  msg.Result = 0;
}

// ---- header menu ----
HeaderMenuTracker TableHeaderMenuTracker = nullptr;

void TableViewHeaderMenu(TTableView* view, POINT clientPoint) {
  int shownColumn, shownRow;
  POINT offset;
  if (!TableViewHitTest(view, clientPoint, shownColumn, shownRow, offset)) return;
  int column = view->ShownDataColumn[size_t(shownColumn)];
  // Stays set while a chosen command is sent and goes back to -1 if the menu closes without one.
  view->MenuColumn = column;
  bool onData = column >= 0;
  bool sortUp = view->CommandEnabled(cmSortAscending), sortDown = view->CommandEnabled(cmSortDescending);
  HMENU menu = CreatePopupMenu();
  auto add = [&](uint16_t textId, uint16_t command, bool enabled, bool checked) {
    UINT flags = MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED) | (checked ? MF_CHECKED : MF_UNCHECKED);
    AppendMenuA(menu, flags, command, LoadResString(textId).Str().c_str());
  };
  bool defaultWidth = onData && (column >= kMaxUserColumns || view->UserWidths[size_t(column)] < 0);
  add(12070, cmHideColumn, onData, false);
  add(12071, cmDefaultWidth, onData, defaultWidth);
  add(12072, cmDefaultWidths, true, false);
  if (sortUp || sortDown) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // The test for column >= 0 is needed because an unsorted view has a negative SortColumn, which
  // could equal the -1 of the pointer column.
  add(12143, cmHeaderSortUp, sortUp, view->SortColumn == column && column >= 0 && !view->SortDescending);
  add(12144, cmHeaderSortDown, sortDown, view->SortColumn == column && column >= 0 && view->SortDescending);
  add(12147, cmHeaderUnsorted, view->SortColumn >= 0, view->SortColumn < 0);
  POINT screen = clientPoint;
  ClientToScreen(view->HWnd, &screen);
  // A tracker that is set replaces the menu display and supplies the command. TPM_RETURNCMD makes
  // TrackPopupMenu return the choice instead of sending it, with 0 for none, so it is sent once,
  // after the menu is destroyed.
  int command = TableHeaderMenuTracker
                    ? TableHeaderMenuTracker(menu, view->HWnd, screen)
                    : int(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0,
                                         view->HWnd, nullptr));
  DestroyMenu(menu);
  if (command > 0)
    SendMessageA(view->HWnd, WM_COMMAND, WPARAM(command), 0);
  else
    view->MenuColumn = -1;
}
