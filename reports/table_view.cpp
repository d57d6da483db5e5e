// The table view window: construction, message routing, reload, scrolling,
// folder levels and the defaults of the view's own operations.
#include "reports/table_view.h"
#include "reports/view_cell_editor.h"

#include <windowsx.h>

#include <algorithm>

#include "core/message_box.h"
#include "core/std_fonts.h"
#include "reports/table_status_bar.h"
#include "reports/table_view_modal.h"

// Runs the window of a scrollable table whose contents come from virtual methods that a derived
// view overrides; the defaults here describe an empty table. Dispatch sends window messages to
// handlers, while TableViewReload loads the data, recounts rows and columns, clamps the saved
// positions and asks for a repaint. Scrolling changes FirstColumn and TopRow, and relies on
// LastColumn and LastRow to tell what is in sight. Entering a folder pushes the position on
// LevelStack and reloads; leaving pops it, restores it and reloads. The view owns its mark
// bitmaps, private font, paint buffer, cell editor and stacked positions.
TTableView* ActiveTableView = nullptr;
TTableViewOptions TableViewOptions;
std::string TTableView::SettingsFile;

namespace {

// The marks of the pointer and folder columns, drawn in code: the program
// has no resource script of its own for them, and only their shapes and
// roles matter. They are drawn on a 10-pixel grid, scaled up on screens of
// 120 or more pixels per inch.
enum MarkKind { kMarkPointer, kMarkModified, kMarkPlus, kMarkFolder, kMarkReturn };

int MarkScale() {
  int dpi = GetScreenDpiY();
  // Below 120 the marks keep their 10 pixels; at 120 a mark is 10 * 120 / 96 = 12 pixels wide.
  return dpi >= 120 ? dpi : 96;
}

HBITMAP MakeMarkBitmap(MarkKind kind) {
  const int dpi = MarkScale();
  auto at = [dpi](int units) { return units * dpi / 96; };
  const int size = at(10);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, since a new memory context holds a monochrome bitmap and would
  // give a monochrome mark.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, size, size};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  COLORREF colour = kind == kMarkModified ? RGB(128, 0, 0) : kind == kMarkFolder ? RGB(192, 160, 0) : RGB(0, 0, 0);
  HBRUSH ink = CreateSolidBrush(colour);
  HGDIOBJ oldBrush = SelectObject(dc, ink);
  // Only the folder gets an outline; the other shapes are filled without a border.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(kind == kMarkFolder ? BLACK_PEN : NULL_PEN));
  switch (kind) {
    case kMarkPlus: {
      RECT h{at(1), at(4), at(9), at(6)}, v{at(4), at(1), at(6), at(9)};
      FillRect(dc, &h, ink);
      FillRect(dc, &v, ink);
      break;
    }
    case kMarkFolder: {  // a folder with its tab
      POINT p[6] = {{at(0), at(2)}, {at(4), at(2)}, {at(5), at(3)}, {at(9), at(3)}, {at(9), at(8)}, {at(0), at(8)}};
      Polygon(dc, p, 6);
      break;
    }
    case kMarkReturn: {  // an arrow up and to the left: back to the level above
      POINT p[3] = {{at(5), at(0)}, {at(9), at(4)}, {at(1), at(4)}};
      Polygon(dc, p, 3);
      RECT stem{at(4), at(4), at(6), at(9)};
      FillRect(dc, &stem, ink);
      break;
    }
    case kMarkModified: {  // the pointer with a bar: the row holds changes not yet stored
      POINT p[3] = {{at(3), at(1)}, {at(8), at(5)}, {at(3), at(9)}};
      Polygon(dc, p, 3);
      RECT bar{at(0), at(1), at(2), at(9)};
      FillRect(dc, &bar, ink);
      break;
    }
    case kMarkPointer: {  // a triangle pointing right
      POINT p[3] = {{at(2), at(1)}, {at(8), at(5)}, {at(2), at(9)}};
      Polygon(dc, p, 3);
      break;
    }
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(ink);
  // The bitmap must leave the context before it is handed out, as a bitmap can be selected into
  // one context at a time. The caller owns it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

int MarkWidth(HBITMAP bitmap) {
  BITMAP info{};
  return bitmap && GetObjectA(bitmap, sizeof info, &info) ? info.bmWidth : 0;
}

bool ParentChainReachesMain(TWindowBase* parent) {
  HWND main = BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr;
  if (!main) return false;
  // The walk starts at the parent's own handle, so a view placed directly in the main window
  // counts too. Without a main window the answer is false.
  for (HWND h = parent ? parent->HWnd : nullptr; h; h = GetParent(h))
    if (h == main) return true;
  return false;
}

}  // namespace

static void SyncCaption(TTableView* view);

TTablePosition::TTablePosition(TTableView* view)
    : Column(view->CurColumn), Row(view->CurRow), FirstColumn(view->FirstColumn), TopRow(view->TopRow) {
  // Saving also sends the view back to its first cell, so making a position is not a mere read.
  // RestoreTo undoes this.
  view->CurColumn = view->CurRow = view->FirstColumn = view->TopRow = 0;
}

void TTablePosition::RestoreTo(TTableView* view) const {
  view->CurColumn = Column;
  view->CurRow = Row;
  view->FirstColumn = FirstColumn;
  view->TopRow = TopRow;
}

void TablePositionRestore(const TTablePosition& position, TTableView* view) { position.RestoreTo(view); }

TTableView::TTableView(TWindowBase* parent, uint16_t style) : TDocWindow(parent, nullptr) {
  // A width of -1 means the user set none; 0 is a real width, as ColumnPixels tests for >= 0.
  UserWidths.fill(-1);
  ShownDataColumn.fill(-1);
  // While input is blocked, a view outside the main window would be unusable. It takes the input
  // state over, and the destructor gives back the saved count and window.
  if (!InputAllowed() && !ParentChainReachesMain(parent)) {
    TInputState taken = TakeOverInputState();
    TookInput = true;
    TakenCount = taken.DisableCount;
    TakenWindow = taken.DisabledWindow;
  }
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
  StyleWord = style;
  PointerBitmap = MakeMarkBitmap(kMarkPointer);
  ModifiedBitmap = MakeMarkBitmap(kMarkModified);
  PlusBitmap = MakeMarkBitmap(kMarkPlus);
  SplitCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZEWE));
  if (style & tvsFolders) {
    PointerColumns = 2;
    FolderBitmap = MakeMarkBitmap(kMarkFolder);
    ReturnBitmap = MakeMarkBitmap(kMarkReturn);
    // FolderWidth is set only for folder views, and TableViewScrollIntoView reads a nonzero value
    // as a sign that the second mark column exists.
    FolderWidth = std::max(MarkWidth(FolderBitmap), MarkWidth(ReturnBitmap)) + 6;
  }
  PointerWidth = std::max(MarkWidth(PlusBitmap), MarkWidth(PointerBitmap)) + 6;
  FindRecord.Flags = FR_DOWN;
}

