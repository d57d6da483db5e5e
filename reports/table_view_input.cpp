// Moving through a table view: the current cell, the block selection, keys,
// mouse clicks and drags, the command runner with its enabling rules and the
// view's own command bodies, and the status items.
#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "core/message_box.h"
#include "core/money_rounding.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "reports/file_find_ready.h"
#include "reports/table_view.h"
#include "reports/table_printout.h"
#include "reports/table_view_modal.h"
#include "reports/view_cell_editor.h"
#include "ui/overlay_editors.h"

namespace {

constexpr uint16_t kSearchCaptionText = 12067;

// GetKeyState answers for the moment the message being handled was queued, so Shift and Ctrl match
// the key press even when the view handles it late.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

bool (*TableViewCtrlCCopies)() = nullptr;

// ---- current cell and block ----
bool TableViewSetCurrent(TTableView* view, int column, int row, bool notify) {
  // An edited row that is stored on leaving is stored before the move. A
  // check that fails reopens the failing cell there: the view stays.
  if (TViewCellEditor* editor = view->CellEditor; editor && (editor->Options & ceStoreOnLeave) && editor->Row >= 0 &&
      editor->Row != view->TargetRow && editor->ChangesPending && !editor->AppendAtEnd && !editor->Storing &&
      !editor->Closing) {
    // TargetRow goes to the edited row first, so a call back into this function from CommitRow
    // finds editor->Row equal to TargetRow and does not start a second commit.
    view->TargetRow = editor->Row;
    // Only a failed commit that still has changes pending stops the move. One that fails with
    // nothing left to store lets it go on.
    if (!editor->CommitRow(false, true) && editor->ChangesPending) return false;
  }
  int oldColumn = view->CurColumn, oldRow = view->CurRow, oldFirst = view->FirstColumn, oldTop = view->TopRow;
  // The inner max keeps the upper limit at 0 for a view without columns, so clamp never gets a
  // limit below its lower one and CurColumn stays 0.
  view->CurColumn = std::clamp(column, 0, std::max(0, view->Columns - 1));
  // The limit comes from the display rows, not from RowCount, because the current row may be the
  // append row, whose index equals RowCount.
  view->CurRow = std::clamp(row, 0, std::max(0, TableViewDisplayRows(view) - 1));
  view->TargetRow = view->CurRow;
  TableViewScrollIntoView(view);
  // With a row cursor the column has no life of its own: it takes the value FirstColumn has after
  // the scrolling, so this must follow TableViewScrollIntoView.
  if (view->StyleWord & tvsRowCursor) view->CurColumn = view->FirstColumn;
  // The comparison with the Painted fields reports a difference from the screen even when this
  // call moved nothing. They start at -1, so until they are set each completed call answers true.
  bool changed = view->CurColumn != oldColumn || view->CurRow != oldRow || view->FirstColumn != oldFirst ||
                 view->TopRow != oldTop || view->FirstColumn != view->PaintedFirstColumn ||
                 view->TopRow != view->PaintedTopRow || view->CurColumn != view->PaintedColumn ||
                 view->CurRow != view->PaintedRow;
  if (changed && notify) view->UpdateScrollBars(false);
  // The editor hears of the row even when nothing changed and when notify is false; only the
  // refused move above skips this.
  if (view->CellEditor) view->CellEditor->RowChanged(view->CurRow);
  return changed;
}

// Going to the cell that is already current and painted does nothing here, so an existing block
// survives. OnLButtonDown relies on that and removes the block itself after the drag loop.
void TableViewGoTo(TTableView* view, int column, int row) {
  if (!TableViewSetCurrent(view, column, row, true)) return;
  TableViewInvalidate(view, false);
  // The block goes before the notification, so code run by TableViewCurrentMoved already sees a
  // view without a selection.
  view->AnchorColumn = view->AnchorRow = view->EndColumn = view->EndRow = -1;
  TableViewCurrentMoved(view);
}

bool TableViewMoveBy(TTableView* view, int columnStep, int rowStep) {
  if (view->StyleWord & tvsRowCursor) {
    // With a row cursor a column step scrolls. With 5 columns and FirstColumn 4, a step of 1 gives
    // min(5, 4) = 4; from 0 a step of -1 gives max(0, -1) = 0.
    view->FirstColumn = std::max(0, std::min(view->FirstColumn + columnStep, std::max(0, view->Columns - 1)));
    return TableViewSetCurrent(view, view->FirstColumn, std::max(0, view->CurRow + rowStep), true);
  }
  return TableViewSetCurrent(view, std::max(0, view->CurColumn + columnStep), std::max(0, view->CurRow + rowStep),
                             true);
}

bool TableViewGoToScroll(TTableView* view, int columnStep, int rowStep) {
  bool changed = TableViewMoveBy(view, columnStep, rowStep);
  if (changed) {
    TableViewInvalidate(view, false);
    view->AnchorColumn = view->AnchorRow = view->EndColumn = view->EndRow = -1;
    TableViewCurrentMoved(view);
  }
  return changed;
}

bool TableViewHasBlock(TTableView* view) {
  // An anchor alone is no block. DragStep sets the anchor before the move and the end after it, so
  // during the first move of a drag no new block is reported.
  return (view->AnchorColumn >= 0 && view->EndColumn >= 0) || (view->AnchorRow >= 0 && view->EndRow >= 0);
}

// The range is filled in both cases: without a block it is the current cell, and only the answer
// tells the difference. Callers such as TableViewStatusSum use the range and ignore the answer.
bool TableViewSelection(TTableView* view, TCellRange& range) {
  if (!TableViewHasBlock(view)) {
    range = {view->CurColumn, view->CurRow, view->CurColumn, view->CurRow};
    return false;
  }
  int maxColumn = std::max(0, view->Columns - 1), maxRow = std::max(0, TableViewDisplayRows(view) - 1);
  // The anchor may lie on either side of the end: anchor 5 and end 2 give Left 2 and Right 5.
  // Clamping also covers a list that became shorter: with 10 display rows a block from 8 to 15
  // ends at 9.
  range.Left = std::clamp(std::min(view->AnchorColumn, view->EndColumn), 0, maxColumn);
  range.Right = std::clamp(std::max(view->AnchorColumn, view->EndColumn), 0, maxColumn);
  range.Top = std::clamp(std::min(view->AnchorRow, view->EndRow), 0, maxRow);
  range.Bottom = std::clamp(std::max(view->AnchorRow, view->EndRow), 0, maxRow);
  if (view->StyleWord & tvsRowCursor) {
    // A row cursor selects whole rows, whatever columns the anchor and the end hold.
    range.Left = 0;
    range.Right = maxColumn;
  }
  return true;
}

void TableViewClearBlock(TTableView* view) {
  view->AnchorColumn = view->AnchorRow = view->EndColumn = view->EndRow = -1;
  TableViewInvalidate(view, true);
}

bool TableViewHasCurrent(TTableView* view) { return TableViewHasBlock(view) || TableViewOnDataRow(view); }

void TableViewSelectAll(TTableView* view) {
  if (!(view->StyleWord & tvsBlocks)) return;
  // The current cell moves to the last cell first and the end is read back from it, because
  // TableViewSetCurrent clamps the position and may put the column elsewhere for a row cursor.
  TableViewSetCurrent(view, view->Columns - 1, TableViewDisplayRows(view) - 1, true);
  view->AnchorColumn = view->AnchorRow = 0;
  view->EndColumn = view->CurColumn;
  view->EndRow = view->CurRow;
  view->SelectionChanged();
  TableViewInvalidate(view, true);
}

TRootObject* TableViewCurrentRow(TTableView* view) {
  // The append row is a valid current row but has no object behind it, so it answers null, and
  // callers must expect that.
  if (view->CurRow >= view->RowCount()) return nullptr;
  return view->RowObject(view->CurColumn, view->CurRow, false);
}

// Shift with a move: the block grows from the cell where it started.
static void ExtendBlock(TTableView* view, int columnStep, int rowStep) {
  // An existing block keeps its anchor, so repeated Shift moves grow or shrink it around the same
  // starting cell.
  if (!TableViewHasBlock(view)) {
    view->AnchorColumn = view->CurColumn;
    view->AnchorRow = view->CurRow;
  }
  bool changed = TableViewMoveBy(view, columnStep, rowStep);
  view->SelectionChanged();
  // The end is the cell really reached, not the old cell plus the step, since the move stops at
  // the edges of the table.
  view->EndColumn = view->CurColumn;
  view->EndRow = view->CurRow;
  if (changed) TableViewInvalidate(view, true);
}

static void Move(TTableView* view, int columnStep, int rowStep, bool shift) {
  // In a view without block selection Shift has no effect on the move.
  if (shift && (view->StyleWord & tvsBlocks))
    ExtendBlock(view, columnStep, rowStep);
  else
    TableViewGoToScroll(view, columnStep, rowStep);
}

// ---- commands ----
bool ExecuteCommand(TTableView* view, uint16_t command, bool force) {
  // Commands from 45000 up may run inside another command, and they neither take nor release the
  // busy flag. So cmExportExcel (50018) passes while cmOpenRow (134) is refused until the running
  // command ends.
  bool nested = command >= 45000;
  if (view->CommandBusy && !nested) return false;
  if (!nested) view->CommandBusy = true;
  bool handled = false;
  if (command == 0) {
    handled = true;
  } else if (force || view->CommandEnabled(command)) {
    // Delete and cut run with input disabled; both calls sit in this branch so that they stay
    // paired. Any early return added between them would leave input off.
    bool guarded = command == cmDeleteSelection || command == cmCut;
    if (guarded) DisableInput();
    // DoCommand reports success by setting its argument to 0, so it gets a copy. The original
    // number is still needed for the editor and for the checks below.
    uint16_t c = command;
    if (view->CellEditor) view->CellEditor->OnViewCommand(command);
    view->DoCommand(c);
    handled = c == 0;
    // The editor hears of the command before it runs in any case, but afterwards only when it was
    // handled.
    if (handled && view->CellEditor) view->CellEditor->AfterViewCommand(command);
    if (guarded) {
      EnableInput();
      if (view->HWnd) SetFocus(view->HWnd);
    }
  }
  // The view is still used after DoCommand, so a command body must not delete the view object. Its
  // window may be gone, which is why HWnd is tested before SetFocus.
  if (!nested) view->CommandBusy = false;
  // This also covers a delete that was not enabled and so never reached the guarded branch: the
  // focus returns to the view either way.
  if (command == cmDeleteSelection && view->HWnd) SetFocus(view->HWnd);
  return handled;
}

bool TTableView::CommandEnabled(uint16_t command) {
  switch (command) {
    case cmFind:
    case cmOpenRow:
    case cmOpenSecond:
    case cmExportXml: return true;
    // Printing is for the windows that enable it (a chooser does not print).
    case cmSelectAll: return (StyleWord & tvsBlocks) != 0;
    case cmFindInFiles: return FindInFilesReady();
    case cmExportExcel: return OfficeAppAvailable(this, "EXCEL");
    case cmExportCalc: return OfficeAppAvailable(this, "OPENOFFICE CALC");
    default: return TDocWindow::CommandEnabled(command);
  }
}

// A command that is done is set to 0 and any other is left as it was. Derived views must keep to
// this, because ExecuteCommand reads the 0 as handled and OnCommand passes the rest to the base
// class.
void TTableView::DoCommand(uint16_t& command) {
  switch (command) {
    case cmExportExcel: ExportTableToApp(this, "EXCEL"); break;
    case cmExportCalc: ExportTableToApp(this, "OPENOFFICE CALC"); break;
    case cmExportXml: ExportTableToApp(this, "XML"); break;
    case cmPrint: PrintTableView(this, true); break;
    case cmPrintNow: PrintTableView(this, false); break;
    case cmPrintPreview: PreviewTableView(this); break;
    case cmFind: OpenFindDialog(this, false); break;
    case cmReplace: OpenFindDialog(this, true); break;
    case cmSortAscending:
    case cmSortDescending:
      // These commands sort by the find column, which a click on a header or Ctrl with Left or
      // Right chooses. The header menu instead sorts by the column it was opened on.
      SortColumn = FindColumn;
      SortDescending = command == cmSortDescending;
      TableViewReload(this);
      break;
    case cmSelectAll: TableViewSelectAll(this); break;
    case cmFindInFiles:  // the application's command dispatcher runs it
      if (HWND main = BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr)
        PostMessageA(main, WM_COMMAND, cmFindInFiles, 0);
      break;
    default: return;
  }
  command = 0;
}

void TTableView::OnCommand(TMessage& msg) {
  uint16_t command = msg.WParamLo();
  // Both parts are needed: an accelerator has a nonzero high word but no LParam, and must still
  // run as a command.
  if (msg.LParam != 0 && HIWORD(msg.WParam) != 0) {  // a control's notification
    TDocWindow::OnCommand(msg);
    return;
  }
  TableViewHideHint(this);
  switch (command) {
    case cmHideColumn:
    case cmDefaultWidth:
    case cmDefaultWidths:
    case cmHeaderSortUp:
    case cmHeaderSortDown:
    case cmHeaderUnsorted: {
      // The menu's column serves one command only and is reset at once, so a later command cannot
      // act on a column left over from an earlier menu.
      int column = MenuColumn;
      MenuColumn = -1;
      // Width 0 hides the column and -1 brings back its default width. The range test keeps out
      // both -1, when no column was chosen, and columns beyond the array.
      if (command == cmHideColumn && column >= 0 && column < kMaxUserColumns) UserWidths[column] = 0;
      if (command == cmDefaultWidth && column >= 0 && column < kMaxUserColumns) UserWidths[column] = -1;
      if (command == cmDefaultWidths) UserWidths.fill(-1);
      if (command == cmHeaderSortUp || command == cmHeaderSortDown) {
        SortColumn = column;
        SortDescending = command == cmHeaderSortDown;
        TableViewReload(this);
      }
      if (command == cmHeaderUnsorted && SortColumn >= 0) {
        SortColumn = -1;
        SortDescending = false;
        TableViewReload(this);
      }
      FullRepaint = true;
      TableViewInvalidate(this, true);
      if (HWnd) UpdateWindow(HWnd);
      return;
    }
    case cmReloadView: TableViewReload(this); return;
    default: break;
  }
  // Numbers from 45000 up are forced, so they skip CommandEnabled here. What nobody handles goes
  // on to the base class.
  if (command != 0 && ExecuteCommand(this, command, command >= 45000)) return;
  TDocWindow::OnCommand(msg);
}

// ---- keys ----
static bool RunKeyCommand(TTableView* view, uint16_t command) { return ExecuteCommand(view, command, false); }

void TTableView::OnKeyDown(TMessage& msg) {
  if (!InputAllowed() || Reloading) {
    DefaultProc(msg);
    return;
  }
  TableViewHideHint(this);
  bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
  int key = int(msg.WParam);
  bool handled = true;
  switch (key) {
    case VK_BACK:
      // Backspace must return here: the common ending passes 0 to the search, the same call Escape
      // uses to drop the typed text.
      TableViewIncrementalSearch(this, 1);
      msg.Result = 0;
      return;
    case VK_TAB:
      // A nonzero answer from the parent means that it did not take the Tab key, which then gets
      // the default processing.
      if (HWnd && GetParent(HWnd) && SendMessageA(GetParent(HWnd), WM_KEYDOWN, msg.WParam, msg.LParam) != 0)
        handled = false;
      break;
    case VK_RETURN:
      if (ctrl)
        handled = RunKeyCommand(this, cmOpenSecond);
      else if ((StyleWord & tvsAppendRow) && CurRow == RowCount())
        handled = RunKeyCommand(this, cmNewRow);
      else if ((StyleWord & tvsFolders) && IsFolderRow(CurRow))
        TableViewEnterLevel(this, CurRow);
      else
        handled = RunKeyCommand(this, cmOpenRow);
      break;
    case VK_ESCAPE:
      // Escape undoes one thing per press, innermost first: a column resize, the typed search
      // text, one folder level, and only then the dialog that holds the view.
      if (ResizeColumn >= 0) {
        ResizeColumn = -1;
        ReleaseCapture();
        TableViewInvalidate(this, true);
      } else if (!SearchText.Empty()) {
        TableViewIncrementalSearch(this, 0);
      } else if ((StyleWord & tvsFolders) && Level > 0) {
        TableViewLeaveLevel(this);
      } else if (ViewKind == 2 && HWnd) {
        HWND dialog = TableViewFrame(this);
        // The cancel is posted, not sent, so the dialog acts on it after this key handler has
        // finished with the view.
        if (dialog) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      } else {
        handled = false;
      }
      break;
    case VK_PRIOR:
    case VK_NEXT:
      if (ctrl) {
        // The move takes a difference, not a target: from row 7 of 20, Ctrl+PgUp passes -7 and
        // Ctrl+PgDn 20 - 1 - 7 = 12, which ends on row 19.
        TableViewGoToScroll(this, 0, key == VK_PRIOR ? -CurRow : TableViewDisplayRows(this) - 1 - CurRow);
      } else {
        // A page is one row less than is visible, so one row stays as a link: rows 10 to 29 give a
        // step of 19. The minimum of 1 keeps the key working when only one row fits.
        int page = std::max(1, LastRow - TopRow);
        Move(this, 0, key == VK_PRIOR ? -page : page, shift);
      }
      break;
    case VK_END: TableViewGoToScroll(this, Columns - 1 - CurColumn, 0); break;
    case VK_HOME: TableViewGoToScroll(this, -CurColumn, 0); break;
    case VK_LEFT:
    case VK_RIGHT:
      if (ctrl) {
        int next = std::clamp(FindColumn + (key == VK_LEFT ? -1 : 1), 0, std::max(0, Columns - 1));
        if (next != FindColumn) {
          FindColumn = next;
          SetFindDialogCaption(this);
          TableViewInvalidate(this, true);
        }
      } else {
        Move(this, key == VK_LEFT ? -1 : 1, 0, shift);
      }
      break;
    case VK_UP:
    case VK_DOWN:
      // With Ctrl nothing moves, yet the key still counts as handled.
      if (!ctrl) Move(this, 0, key == VK_UP ? -1 : 1, shift);
      break;
    case VK_INSERT: handled = RunKeyCommand(this, ctrl ? cmCopy : shift ? cmPaste : cmInsertRow); break;
    case VK_DELETE: handled = RunKeyCommand(this, shift ? cmCut : cmDeleteSelection); break;
    case VK_F4: handled = RunKeyCommand(this, cmEditRow); break;
    case VK_F7: handled = RunKeyCommand(this, cmNewRow); break;
    case VK_F8: handled = RunKeyCommand(this, cmDeleteSelection); break;
    default:
      if (ctrl && key == 'F') handled = RunKeyCommand(this, cmFind);
      else if (ctrl && key == 'H') handled = RunKeyCommand(this, cmReplace);
      else if (ctrl && key == 'V') handled = RunKeyCommand(this, cmPaste);
      else if (ctrl && key == 'X') handled = RunKeyCommand(this, cmCut);
      else if (ctrl && key == 'C' && (ViewKind == 2 || (TableViewCtrlCCopies && TableViewCtrlCCopies())))
        handled = RunKeyCommand(this, cmCopy);
      else handled = false;
      break;
  }
  // A key whose command was refused or not handled arrives here too, so it gets the default
  // processing and leaves the typed search text alone.
  if (!handled) {
    DefaultProc(msg);
    return;
  }
  TableViewIncrementalSearch(this, 0);
  msg.Result = 0;
}

void TTableView::OnSysKeyDown(TMessage& msg) { msg.Result = 0; }

void TTableView::OnChar(TMessage& msg) {
  // The unsigned cast keeps characters above 127 positive; as signed values they would fail the
  // test for 32 and could not be searched for.
  auto ch = static_cast<unsigned char>(msg.WParam);
  if (ch >= 32 && InputAllowed() && TableViewIncrementalSearch(this, char(ch))) {
    msg.Result = 0;
    return;
  }
  DefaultProc(msg);
}

// ---- focus ----
void TTableView::OnSetFocus(TMessage& msg) {
  ActiveTableView = this;
  // The frame gives the focus back to the pane that had it last (a split
  // window's lower pane too), not to its first view.
  if (auto* frame = dynamic_cast<TWindow*>(Parent); frame && frame->HWnd == GetParent(HWnd)) frame->FocusChild = HWnd;
  FullRepaint = true;
  TableViewInvalidate(this, true);
  msg.Result = 0;
}

void TTableView::OnKillFocus(TMessage& msg) {
  TableViewHideHint(this);
  if (!FullRepaint) TableViewInvalidate(this, false);
  FullRepaint = true;
  msg.Result = 0;
}

// ---- mouse ----
// One step of a drag: the current cell moves to (column, row) and, with
// block selection, the block's end follows it (its anchor set at the first step).
static bool DragStep(TTableView* view, int column, int row, bool& first) {
  // Mouse movement within the current cell does nothing, so a slightly shaky click never starts a
  // block.
  if (column == view->CurColumn && row == view->CurRow) return false;
  if ((view->StyleWord & tvsBlocks) && first) {
    view->AnchorColumn = view->CurColumn;
    view->AnchorRow = view->CurRow;
  }
  first = false;
  bool changed = TableViewSetCurrent(view, column, row, true);
  if (view->StyleWord & tvsBlocks) {
    view->EndColumn = view->CurColumn;
    view->EndRow = view->CurRow;
  }
  view->SelectionChanged();
  if (changed) {
    TableViewInvalidate(view, true);
    // Painting at once keeps the picture in step with the mouse; a paint message would otherwise
    // wait until the queue has no mouse moves left.
    UpdateWindow(view->HWnd);
  }
  return changed;
}

// The mouse outside the client area: one row or column further towards it.
static bool ScrollTowards(TTableView* view, POINT p, const RECT& client, bool& first) {
  int column = view->CurColumn, row = view->CurRow;
  int fixed = std::min(view->FixedColumnCount(), view->Columns);
  // The step starts from the visible edge, not from the current cell: with CurRow 5 and LastRow 20
  // the target is row 21, so the first step already scrolls.
  if (p.y >= client.bottom) row = std::max(view->CurRow, view->LastRow) + 1;
  else if (p.y < client.top) row = std::min(view->CurRow, view->TopRow) - 1;
  if (p.x >= client.right) column = std::max(view->CurColumn, view->LastColumn) + 1;
  else if (p.x < client.left) column = std::min(view->CurColumn, fixed + view->FirstColumn) - 1;
  // At the end of the table the clamped target equals the current cell. DragStep then answers
  // false and DragLoop waits instead of spinning.
  column = std::clamp(column, 0, std::max(0, view->Columns - 1));
  row = std::clamp(row, 0, std::max(0, TableViewDisplayRows(view) - 1));
  return DragStep(view, column, row, first);
}

// Follows the mouse while the button is held: inside the client area the
// current cell goes to the cell under it; outside, the view scrolls towards
// it, waiting 100 ms between steps while the mouse is near the edge.
static void DragLoop(TTableView* view) {
  SetCapture(view->HWnd);
  bool first = true;
  bool outside = false;
  POINT last{};
  int nearDistance = GetSystemMetrics(SM_CYCAPTION);
  RECT client{};
  for (;;) {
    // Any window that takes the capture ends the drag, for example a dialog opened by a message
    // dispatched below.
    if (GetCapture() != view->HWnd) break;
    GetClientRect(view->HWnd, &client);
    MSG m{};
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // The button release is consumed here and not dispatched, so it does not reach OnLButtonUp.
      if (m.message == WM_LBUTTONUP) break;
      if (m.message != WM_MOUSEMOVE || m.hwnd != view->HWnd) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
        continue;
      }
      last = POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      outside = !PtInRect(&client, last);
      if (outside) {
        ScrollTowards(view, last, client, first);
        continue;
      }
      int shownColumn, shownRow, column, row;
      POINT offset;
      if (TableViewHitTest(view, last, shownColumn, shownRow, offset) &&
          TableViewDisplayToCell(view, shownColumn, shownRow, column, row) && shownRow > 0)
        DragStep(view, column, row, first);
      continue;
    }
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) break;  // released outside our queue
    if (!outside) {
      WaitMessage();
      continue;
    }
    // The distance in pixels beyond the nearest client edge: with client.bottom 400 and the mouse
    // at y 410 it is 410 - 399 = 11. Below a caption's height the scrolling is paced, farther out
    // it runs without a pause.
    int distance = std::max({client.top - last.y, last.y - (client.bottom - 1), client.left - last.x,
                             last.x - (client.right - 1), 0L});
    bool moved = ScrollTowards(view, last, client, first);
    if (!moved || distance < nearDistance) MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  if (GetCapture() == view->HWnd) ReleaseCapture();
}

