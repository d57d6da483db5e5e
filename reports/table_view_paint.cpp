// Drawing a table view: character metrics, the column and row layout with
// the user's widths, cells with their colours and alignment, the pointer
// column, the grid lines, double buffering, column resizing by the mouse and
// the header menu.
#include <windowsx.h>

#include <algorithm>

#include "core/res_text.h"
#include "reports/table_view.h"

namespace {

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
  values.resize(size_t(std::max(0, view->Columns)), 0);
  return values;
}

// One row's cells: texts and values by column.
struct RowCells {
  std::vector<std::string> texts;
  std::vector<int32_t> values;
};

RowCells ReadRow(TTableView* view, int row) {
  RowCells cells;
  cells.texts.resize(size_t(std::max(0, view->Columns)));
  cells.values.resize(cells.texts.size(), 0);
  if (TStringValueNode* list = view->RowItems(row)) {
    size_t i = 0;
    for (TListNode* n = list; n && i < cells.texts.size(); n = n->Next, ++i) {
      auto* node = static_cast<TStringValueNode*>(n);
      cells.texts[i] = std::string(HeapStrView(node->Text));
      cells.values[i] = node->Value;
    }
    ListFreeAll(list);
  } else {
    for (size_t c = 0; c < cells.texts.size(); ++c)
      if (TStringValueNode* item = view->CellItem(int(c), row)) {
        cells.texts[c] = std::string(HeapStrView(item->Text));
        cells.values[c] = item->Value;
        delete item;
      }
  }
  return cells;
}

int LinesOf(const RowCells& cells, const TTableView* view, int minimum, int maximum) {
  int most = 0;
  for (size_t c = 0; c < cells.texts.size(); ++c) {
    if (c < size_t(kMaxUserColumns) && view->UserWidths[c] == 0) continue;
    most = std::max(most, int(std::count(cells.texts[c].begin(), cells.texts[c].end(), '\r')));
  }
  return std::clamp(1 + most, minimum, maximum);
}

struct Layout {
  int headerHeight = 0;
  int gridWidth = 0;  // right edge of the last laid-out column
  std::vector<RowCells> rows;  // data rows laid out, from the top row
};

int RowHeight(SIZE ch, int lines) { return ch.cy * lines + 3; }

// Works out the displayed columns and rows of a client size.
Layout LayOut(TTableView* view, SIZE size, bool readRows) {
  Layout layout;
  SIZE ch = TableViewCharSize(view);
  view->Columns = view->ColumnCount();
  int fixed = std::min(view->FixedColumnCount(), view->Columns);
  std::vector<int32_t> header = HeaderValues(view);
  auto natural = [&](int c) { return TableViewColumnWidthFor(view, header[size_t(c)]); };
  auto userOr = [&](int c, int fallback) {
    return c < kMaxUserColumns && view->UserWidths[c] >= 0 ? view->UserWidths[c] : fallback;
  };
  // The free width for a stretch column.
  int others = view->PointerWidth + 1 + (view->FolderWidth ? view->FolderWidth + 1 : 0);
  bool firstStretch = true;
  for (int c = 0; c < view->Columns; ++c) {
    bool stretch = (header[size_t(c)] & tcStretch) && (c >= kMaxUserColumns || view->UserWidths[c] < 0);
    if (!stretch) others += userOr(c, natural(c)) + 1;
    else others += 1;
  }
  int freeWidth = std::max(0, int(size.cx) - others);

  int n = 0, x = 0;
  auto add = [&](int width, int dataColumn) {
    view->ShownWidths[size_t(n)] = width;
    view->ShownDataColumn[size_t(n)] = dataColumn;
    ++n;
    x += width + 1;
  };
  add(view->PointerWidth, -1);
  if (view->FolderWidth) add(view->FolderWidth, -1);
  int lastFull = -1;
  auto columnWidth = [&](int c) {
    if (c < kMaxUserColumns && view->UserWidths[c] >= 0) return view->UserWidths[c];
    if (header[size_t(c)] & tcStretch) {
      int w = firstStretch ? freeWidth : 0;
      firstStretch = false;
      return w;
    }
    return natural(c);
  };
  for (int c = 0; c < fixed && n < kMaxShownColumns; ++c) {
    add(columnWidth(c), c);
    if (x - 1 <= size.cx) lastFull = c;
  }
  for (int c = fixed + view->FirstColumn; c < view->Columns && n < kMaxShownColumns; ++c) {
    add(columnWidth(c), c);
    if (x - 1 <= size.cx) lastFull = c;
    if (x > size.cx) break;
  }
  view->ShownColumns = n;
  view->LastColumn = std::max(lastFull, std::min(view->Columns - 1, fixed + view->FirstColumn));
  layout.gridWidth = x;

  layout.headerHeight = ch.cy * view->HeaderLineCount() + 5;
  view->ShownHeights[0] = layout.headerHeight;
  int y = layout.headerHeight + 1;
  int rows = 1;
  uint16_t range = view->RowLineRange();
  int minimum = std::max(1, range & 0xFF), maximum = std::max(minimum, range >> 8);
  int displayRows = TableViewDisplayRows(view);
  view->LastRow = view->TopRow;
  for (int r = view->TopRow; r < displayRows && rows < kMaxShownRows; ++r) {
    int lines = minimum;
    bool dataRow = r < view->Rows;
    if (readRows && dataRow) {
      layout.rows.push_back(ReadRow(view, r));
      if (minimum != maximum && !view->LoadFailed) lines = LinesOf(layout.rows.back(), view, minimum, maximum);
    }
    int h = RowHeight(ch, lines);
    if ((view->StyleWord & tvsTotalRow) && r == view->Rows - 1) h += 1;
    view->ShownHeights[size_t(rows++)] = h;
    y += h + 1;
    if (y - 1 <= size.cy) view->LastRow = r;
    if (y > size.cy) break;
  }
  view->ShownRows = rows;
  view->RowsPerPage = std::max(1, int((size.cy - (layout.headerHeight + 1) + 1) / (RowHeight(ch, maximum) + 1)));
  return layout;
}