TTableView::~TTableView() {
  // The editor goes first, while the window that holds its control and the view it refers to still
  // exist.
  delete CellEditor;
  CellEditor = nullptr;
  if (ActiveTableView == this) ActiveTableView = nullptr;
  // The bar may outlive the view; from here on it shows no items.
  if (StatusBar) StatusBar->ForgetView();
  if (TookInput) RestoreInputState(TInputState{TakenCount, TakenCount == 0, TakenWindow});
  TableViewHideHint(this);
  for (TTablePosition* p : LevelStack) delete p;
  LevelStack.clear();
  for (HBITMAP* b : {&PointerBitmap, &ModifiedBitmap, &PlusBitmap, &FolderBitmap, &ReturnBitmap})
    if (*b) DeleteObject(*b);
  if (PrivateFont) DeleteObject(PrivateFont);
  if (BufferDc) {
    // The old bitmap goes back into the context first, because BufferBitmap cannot be deleted
    // while it is selected.
    SelectObject(BufferDc, BufferOldBitmap);
    DeleteDC(BufferDc);
  }
  if (BufferBitmap) DeleteObject(BufferBitmap);
  // The handle goes while this type can still answer its last messages.
  if (HWnd) DestroyWindow(HWnd);
}

bool TTableView::HasFocus() const { return HWnd && GetFocus() == HWnd; }

const char* TTableView::ClassName() { return "LvTabl01"; }

void TTableView::FillClassInfo(WNDCLASSEXA& info) {
  TDocWindow::FillClassInfo(info);
  info.style |= CS_HREDRAW | CS_VREDRAW;
  // With no class brush Windows does not clear the window before a paint, which would flicker.
  info.hbrBackground = nullptr;
}

bool TTableView::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_DESTROY: OnDestroy(msg); return true;
    case WM_SIZE: OnSize(msg); return true;
    case WM_SETFOCUS: OnSetFocus(msg); return true;
    case WM_KILLFOCUS: OnKillFocus(msg); return true;
    case WM_ERASEBKGND: OnEraseBackground(msg); return true;
    case WM_SETCURSOR: OnSetCursor(msg); return true;
    case WM_GETDLGCODE: OnGetDlgCode(msg); return true;
    case WM_KEYDOWN: OnKeyDown(msg); return true;
    case WM_CHAR: OnChar(msg); return true;
    case WM_SYSKEYDOWN: OnSysKeyDown(msg); return true;
    case WM_COMMAND: OnCommand(msg); return true;
    case WM_TIMER: OnTimer(msg); return true;
    case WM_HSCROLL: OnHScroll(msg); return true;
    case WM_VSCROLL: OnVScroll(msg); return true;
    case WM_MOUSEMOVE: OnMouseMove(msg); return true;
    case WM_LBUTTONDOWN: OnLButtonDown(msg); return true;
    case WM_LBUTTONUP: OnLButtonUp(msg); return true;
    case WM_RBUTTONDOWN: OnRButtonDown(msg); return true;
    case WM_MOUSEWHEEL: OnMouseWheel(msg); return true;
    default: break;
  }
  // This message number is a variable and so cannot be a case label. It counts only while the find
  // dialog is open.
  if (FindDialogMessage && msg.Message == FindDialogMessage && FindDialog) {
    OnFindMessage(this, reinterpret_cast<FINDREPLACEA*>(msg.LParam));
    msg.Result = 0;
    return true;
  }
  return TDocWindow::Dispatch(msg);
}

