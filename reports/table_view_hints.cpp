// Cell hints of a table view: after the mouse rests on a text line of a cell
// that has a hint, a hint window opens below it; it goes when the mouse
// leaves that line or the user does anything else with the view.
#include <algorithm>

#include "reports/table_view.h"
#include "ui/hint_window.h"

namespace {

constexpr UINT kHintDelay = 700;  // ms before the hint opens
constexpr UINT kHintWatch = 600;  // ms between checks of the mouse while it shows

}  // namespace

ShortStr TTableView::CellHint(int, int, int&) { return {}; }
bool TTableView::HintsEnabled() { return false; }

void TableViewHideHint(TTableView* view) {
  DisposeObject(view->HintWindow);
  if (view->HintTimerRunning && view->HWnd) KillTimer(view->HWnd, kHintTimer);
  view->HintTimerRunning = false;
  view->HintRow = view->HintColumn = view->HintLine = -1;
  view->HintRect = RECT{};
  view->HintText = ShortStr();
}

void TableViewHintMouseMove(TTableView* view, POINT clientPoint) {
  if (!view->HintsEnabled() || TableViewOptions.HintsOff) return;
  int shownColumn, shownRow, column, row;
  POINT offset{};
  if (!TableViewHitTest(view, clientPoint, shownColumn, shownRow, offset) || shownRow == 0 ||
      !TableViewDisplayToCell(view, shownColumn, shownRow, column, row)) {
    if (view->HintRow >= 0 || view->HintWindow) TableViewHideHint(view);
    return;
  }
  int lineHeight = std::max<int>(1, TableViewCharSize(view).cy);
  int line = offset.y / lineHeight;
  ShortStr text = view->CellHint(row, column, line);
  if (row == view->HintRow && column == view->HintColumn && line == view->HintLine && text == view->HintText) return;
  TableViewHideHint(view);
  if (text.Empty()) return;
  RECT cell{};
  if (!TableViewCellRect(view, shownColumn, shownRow, cell)) return;
  view->HintRow = row;
  view->HintColumn = column;
  view->HintLine = line;
  view->HintText = text;
  int top = int(cell.top) + line * lineHeight;
  int bottom = top + lineHeight + 2;
  if (bottom > cell.bottom - 3) bottom = cell.bottom;
  view->HintRect = RECT{cell.left, top, cell.right, bottom};
  if (SetTimer(view->HWnd, kHintTimer, kHintDelay, nullptr)) view->HintTimerRunning = true;
}

void TableViewHintTimer(TTableView* view) {
  POINT mouse{};
  GetCursorPos(&mouse);
  ScreenToClient(view->HWnd, &mouse);
  if (view->HintText.Empty() || !PtInRect(&view->HintRect, mouse)) {
    TableViewHideHint(view);
    return;
  }
  if (view->HintWindow) return;  // still over the line: the hint stays, the timer keeps watching
  POINT at{view->HintRect.left + 10, view->HintRect.bottom + 5};
  ClientToScreen(view->HWnd, &at);
  view->HintWindow = THintWindow::Create(view, view->HintText, at.y, at.x);
  if (!view->HintWindow) {
    KillTimer(view->HWnd, kHintTimer);
    view->HintTimerRunning = false;
    return;
  }
  SetTimer(view->HWnd, kHintTimer, kHintWatch, nullptr);
  view->HintTimerRunning = true;
}