void DrawFrame3d(HDC dc, const RECT& r, bool pressed) {
  HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
  COLORREF oldColour = SetDCPenColor(dc, GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SetDCPenColor(dc, GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left - 1, r.bottom - 1);
  SetDCPenColor(dc, oldColour);
  SelectObject(dc, old);
}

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

// Text of a cell: lines split at CR and LF, wrapped unless no-wrap is asked.
void DrawCellText(HDC dc, const std::string& raw, int32_t value, const RECT& cell, bool fixedCell, int lineHeight) {
  std::string text = raw;
  UINT align = DT_LEFT;
  if (!text.empty() && text[0] == '\f') {
    text.erase(0, 1);
    align = DT_RIGHT;
  } else if (value & tcCentre) {
    align = DT_CENTER;
  } else if (value & tcRight) {
    align = DT_RIGHT;
  }
  int inset = fixedCell ? 2 : 3;
  RECT area{cell.left + inset, cell.top + (fixedCell ? 0 : 1), cell.right - inset, cell.bottom};
  if (area.right <= area.left) return;
  int top = area.top;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (;;) {
      int fit = int(line.size());
      if (!(value & tcNoWrap) && !line.empty()) {
        SIZE extent{};
        GetTextExtentExPointA(dc, line.c_str(), int(line.size()), area.right - area.left, &fit, nullptr, &extent);
        fit = std::max(1, fit);
      }
      bool lastLine = top + 2 * lineHeight > area.bottom;
      RECT lineRect{area.left, top, area.right, lastLine ? area.bottom : top + lineHeight};
      std::string piece = line.substr(0, size_t(fit));
      DrawTextA(dc, piece.c_str(), int(piece.size()), &lineRect, align | DT_NOPREFIX | DT_SINGLELINE | DT_TOP);
      top += lineHeight;
      if (size_t(fit) >= line.size() || (value & tcNoWrap) || lastLine) break;
      line.erase(0, size_t(fit));
    }
    if (end == std::string::npos || top + lineHeight > area.bottom + 1) break;
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

COLORREF TextColourFor(int32_t value, COLORREF base, bool selected, bool fixedSelected) {
  if (value & tcGreen) return selected ? kLightGreen : kGreen;
  if (value & tcRed) return kRed;
  if (value & tcGrey) return GetSysColor(COLOR_GRAYTEXT);
  if (value & tcBlue) return fixedSelected ? kYellow : kBlue;
  return base;
}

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
  view->MeasuredFont = font;
  view->MeasuredCharSize =
      SIZE{std::max<LONG>(extent.cx / 8, metrics.tmAveCharWidth), std::max<LONG>(extent.cy, metrics.tmHeight)};
  return view->MeasuredCharSize;
}

int TableViewColumnWidthFor(TTableView* view, int32_t widthValue) {
  int width = widthValue & tcWidthMask;
  if (widthValue & tcPixels) return width + 6;
  return width * TableViewCharSize(view).cx + 6;
}

int TableViewColumnWidth(TTableView* view, int column) {
  std::vector<int32_t> header = HeaderValues(view);
  if (column < 0 || column >= int(header.size())) return 0;
  return TableViewColumnWidthFor(view, header[size_t(column)]);
}

int TableViewTextWidth(TTableView* view, const ShortStr& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, view->GetFont(false));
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
  if (minimum == maximum || view->LoadFailed) return minimum;
  return LinesOf(ReadRow(view, row), view, minimum, maximum);
}