// The Edit popup: the submenu of the main window's menu that holds Cut,
// its items enabled as the view answers, commands sent to the view.
static void ShowEditPopup(TTableView* view, POINT screen) {
  HWND main = BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr;
  HMENU bar = main ? GetMenu(main) : nullptr;
  if (!bar) return;
  HMENU edit = nullptr;
  for (int i = 0; i < GetMenuItemCount(bar) && !edit; ++i) {
    HMENU sub = GetSubMenu(bar, i);
    // The submenu is found by a command it holds, not by its position, so the menu bar may be
    // rearranged freely.
    if (sub && GetMenuState(sub, cmCut, MF_BYCOMMAND) != UINT(-1)) edit = sub;
  }
  if (!edit) return;
  for (int i = 0; i < GetMenuItemCount(edit); ++i) {
    UINT id = GetMenuItemID(edit, i);
    // GetMenuItemID gives -1 for a submenu and 0 for a separator; neither has a command to ask
    // about.
    if (id != UINT(-1) && id != 0)
      EnableMenuItem(edit, UINT(i), MF_BYPOSITION | (view->CommandEnabled(uint16_t(id)) ? MF_ENABLED : MF_GRAYED));
  }
  // Choices arrive at the view as WM_COMMAND. The popup still belongs to the main menu, so it is
  // not destroyed here.
  TrackPopupMenu(edit, TPM_RIGHTBUTTON, screen.x, screen.y, 0, view->HWnd, nullptr);
}

POINT TTableView::ContextMenuPoint() {
  RECT cell{};
  // Fixed columns stay in place, and the others shift by FirstColumn. With 1 fixed column,
  // FirstColumn 3 and CurColumn 5, the cell is the shown column 2, counted after the mark columns.
  // Shown row 0 is the header, hence the + 1 for the row below. If the cell has no rectangle, the
  // point near the client corner serves.
  int column = CurColumn - (CurColumn >= FixedColumnCount() ? FirstColumn : 0);
  POINT p{1, 1};
  if (TableViewCellRect(this, PointerColumns + column, CurRow - TopRow + 1, cell))
    p = POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  if (HWnd) ClientToScreen(HWnd, &p);
  return p;
}