void TTableView::OnLButtonDown(TMessage& msg) {
  TableViewHideHint(this);
  if (Reloading) {
    DefaultProc(msg);
    return;
  }
  if (GetCapture()) return;
  POINT p{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
  int shownColumn, shownRow;
  POINT offset;
  if (!TableViewHitTest(this, p, shownColumn, shownRow, offset)) {
    DefaultProc(msg);
    return;
  }
  int column = -1, row = -1;
  bool onData = TableViewDisplayToCell(this, shownColumn, shownRow, column, row);
  SIZE ch = TableViewCharSize(this);
  ClickedColumn = onData ? column : -1;
  ClickedLine = offset.y / std::max<LONG>(1, ch.cy);
  TViewCellEditor* editor = CellEditor;
  // This compares with the previous target row, so it must come before TargetRow takes the clicked
  // row.
  if (editor) editor->ClickedOnEditedRow = shownRow > 0 && row == TargetRow;
  if (shownRow > 0) TargetRow = row;
  if (!HasFocus()) {
    // A click that leaves the cell editor's control goes on at once; any
    // other first click only brings the focus.
    HWND focus = GetFocus();
    const bool inEditor = editor && editor->Editor && editor->Editor->HWnd && focus &&
                          (focus == editor->Editor->HWnd || IsChild(editor->Editor->HWnd, focus));
    if (!inEditor) {
      SetFocus(HWnd);
      return;
    }
    // A header click does not move the current cell, so TableViewSetCurrent would not store the
    // edited row; it is stored here before the focus leaves the editor.
    if (shownRow == 0 && (editor->Options & ceStoreOnLeave)) editor->CommitRow(false, true);
    SetFocus(HWnd);
    // Moving the focus runs other handlers, which may have destroyed this window.
    if (!HWnd || !IsWindow(HWnd)) return;
  }
  if (shownRow == 0) {
    if (onData) {
      FindColumn = column;
      SetFindDialogCaption(this);
      TableViewInvalidate(this, true);
    } else if ((StyleWord & tvsFolders) && Level > 0 && shownColumn == 1) {
      // The header's return picture goes up one folder.
      TableViewLeaveLevel(this);
    }
    return;
  }
  bool onPointer = !onData;
  if (onPointer) {
    // The pointer and folder columns hold no data cell, so the row is looked up through the first
    // displayed data column, whose index is PointerColumns.
    column = CurColumn;
    TableViewDisplayToCell(this, PointerColumns, shownRow, column, row);
  }
  // While a row is added, the other rows wait.
  if (CellEditor && CellEditor->IsAppending() && row != CellEditor->Row) {
    // TargetRow was already set to the clicked row above and is put back, since the click is
    // refused.
    TargetRow = CurRow;
    return;
  }
  // Both facts must be read before TableViewGoTo, which moves the current cell and may remove the
  // block.
  bool blockBefore = TableViewHasBlock(this);
  bool sameCell = onData && column == CurColumn && row == CurRow;
  const bool onFolderColumn = onPointer && (StyleWord & tvsFolders) && shownColumn == 1;
  TableViewGoTo(this, column, row);
  // The first click on a cell only selects it; a click on the cell that is already current opens
  // it. On the pointer column only the append row opens.
  bool opening = sameCell && !blockBefore;
  if (onPointer) opening = (StyleWord & tvsAppendRow) && row == RowCount() && row == CurRow;
  TCellRange before{};
  TableViewSelection(this, before);
  DragLoop(this);
  TCellRange after{};
  bool blockNow = TableViewSelection(this, after);
  bool dragged = blockNow && (after.Left != before.Left || after.Top != before.Top || after.Right != before.Right ||
                              after.Bottom != before.Bottom);
  if (dragged) return;
  if (onFolderColumn && !blockNow && CurRow < RowCount()) {
    if (IsFolderRow(CurRow)) TableViewEnterLevel(this, CurRow);
    else ExecuteCommand(this, cmOpenSecond, true);
    return;
  }
  // A click that left the block as it was removes it.
  if (blockBefore) {
    // A move to another cell has already removed the old block, so what is left here is the click
    // on the current cell itself.
    if (TableViewHasBlock(this)) TableViewClearBlock(this);
    return;
  }
  if (!opening) return;
  OpeningByClick = true;
  if (CurRow < RowCount()) {
    // When no one handles the forced open command, the click counts as choosing the row and the
    // dialog that holds the view is told.
    if (!ExecuteCommand(this, cmOpenRow, true)) TableViewNotifyHost(this);
  } else {
    ExecuteCommand(this, cmNewRow, false);
  }
  OpeningByClick = false;
}

// The document window that holds the view comes forward, as a left click
// brings it (Wine's MDI child does not answer a right click so).
static void ActivateHoldingMdiChild(HWND view) {
  for (HWND child = view; child; child = GetParent(child)) {
    HWND parent = GetParent(child);
    char name[16] = {};
    // The buffer cuts longer class names to 15 characters, which is enough, as those cannot equal
    // the 9 characters compared with.
    if (!parent || !GetClassNameA(parent, name, sizeof name) || lstrcmpiA(name, "MDIClient") != 0) continue;
    if (HWND(SendMessageA(parent, WM_MDIGETACTIVE, 0, 0)) != child) SendMessageA(parent, WM_MDIACTIVATE, WPARAM(child), 0);
    return;
  }
}

void TTableView::OnRButtonDown(TMessage& msg) {
  TableViewHideHint(this);
  // The view clicked takes the keys typed next (a split window's lower pane
  // too), as after a left click.
  if (!HasFocus() && HWnd) {
    ActivateHoldingMdiChild(HWnd);
    SetFocus(HWnd);
  }
  POINT p{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
  int shownColumn, shownRow, column, row;
  POINT offset;
  // The cell under the mouse becomes current, so a command chosen next acts on it. A right click
  // on the cell that is already current keeps the block.
  if (TableViewHitTest(this, p, shownColumn, shownRow, offset) && shownRow > 0 &&
      TableViewDisplayToCell(this, shownColumn, shownRow, column, row))
    TableViewGoTo(this, column, row);
  msg.Result = 0;
}

void TTableView::OnMouseWheel(TMessage& msg) {
  TMessage line = msg;
  line.Message = WM_VSCROLL;
  // The high word must be read as signed: one notch down is -120, which as an unsigned word would
  // be 65416 and scroll up. Each message scrolls one line, whatever its size.
  line.WParam = short(HIWORD(msg.WParam)) > 0 ? SB_LINEUP : SB_LINEDOWN;
  line.LParam = 0;
  OnVScroll(line);
  msg.Result = 0;
}

// ---- status items ----
std::vector<std::string> TTableView::StatusItems() {
  std::vector<std::string> items;
  if (StyleWord & tvsRowCursor) {
    char text[64];
    TCellRange range{};
    int count = RowCount();
    // Rows are shown counting from 1: a block from row 2 to 4 in a list of 20 gives "3-5(3)/20".
    // An empty list leaves out the part after the slash.
    if (TableViewSelection(this, range))
      std::snprintf(text, sizeof text, "%d-%d(%d)", range.Top + 1, range.Bottom + 1, range.Bottom - range.Top + 1);
    else if (CurRow >= count && (StyleWord & tvsAppendRow))
      // The append row's mark: the locale's text 11009 is the database
      // folder chooser's caption, which would say nothing here.
      std::snprintf(text, sizeof text, "*");
    else
      std::snprintf(text, sizeof text, "%d", CurRow + 1);
    std::string item = text;
    if (count > 0) item += "/" + std::to_string(count);
    items.push_back(item);
  }
  if (StyleWord & tvsStatusSum) {
    std::string sum = TableViewStatusSum(this);
    if (!sum.empty()) items.push_back(sum);
  }
  return items;
}

namespace {

// Cells show at most six decimals: the status sum counts millionths.
constexpr int kSumDecimals = 6;

// The cell's number as an exact count of millionths: the fewest decimals
// (up to six) that give the number back, so 179.19 counts 179190000 and
// sums of money never pick up a double's error. False when it does not fit.
bool ExactMillionths(double x, std::int64_t& units) {
  long double scale = 1;
  for (int decimals = 0; decimals <= kSumDecimals; ++decimals, scale *= 10) {
    std::int64_t scaled = 0;
    if (!RoundToWholeUnits(x * scale, scaled)) return false;
    // The number must survive the way back at this many decimals, except at six, where the rounded
    // value is taken. 0.25 fails at 0 and 1 decimals and passes at 2 with 25, which the loop below
    // pads to 250000.
    if (decimals < kSumDecimals && static_cast<double>(scaled / scale) != x) continue;
    for (int i = decimals; i < kSumDecimals; ++i)
      if (__builtin_mul_overflow(scaled, 10, &scaled)) return false;
    units = scaled;
    return true;
  }
  return false;
}

// The sum of the selection's numbers: exact while it fits, else as floats.
class StatusSum {
 public:
  void Add(double x) {
    std::int64_t units = 0;
    // Once exact_ is false it stays so and units_ no longer counts. The float sum runs along from
    // the first number, so the fallback is complete at any point.
    exact_ = exact_ && ExactMillionths(x, units) && !__builtin_add_overflow(units_, units, &units_);
    float_ += x;
  }
  std::string Text() const {
    ShortStr text;
    if (exact_)
      ScaledToTextGrouped(text, units_, kSumDecimals);
    else
      FloatToTextGrouped(text, static_cast<double>(float_));
    return text.Str();
  }

 private:
  bool exact_ = true;
  std::int64_t units_ = 0;
  long double float_ = 0;
};

}  // namespace

std::string TableViewStatusSum(TTableView* view) {
  TCellRange range{};
  TableViewSelection(view, range);
  StatusSum first, second;
  bool any = false, two = false;
  for (int c = range.Left; c <= range.Right; ++c) {
    // Only columns of kind 1 are summed. The rows may include the append row, so NumericValue must
    // cope with a row equal to RowCount.
    if (view->ColumnKind(c) != 1) continue;
    for (int r = range.Top; r <= range.Bottom; ++r) {
      double a = 0, b = 0;
      int given = view->NumericValue(c, r, a, b);
      // One cell that stops the sum discards everything added so far, so no partial sum is ever
      // shown.
      if (given < 0) return {};
      if (given >= 1) {
        first.Add(a);
        any = true;
      }
      if (given >= 2) {
        second.Add(b);
        two = true;
      }
    }
  }
  if (!any) return {};
  std::string item = "=" + first.Text();
  if (two) item += "/" + second.Text();
  if (item.size() > 63) item.resize(63);
  return item;
}

std::vector<std::string> TableViewStatusLine(TTableView* view) {
  std::vector<std::string> items;
  if (!view->SearchText.Empty()) items.push_back(LoadResString(kSearchCaptionText).Str() + ":" + view->SearchText.Str());
  // The typed search text is shown in any state, but the view's own items are asked for only when
  // its data is loaded and not being reloaded.
  if (!view->Reloading && !view->LoadFailed)
    for (auto& item : view->StatusItems()) items.push_back(item);
  return items;
}