// ---- painting ----
void TTableView::Paint(HDC dc, PAINTSTRUCT& paintInfo) {
  if (Reloading) return;
  int flags = 0;
  if (paintInfo.fErase || FullRepaint) flags |= pfErase;
  if (HasFocus() || (FindDialog && IsWindow(FindDialog))) flags |= pfFocused;
  if (IsWindowEnabled(HWnd) && !(StyleWord & tvsDisabledLook)) flags |= pfEnabled;
  RECT client{};
  GetClientRect(HWnd, &client);
  SIZE size{client.right, client.bottom};
  if (DoubleBuffer) {
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, std::max<LONG>(1, size.cx), std::max<LONG>(1, size.cy))
                            : nullptr;
    if (memory && bitmap) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      FillRect(memory, &client, GetSysColorBrush(COLOR_WINDOW));
      TableViewPaintGrid(this, memory, size, flags);
      BitBlt(dc, 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteObject(bitmap);
      DeleteDC(memory);
    } else {
      if (bitmap) DeleteObject(bitmap);
      if (memory) DeleteDC(memory);
      DoubleBuffer = false;
      TableViewPaintGrid(this, dc, size, flags);
    }
  } else {
    TableViewPaintGrid(this, dc, size, flags);
  }
  PaintedFirstColumn = FirstColumn;
  PaintedTopRow = TopRow;
  PaintedColumn = CurColumn;
  PaintedRow = CurRow;
  FullRepaint = false;
  if (FirstPaintPending) {
    FirstPaintPending = false;
    if (StyleWord & tvsGoLastRow) {
      StyleWord &= uint16_t(~tvsGoLastRow);
      TableViewSetCurrent(this, CurColumn, std::max(0, RowCount() - 1), true);
      TableViewInvalidate(this, false);
      CurrentChanged(CurColumn, CurRow);
    } else {
      int top = TopRow, first = FirstColumn;
      TableViewScrollIntoView(this);
      if (top != TopRow || first != FirstColumn) TableViewInvalidate(this, false);
    }
  }
  UpdateScrollBars(ScrollBarsPending);
  ScrollBarsPending = false;
}