void TTableView::DefaultProc(TMessage& msg) {
  if (msg.Message == WM_KEYDOWN && msg.WParam == VK_APPS) {
    ShowEditPopup(this, ContextMenuPoint());
    msg.Result = 0;
    return;
  }
  if (msg.Message == WM_RBUTTONUP) {
    POINT p{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
    int shownColumn, shownRow;
    POINT offset;
    // Shown row 0 is the header, which has a menu of its own and takes client coordinates; the
    // Edit popup needs screen coordinates.
    if (TableViewHitTest(this, p, shownColumn, shownRow, offset) && shownRow == 0) {
      TableViewHeaderMenu(this, p);
    } else {
      ClientToScreen(HWnd, &p);
      ShowEditPopup(this, p);
    }
    msg.Result = 0;
    return;
  }
  TDocWindow::DefaultProc(msg);
}

void TTableView::AfterCreate() {
  TDocWindow::AfterCreate();
  // A page as large as the range hides the horizontal bar until a layout shows that columns do not
  // fit.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 1, 1, 1, 0, 0};
  SetScrollInfo(HWnd, SB_HORZ, &info, FALSE);
  SyncCaption(this);
}

bool TTableView::CanClose() {
  // This happens before the questions below, so the edit is gone even when the close is then
  // refused.
  if (CellEditor) CellEditor->End();  // a cell edit is dropped, not stored
  if (!TDocWindow::CanClose()) return false;
  // A running command holds back the close except in an embedded view (ViewKind 2); a reload holds
  // back both kinds.
  if (CommandBusy && ViewKind != 2) return false;
  return !Reloading;
}

void TTableView::OnDestroy(TMessage& msg) {
  delete CellEditor;  // its control is a child of this window
  CellEditor = nullptr;
  if (FindDialog) {
    // The hook goes before the dialog does, and clearing FindDialog stops Dispatch from treating
    // later messages as the dialog's.
    if (ViewKind == 2) RemoveFindHook();
    DestroyWindow(FindDialog);
    FindDialog = nullptr;
  }
  TDocWindow::OnDestroy(msg);
}

static int LowestTopShowing(TTableView* view, int row, int clientHeight);

void TTableView::OnSize(TMessage& msg) {
  TableViewHideHint(this);
  FullRepaint = true;
  TDocWindow::OnSize(msg);
  // A current row in sight stays in sight when the view gets shorter (the
  // split window's lower pane, a maximised frame).
  const int height = HIWORD(msg.LParam);
  // LastRow still describes the layout before the resize, so this asks whether the current row was
  // in sight until now. A row scrolled away on purpose is not pulled back.
  if (msg.WParam != SIZE_MINIMIZED && height > 0 && CurRow >= TopRow && CurRow <= LastRow) {
    const int top = std::max(TopRow, LowestTopShowing(this, CurRow, height));
    if (top != TopRow) {
      // LastRow drops to the top row because its old value belonged to the former layout.
      TopRow = LastRow = std::min(top, CurRow);
      UpdateScrollBars(false);
    }
  }
}

void TTableView::OnGetDlgCode(TMessage& msg) { msg.Result = DLGC_WANTALLKEYS; }

void TTableView::OnEraseBackground(TMessage& msg) {
  FullRepaint = true;
  // Claims the background as erased though nothing was drawn; the full repaint covers it instead.
  msg.Result = 1;
}

void TTableView::OnTimer(TMessage& msg) {
  if (msg.WParam == kHintTimer) {
    TableViewHintTimer(this);
    msg.Result = 0;
    return;
  }
  DefaultProc(msg);
}

// ---- defaults of the view's own operations ----
const char* TTableView::SettingsSection() { return nullptr; }
TStringValueNode* TTableView::CellItem(int, int) { return nullptr; }
TStringValueNode* TTableView::RowItems(int) { return nullptr; }
ShortStr TTableView::GetTitle() { return {}; }
int TTableView::ColumnCount() {
  // Counts the items of the header row, so a view that supplies its header needs no count of its
  // own. The list belongs to the caller and is freed here.
  TStringValueNode* header = RowItems(kHeaderRow);
  int count = ListCount(header);
  ListFreeAll(header);
  return count;
}
int TTableView::RowCount() { return 0; }
uint8_t TTableView::ColumnKind(int) { return 0; }
int TTableView::FixedColumnCount() { return 0; }
bool TTableView::CanOpenCurrent() {
  if (!TableViewOnDataRow(this)) return false;
  // On a folder row, asking whether the row can be opened enters the folder and answers false, so
  // the caller has nothing left to open.
  if ((StyleWord & tvsFolders) && IsFolderRow(CurRow)) {
    TableViewEnterLevel(this, CurRow);
    return false;
  }
  return true;
}
bool TTableView::CaptionChanged(const ShortStr&) { return false; }
HFONT TTableView::GetFont(bool privateCopy) {
  int index = (ViewKind == 2) ? sfDialogs : sfTables;
  if (!privateCopy) return StdFont(index);
  // The copy is made once and kept until the destructor deletes it, so callers must not delete
  // either font.
  if (!PrivateFont) {
    LOGFONTA record{};
    GetObjectA(StdFont(index), sizeof record, &record);
    PrivateFont = CreateFontIndirectA(&record);
  }
  return PrivateFont;
}
ShortStr TTableView::GetCaption() {
  char text[128] = {};
  HWND frame = TableViewFrame(this);
  if (frame) GetWindowTextA(frame, text, sizeof text);
  return ShortStr(text);
}
bool TTableView::LoadData() { return true; }
int TTableView::HeaderLineCount() { return 1; }
// The low byte is the fewest lines a row takes and the high byte the most: 257 is 0x0101, exactly
// one line each.
uint16_t TTableView::RowLineRange() { return 257; }
TRootObject* TTableView::RowObject(int, int, bool) { return nullptr; }
void TTableView::CurrentChanged(int, int) {}
bool TTableView::IsFolderRow(int) { return false; }
// The result goes on LevelStack, which owns it. Making it also resets the view's position.
TTablePosition* TTableView::SaveLevelPosition() { return new TTablePosition(this); }
bool TTableView::EnterFolder(int) { return true; }
TSearchPosition TTableView::SearchStart() { return {CurColumn, 0, 0}; }
bool TTableView::SearchWraps() { return false; }
bool TTableView::SearchNextPart(TSearchPosition&) { return false; }
bool TTableView::ReplaceInCurrent(const ShortStr&, const ShortStr&, bool) { return false; }
void TTableView::BeginReplace() {}
void TTableView::EndReplace(bool) {}
void TTableView::Refill() {}
int TTableView::NumericValue(int, int, double&, double&) { return -1; }
void TTableView::SelectionChanged() {}

// ---- reload ----
int TableViewDisplayRows(TTableView* view) {
  // The append row comes after the counted rows: with Rows 10 it is row 10 of 11.
  return view->Rows + ((view->StyleWord & tvsAppendRow) ? 1 : 0);
}

bool TableViewOnDataRow(TTableView* view) {
  int extra = (view->StyleWord & (tvsTotalRow | tvsAppendRow)) ? 1 : 0;
  // With Rows 10 and tvsTotalRow alone, rows 0 to 8 pass and the last does not; with tvsAppendRow
  // alone, rows 0 to 9 pass and row 10 does not. An empty table has no data row.
  return view->CurRow + extra < TableViewDisplayRows(view);
}

HWND TableViewFrame(TTableView* view) {
  if (!view->HWnd) return nullptr;
  HWND parent = GetParent(view->HWnd);
  // An embedded view sits in a pane inside the dialog, so its frame is one window further up.
  if (view->ViewKind == 2 && parent) return GetParent(parent);
  return parent;
}

bool TableViewIsEmbedded(TTableView* view) { return view->ViewKind == 2; }

void TableViewNotifyHost(TTableView* view) {
  if (!TableViewIsEmbedded(view)) return;
  // Posted, not sent: the caller finishes its work on the view before the dialog reacts.
  if (HWND dialog = TableViewFrame(view)) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

bool TableViewTitleFlag(TTableView* view) { return view->CaptionFlag; }

int TableViewTargetRow(TTableView* view) { return view->TargetRow; }

void TableViewInvalidate(TTableView* view, bool erase) {
  if (view->HWnd) InvalidateRect(view->HWnd, nullptr, erase);
}

static void SyncCaption(TTableView* view) {
  ShortStr caption;
  HWND parent = view->HWnd ? GetParent(view->HWnd) : nullptr;
  // A free-standing view names its parent window from GetTitle. With an empty title the window
  // keeps its text, and that text becomes the caption.
  if (view->ViewKind == 0 && parent) {
    caption = view->GetTitle();
    caption.CutAt(127);
    if (!caption.Empty()) SetWindowTextA(parent, caption.Str().c_str());
    else caption = view->GetCaption();
  } else {
    caption = view->GetCaption();
  }
  // CaptionChanged is told of real changes only, and its answer stays in CaptionFlag until the
  // next one.
  if (!(caption == view->LastCaption)) {
    view->CaptionFlag = view->CaptionChanged(caption);
    view->LastCaption = caption;
  }
}

static void Recount(TTableView* view) {
  view->ShownColumns = view->ShownRows = 0;
  view->ShownWidths.fill(0);
  view->ShownHeights.fill(0);
  // Indexes of -1 stand for no selection, as the old one may point at rows that are gone.
  view->AnchorColumn = view->AnchorRow = view->EndColumn = view->EndRow = -1;
  view->Columns = view->ColumnCount();
  view->Rows = view->RowCount();
  int shown = TableViewDisplayRows(view);
  // The inner max keeps the upper bound at 0 for an empty table, since std::clamp needs a lower
  // bound not above the upper one.
  view->CurColumn = std::clamp(view->CurColumn, 0, std::max(0, view->Columns - 1));
  view->CurRow = std::clamp(view->CurRow, 0, std::max(0, shown - 1));
  view->TargetRow = view->CurRow;
  view->FirstColumn = std::clamp(view->FirstColumn, 0, std::max(0, view->Columns - 1));
  view->TopRow = std::clamp(view->TopRow, 0, std::max(0, shown - 1));
  // No cell has the index -1, so the next paint cannot take the old picture for a current one.
  view->PaintedFirstColumn = view->PaintedTopRow = view->PaintedColumn = view->PaintedRow = -1;
  view->FullRepaint = true;
  view->ScrollBarsPending = true;
  view->SearchText = ShortStr();
  view->SearchMatched = ShortStr();
}

bool TableViewReload(TTableView* view) {
  // LoadData, Refill or CurrentChanged may ask for a reload themselves; the nested call returns
  // false and does nothing.
  if (view->ReloadGuard) return false;
  view->ReloadGuard = view->Reloading = true;
  view->LoadFailed = !view->LoadData();
  // A view that failed to load gives the keyboard back to its parent.
  if (view->LoadFailed && view->HasFocus() && view->HWnd && GetParent(view->HWnd)) SetFocus(GetParent(view->HWnd));
  view->FirstPaintPending = true;
  // The steps below run after a failed load too, so counts and positions fit whatever data there
  // is. Recount comes before Refill and TableViewCurrentMoved, which then see a clamped position.
  Recount(view);
  view->Refill();
  SyncCaption(view);
  TableViewInvalidate(view, true);
  TableViewCurrentMoved(view);
  view->Reloading = view->ReloadGuard = false;
  if (view->HWnd) view->UpdateScrollBars(true);
  return !view->LoadFailed;
}

void TableViewRecountRows(TTableView* view) {
  // The light version of a reload: it loads nothing and keeps the columns, the selection and the
  // search text.
  view->Rows = view->RowCount();
  int shown = TableViewDisplayRows(view);
  view->CurRow = std::clamp(view->CurRow, 0, std::max(0, shown - 1));
  view->TopRow = std::clamp(view->TopRow, 0, std::max(0, shown - 1));
  view->FullRepaint = view->ScrollBarsPending = true;
  TableViewInvalidate(view, false);
  if (view->HWnd) view->UpdateScrollBars(true);
}

void TableViewMarkLoadFailed(TTableView* view) { view->LoadFailed = true; }

void TableViewSetStyle(TTableView* view, uint16_t mask, bool on) {
  view->StyleWord = on ? uint16_t(view->StyleWord | mask) : uint16_t(view->StyleWord & ~mask);
}

uint16_t TableViewStyle(TTableView* view) { return view->StyleWord; }

ShortStr TableViewShownCellText(TTableView* view, int column, int row) {
  ShortStr text;
  // The edited row shows the editor's copy; rows after an added one are
  // the data rows one higher.
  if (row >= 0 && view->CellEditor) {
    int dataRow = row;
    // For the edited row the editor returns a list that must be freed here. For any other row it
    // returns null and leaves in dataRow the row to read from the data.
    if (TStringValueNode* copy = view->CellEditor->PaintItems(row, dataRow)) {
      int i = 0;
      for (TListNode* n = copy; n; n = n->Next, ++i)
        if (i == column) {
          HeapStrToShort(static_cast<TStringValueNode*>(n)->Text, text);
          break;
        }
      TListNode* owned = copy;
      ListFreeAll(owned);
      return text;
    }
    row = dataRow;
  }
  // A view may supply single cells; otherwise the whole row is built and searched. A column beyond
  // its end gives an empty text.
  if (TStringValueNode* item = view->CellItem(column, row)) {
    HeapStrToShort(item->Text, text);
    delete item;
    return text;
  }
  TStringValueNode* list = view->RowItems(row);
  int i = 0;
  for (TListNode* n = list; n; n = n->Next, ++i)
    if (i == column) {
      HeapStrToShort(static_cast<TStringValueNode*>(n)->Text, text);
      break;
    }
  ListFreeAll(list);
  return text;
}

// ---- scrolling ----
// The pixel where the bar's thumb starts; -1 when it cannot be told.
static int ThumbTop(HWND window, int bar) {
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  return GetScrollBarInfo(window, bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info) ? int(info.xyThumbTop) : -1;
}

// Sets a scroll bar only when something of it changes, and redraws it only
// when it looks different: every redraw costs more than painting a page of
// the grid, and over a long list a page's step seldom moves the thumb by a
// pixel.
static void SetScrollBar(HWND window, int bar, SCROLLINFO& wanted) {
  SCROLLINFO now{sizeof now, SIF_ALL};
  if (GetScrollInfo(window, bar, &now)) {
    bool sameFrame = true;
    // Only the fields named in the mask are compared, since the others are not going to be set.
    if (wanted.fMask & SIF_RANGE) sameFrame = wanted.nMin == now.nMin && wanted.nMax == now.nMax;
    if (wanted.fMask & SIF_PAGE) sameFrame = sameFrame && wanted.nPage == now.nPage;
    if (sameFrame && wanted.nPos == now.nPos) return;
    if (sameFrame) {
      const int before = ThumbTop(window, bar);
      // The position is stored without drawing, then the thumb is measured again. If it moved, or
      // could not be measured, the call below sets the bar once more with a redraw.
      SetScrollInfo(window, bar, &wanted, FALSE);
      if (before >= 0 && ThumbTop(window, bar) == before) return;
    }
  }
  SetScrollInfo(window, bar, &wanted, TRUE);
}

void TTableView::UpdateScrollBars(bool full) {
  if (!HWnd) return;
  int shown = TableViewDisplayRows(this);
  SCROLLINFO v{sizeof v};
  // When all rows fit, this flag leaves the vertical bar visible but disabled, so the client width
  // does not change.
  v.fMask = SIF_POS | SIF_DISABLENOSCROLL;
  ScrollScale = 1;
  int maximum = std::max(1, shown), page = std::max(1, RowsPerPage);
  bool allFit = LastRow + 1 >= shown && TopRow == 0;
  if (!allFit) {
    maximum = std::max(maximum, 2);
    // A page smaller than the range keeps the bar enabled while some row is out of sight.
    page = std::min(page, maximum - 1);
  } else {
    page = maximum;
  }
  // Long tables are scaled down by halving: two rounds turn 100000 rows into a range of 25000 with
  // ScrollScale 4. OnVScroll multiplies by the same scale on the way back.
  while (maximum > kScrollRangeLimit) {
    ScrollScale *= 2;
    maximum /= 2;
    page /= 2;
  }
  page = std::max(page, 1);
  if (full) {
    v.fMask |= SIF_RANGE | SIF_PAGE;
    v.nMin = 1;
    v.nMax = maximum;
    v.nPage = UINT(page);
  }
  v.nPos = (TopRow + 1) / ScrollScale;
  SetScrollBar(HWnd, SB_VERT, v);

  // The horizontal bar hides while every column fits. Its range counts the
  // scrolled columns only: the position is the offset after the fixed ones.
  SCROLLINFO h{sizeof h};
  h.fMask = SIF_POS;
  int scrolled = std::max(0, Columns - FixedColumnCount());
  int lastScrolled = scrolled > 0 ? Columns - 1 : 0;
  int hmax = (FirstColumn == 0 && LastColumn >= lastScrolled) ? 1 : std::max(1, scrolled);
  // Counts the scrolled columns in sight: with LastColumn 6, 2 fixed columns and FirstColumn 1,
  // columns 3 to 6 give 4.
  int visible = std::max(1, LastColumn - (FixedColumnCount() + FirstColumn) + 1);
  if (full) {
    h.fMask |= SIF_RANGE | SIF_PAGE;
    h.nMin = 1;
    h.nMax = hmax;
    h.nPage = UINT(hmax == 1 ? 1 : std::min(visible, hmax));
  }
  h.nPos = FirstColumn + 1;
  // Setting the range can show or hide the bar, which Windows records in the window style;
  // comparing before and after reveals it.
  const bool shownBefore = (GetWindowLongA(HWnd, GWL_STYLE) & WS_HSCROLL) != 0;
  SetScrollBar(HWnd, SB_HORZ, h);
  if (shownBefore != ((GetWindowLongA(HWnd, GWL_STYLE) & WS_HSCROLL) != 0)) {
    // The client height changed: everything is painted anew, and the bars
    // are set again after that paint.
    FullRepaint = ScrollBarsPending = true;
    InvalidateRect(HWnd, nullptr, TRUE);
  }
}

static void AfterScroll(TTableView* view) {
  TableViewHideHint(view);
  view->UpdateScrollBars(false);
  TableViewInvalidate(view, false);
  if (view->HWnd && GetFocus() != view->HWnd) SetFocus(view->HWnd);
}

void TTableView::OnVScroll(TMessage& msg) {
  int shown = TableViewDisplayRows(this);
  // One row stays in sight across a page step: with rows 10 to 29 shown the step is 19, and row 29
  // becomes the top row.
  int step = std::max(1, LastRow - TopRow);
  int top = TopRow;
  switch (msg.WParamLo()) {
    case SB_LINEUP: top -= 1; break;
    case SB_LINEDOWN: top += 1; break;
    case SB_PAGEUP: top -= step; break;
    case SB_PAGEDOWN: top += step; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The message carries just 16 bits of the position, so the full value is asked from the bar.
      SCROLLINFO info{sizeof info, SIF_TRACKPOS | SIF_POS};
      GetScrollInfo(HWnd, SB_VERT, &info);
      int pos = msg.WParamLo() == SB_THUMBTRACK ? info.nTrackPos : info.nPos;
      // Positions count from 1 in units of ScrollScale: at scale 4, position 250 gives row 996.
      top = (pos - 1) * ScrollScale;
      break;
    }
    default: DefaultProc(msg); return;
  }
  // With the last row already in sight, scrolling further down would only add empty space.
  if (top > TopRow && LastRow >= shown - 1) return;
  top = std::clamp(top, 0, std::max(0, shown - 1));
  if (top == TopRow) return;
  TopRow = top;
  AfterScroll(this);
}

void TTableView::OnHScroll(TMessage& msg) {
  int visible = std::max(1, LastColumn - (FixedColumnCount() + FirstColumn) + 1);
  int first = FirstColumn;
  switch (msg.WParamLo()) {
    case SB_LINELEFT: first -= 1; break;
    case SB_LINERIGHT: first += 1; break;
    case SB_PAGELEFT: first -= visible; break;
    case SB_PAGERIGHT: first += visible; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: first = int(msg.WParamHi()) - 1; break;
    default: DefaultProc(msg); return;
  }
  if (first > FirstColumn && LastColumn >= Columns - 1) return;
  first = std::clamp(first, 0, std::max(0, Columns - 1));
  if (first == FirstColumn) return;
  FirstColumn = first;
  // With a row cursor the current column has no mark of its own and follows the scroll; a cell
  // cursor stays on its column.
  if (StyleWord & tvsRowCursor) CurColumn = FirstColumn;
  AfterScroll(this);
}

// The widths of the columns as the last paint laid them out, or from their
// header items when a column was not laid out.
static int ColumnPixels(TTableView* view, int column) {
  if (column < kMaxUserColumns && view->UserWidths[column] >= 0) return view->UserWidths[column];
  return TableViewColumnWidth(view, column);
}

// The smallest top row under which the row still shows whole in a client
// area of the height: rows of several lines count as tall as they are
// drawn, so a row is never left below the bottom edge. Rows are read only
// when the rows in front could be taller than one line.
static int LowestTopShowing(TTableView* view, int row, int clientHeight) {
  const SIZE ch = TableViewCharSize(view);
  const uint16_t range = view->RowLineRange();
  // A range of 0x0301 means rows of 1 to 3 lines. The inner max guards against a zero byte or a
  // reversed pair.
  const int minimum = std::max(1, range & 0xFF), maximum = std::max(minimum, range >> 8);
  const int available = clientHeight - (int(ch.cy) * view->HeaderLineCount() + 5 + 1);
  const int tallest = int(ch.cy) * maximum + 3 + 1;
  // Surely whole when even rows of the most lines fit from the top row on.
  if (row >= view->TopRow && (row - view->TopRow + 1) * tallest <= available) return 0;
  int used = 0, top = row;
  for (int r = row; r >= 0; --r) {
    // Rows of equal height need no reading, and the append row has no data to measure.
    const int lines = minimum == maximum || r >= view->Rows ? minimum : TableViewRowLines(view, r);
    used += int(ch.cy) * lines + 3 + 1;
    // The row itself is kept even when it alone is too tall. With 278 pixels available and rows of
    // 20, row 30 gives top row 18: 13 rows take 260, and a 14th would need 280.
    if (used > available && r < row) break;
    top = r;
  }
  return top;
}

void TableViewScrollIntoView(TTableView* view) {
  RECT client{};
  if (view->HWnd) GetClientRect(view->HWnd, &client);
  int fixed = view->FixedColumnCount();
  int offset = view->FirstColumn;
  if (view->HWnd && view->CurColumn > view->LastColumn && view->CurColumn >= fixed) {
    // What is left for scrolled columns after the mark columns and the fixed ones, each with one
    // pixel for its grid line.
    int available = client.right - (view->PointerWidth + 1) - (view->FolderWidth ? view->FolderWidth + 1 : 0);
    for (int c = 0; c < fixed; ++c) available -= ColumnPixels(view, c) + 1;
    int c = view->CurColumn, used = 0;
    while (c >= fixed) {
      int w = ColumnPixels(view, c) + 1;
      // Walks left from the current column while whole columns fit. With 350 pixels, columns of
      // 101, 1 fixed column and current column 7, columns 7, 6 and 5 fit, so the offset is 4 and
      // column 5 comes first.
      if (used + w > available && c != view->CurColumn) break;
      used += w;
      --c;
    }
    offset = c + 1 - fixed;
  }
  offset = std::min(offset, view->CurColumn);
  // A cell cursor must not lie left of the first scrolled column. For a fixed column the
  // difference is negative, and the max below makes it 0.
  if (!(view->StyleWord & tvsRowCursor)) offset = std::min(offset, view->CurColumn - fixed);
  offset = std::max(offset, 0);
  if (offset != view->FirstColumn) {
    view->FirstColumn = offset;
    // The first scrolled column is the least that will be in sight; the old value belonged to the
    // former offset.
    view->LastColumn = offset + fixed;
  }
  int top = view->TopRow;
  if (view->HWnd) top = std::max(top, LowestTopShowing(view, view->CurRow, client.bottom));
  // The min comes after the max, so a current row above the top row pulls the view up to it.
  top = std::min(top, view->CurRow);
  top = std::max(top, 0);
  if (top != view->TopRow) {
    view->TopRow = top;
    view->LastRow = top;
  }
}

// ---- folder levels ----
int TableViewLevel(TTableView* view) { return view->Level; }

bool TableViewEnterLevel(TTableView* view, int row) {
  if (view->CellEditor) view->CellEditor->End();
  TTablePosition* saved = view->SaveLevelPosition();
  // The level is pushed before EnterFolder, which therefore already sees the new depth. A refusal
  // takes back both the entry and the position.
  view->LevelStack.push_back(saved);
  ++view->Level;
  if (!view->EnterFolder(row)) {
    view->LevelStack.pop_back();
    --view->Level;
    // An override of SaveLevelPosition may return null, in which case there is no position to
    // restore.
    if (saved) {
      TablePositionRestore(*saved, view);
      delete saved;
    }
    return false;
  }
  // Just the scroll start is reset here; the current cell stays where EnterFolder may have put it,
  // and the reload clamps it.
  view->FirstColumn = view->TopRow = 0;
  TableViewReload(view);
  return true;
}

void TableViewLeaveLevel(TTableView* view) {
  if (view->CellEditor) view->CellEditor->End();
  if (view->Level == 0 || view->LevelStack.empty()) return;
  TTablePosition* saved = view->LevelStack.back();
  view->LevelStack.pop_back();
  if (saved) {
    // Restored before the reload, so that Recount fits the old position to the rows the upper
    // level has now.
    TablePositionRestore(*saved, view);
    delete saved;
  }
  --view->Level;
  TableViewReload(view);
}

bool TableViewPushLevel(TTableView* view, TTablePosition* position) {
  if (!position) return false;
  // The stack takes ownership, and the position is deleted when the level is left or the view
  // destroyed. Nothing is reloaded here.
  view->LevelStack.push_back(position);
  ++view->Level;
  return true;
}

void TableViewCurrentMoved(TTableView* view) {
  // The editor learns of the new row before CurrentChanged runs, so a derived view reacts after
  // the edit has been dealt with.
  if (view->CellEditor) view->CellEditor->RowChanged(view->CurRow);
  view->CurrentChanged(view->CurColumn, view->CurRow);
}