void TableViewPaintGrid(TTableView* view, HDC dc, SIZE size, int flags) {
  bool printing = flags & pfPrinting, focused = flags & pfFocused, enabled = flags & pfEnabled;
  RECT all{0, 0, size.cx, size.cy};
  if (view->LoadFailed) {
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  HGDIOBJ oldFont = SelectObject(dc, view->GetFont(printing));
  SetBkMode(dc, TRANSPARENT);
  SIZE ch = TableViewCharSize(view);
  Layout layout = LayOut(view, size, true);
  TCellRange block{};
  bool hasBlock = TableViewSelection(view, block);
  int fixed = std::min(view->FixedColumnCount(), view->Columns);
  COLORREF lineColour = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
  HPEN linePen = CreatePen(PS_SOLID, 1, printing ? RGB(0, 0, 0) : lineColour);
  HPEN hiddenPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOW));
  HGDIOBJ oldPen = SelectObject(dc, linePen);
  std::vector<int32_t> headerValues;
  RowCells header = ReadRow(view, kHeaderRow);

  auto drawRow = [&](int shownRow, int top, int height, const RowCells* cells, int row) {
    int x = 0;
    bool appendRow = (view->StyleWord & tvsAppendRow) && row == view->Rows;
    for (int sc = 0; sc < view->ShownColumns; ++sc) {
      int w = view->ShownWidths[size_t(sc)];
      int c = view->ShownDataColumn[size_t(sc)];
      RECT cell{x, top, x + w, top + height};
      bool pointerCell = c < 0;
      bool fixedCell = pointerCell || shownRow == 0 || c < fixed;
      bool selected = false;
      if (shownRow > 0 && !pointerCell) {
        if (hasBlock)
          selected = c >= block.Left && c <= block.Right && row >= block.Top && row <= block.Bottom;
        else
          selected = row == view->CurRow && ((view->StyleWord & tvsRowCursor) || c == view->CurColumn);
      }
      if (printing && pointerCell) {
        x += w + 1;
        continue;
      }
      COLORREF back, ink;
      if (appendRow && !pointerCell) {
        back = GetSysColor(COLOR_BTNFACE);
        ink = back;
      } else if (fixedCell) {
        back = selected ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE);
        ink = selected ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_BTNTEXT);
      } else if (selected && (focused || hasBlock) && !printing) {
        back = GetSysColor(COLOR_HIGHLIGHT);
        ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
      } else {
        back = GetSysColor(COLOR_WINDOW);
        ink = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
      }
      if (printing) {
        back = RGB(255, 255, 255);
        ink = RGB(0, 0, 0);
      }
      SetDCBrushColor(dc, back);
      FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
      if (pointerCell && shownRow > 0 && row == view->CurRow && enabled && sc == 0) {
        DrawBitmapIn(dc, appendRow && focused ? view->PlusBitmap : view->PointerBitmap, cell);
      } else if (pointerCell && sc == 1 && shownRow > 0 && view->IsFolderRow(row)) {
        DrawBitmapIn(dc, view->FolderBitmap, cell);
      } else if (pointerCell && sc == 1 && shownRow == 0 && view->Level > 0) {
        DrawBitmapIn(dc, view->ReturnBitmap, cell);
      } else if (!pointerCell && cells && !(appendRow)) {
        const std::string& text = cells->texts[size_t(c)];
        int32_t value = cells->values[size_t(c)];
        SetTextColor(dc, printing ? RGB(0, 0, 0) : TextColourFor(value, ink, selected, fixedCell && selected));
        if (!(value & tcBitmap)) DrawCellText(dc, text, value, cell, fixedCell, ch.cy);
      }
      if (fixedCell && !printing && w > 2)
        DrawFrame3d(dc, cell, (shownRow == 0 && c == view->FindColumn) || (selected && fixedCell && shownRow > 0));
      // The right grid line.
      bool visible = fixedCell || c == view->Columns - 1 || (view->StyleWord & tvsVertLines);
      if (!(printing && !visible)) {
        SelectObject(dc, visible ? linePen : hiddenPen);
        MoveToEx(dc, cell.right, top, nullptr);
        LineTo(dc, cell.right, top + height + 1);
      }
      x += w + 1;
    }
    bool lineVisible = shownRow == 0 || (view->StyleWord & tvsHorzLines);
    if (!(printing && !lineVisible)) {
      SelectObject(dc, lineVisible ? linePen : hiddenPen);
      MoveToEx(dc, 0, top + height, nullptr);
      LineTo(dc, x, top + height);
    }
  };

  drawRow(0, 0, layout.headerHeight, &header, kHeaderRow);
  int y = layout.headerHeight + 1;
  for (int sr = 1; sr < view->ShownRows; ++sr) {
    int row = view->TopRow + sr - 1;
    const RowCells* cells = size_t(sr - 1) < layout.rows.size() ? &layout.rows[size_t(sr - 1)] : nullptr;
    drawRow(sr, y, view->ShownHeights[size_t(sr)], cells, row);
    if (focused && enabled && !hasBlock && row == view->CurRow && !printing) {
      RECT focus{0, y, 0, y + view->ShownHeights[size_t(sr)]};
      int x = 0;
      for (int sc = 0; sc < view->ShownColumns; ++sc) {
        int c = view->ShownDataColumn[size_t(sc)];
        if (c >= 0 && ((view->StyleWord & tvsRowCursor) || c == view->CurColumn)) {
          if (focus.right == 0) focus.left = x;
          focus.right = x + view->ShownWidths[size_t(sc)];
        }
        x += view->ShownWidths[size_t(sc)] + 1;
      }
      if (focus.right > focus.left) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        DrawFocusRect(dc, &focus);
      }
    }
    y += view->ShownHeights[size_t(sr)] + 1;
  }
  if (!printing) {
    RECT right{layout.gridWidth, 0, size.cx, size.cy};
    if (right.right > right.left) FillRect(dc, &right, GetSysColorBrush(COLOR_BTNFACE));
    RECT below{0, y, std::min<LONG>(layout.gridWidth, size.cx), size.cy};
    if (below.bottom > below.top) FillRect(dc, &below, GetSysColorBrush(COLOR_BTNFACE));
  }
  SelectObject(dc, oldPen);
  DeleteObject(linePen);
  DeleteObject(hiddenPen);
  SelectObject(dc, oldFont);
  if (view->ResizeColumn >= 0 && view->ResizeLineX >= 0) {
    RECT line{view->ResizeLineX, 0, view->ResizeLineX + 2, size.cy};
    InvertRect(dc, &line);
  }
}

// ---- hit testing ----
static void EnsureLayout(TTableView* view) {
  if (view->ShownColumns > 0 || !view->HWnd) return;
  RECT client{};
  GetClientRect(view->HWnd, &client);
  LayOut(view, SIZE{client.right, client.bottom}, false);
}

bool TableViewCellRect(TTableView* view, int shownColumn, int shownRow, RECT& rect) {
  EnsureLayout(view);
  if (shownColumn < 0 || shownColumn >= view->ShownColumns || shownRow < 0 || shownRow >= view->ShownRows)
    return false;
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
  row = shownRow == 0 ? view->CurRow : view->TopRow + shownRow - 1;
  if (shownColumn < 0 || shownColumn >= view->ShownColumns) return false;
  int c = view->ShownDataColumn[size_t(shownColumn)];
  if (c < 0) return false;
  column = c;
  return true;
}

// ---- column resizing ----
// The displayed column whose right border lies within the double-click
// width of x, the nearest one; -1 when none.
static int BorderNear(TTableView* view, int x) {
  int tolerance = std::max(1, GetSystemMetrics(SM_CXDOUBLECLK) / 2);
  int best = -1, bestDistance = tolerance + 1, edge = 0;
  for (int i = 0; i < view->ShownColumns; ++i) {
    edge += view->ShownWidths[size_t(i)];
    if (view->ShownDataColumn[size_t(i)] >= 0) {
      int distance = std::abs(x - edge);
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
  if (HIWORD(msg.LParam) == WM_LBUTTONDOWN && ResizeColumn < 0) {
    ResizeColumn = border;
    ResizeLineX = p.x;
    SetCapture(HWnd);
    TableViewInvalidate(this, false);
  }
  msg.Result = 1;
}

void TTableView::OnMouseMove(TMessage& msg) {
  if (ResizeColumn >= 0 && (msg.WParam & MK_LBUTTON)) {
    RECT client{};
    GetClientRect(HWnd, &client);
    int x = GET_X_LPARAM(msg.LParam);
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
    if (TableViewCellRect(this, ResizeColumn, 0, cell) && column >= 0 && column < kMaxUserColumns)
      UserWidths[size_t(column)] = std::max(0, int(ResizeLineX - cell.left));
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
  add(12143, cmHeaderSortUp, sortUp, view->SortColumn == column && column >= 0 && !view->SortDescending);
  add(12144, cmHeaderSortDown, sortDown, view->SortColumn == column && column >= 0 && view->SortDescending);
  add(12147, cmHeaderUnsorted, view->SortColumn >= 0, view->SortColumn < 0);
  POINT screen = clientPoint;
  ClientToScreen(view->HWnd, &screen);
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
