// The overlay editor base, its colours, and the text, number, sum,
// account and chooser-text editors. Dates, times and choices follow in
// overlay_part_editors.cpp and overlay_choice_editors.cpp.
#include "ui/overlay_editors.h"

#include <algorithm>
#include <string>

#include "core/number_text.h"
#include "core/res_text.h"
#include "ui/field_buttons.h"
#include "ui/field_items.h"
#include "ui/field_services.h"
#include "ui/input_fields.h"
#include "ui/service_pending.h"
#include "ui/two_face_button.h"
#include "ui/value_fields.h"

// Lays a small child window over one cell of a table view, lets the user change the cell there and
// hands the result to the owning TCellEditor. The base looks after placement, timers, focus, keys
// and the owner's choosers, while the derived editors supply the inner edit and turn cell values
// into text and back. StoreValue writes to the owner and then calls Finish, which destroys the
// editor. Code that goes on after such a call works with copied locals, or tests the shared alive
// flag first. Busy marks a running chooser, so that losing the focus to it does not end the edit.
TOverlayTimerSeam OverlayTimers;

namespace {

constexpr COLORREF kFrameColor = RGB(255, 0, 0);
// Commands the editor leaves to the table view.
constexpr uint16_t kViewCommands[] = {130, 131, 24323, 65310, 65312, 65313};

bool IsViewCommand(uint16_t command) {
  return std::find(std::begin(kViewCommands), std::end(kViewCommands), command) != std::end(kViewCommands);
}

// The cell's text with every run of line breaks cut to its first break.
ShortStr CollapseLineBreaks(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out += c;
      ++i;
      continue;
    }
    // A CR LF pair counts as one break, so "a\r\n\r\nb" becomes "a\r\nb", whereas "a\n\r\nb" keeps
    // just the "\n".
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      i += 2;
    } else {
      out += c;
      ++i;
    }
    while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
  }
  return ShortStr(out);
}

}  // namespace

int OverlayButtonWidth() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // 20 pixels up to 96 dpi, scaled above that: 144 dpi gives 30.
  return dpi <= 96 ? 20 : MulDiv(20, dpi, 96);
}

// ------------------------------------------------------------------- base --

TOverlayEditor::TOverlayEditor(TWindow* view, TCellEditor* owner) : TWindow(view, nullptr), Owner(owner), View(view) {
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  ClearAutoCreate();
  // The owner points back at its open editor; the destructor undoes this link.
  if (Owner) Owner->Editor = this;
}

TOverlayEditor::~TOverlayEditor() {
  *alive_ = false;
  if (HWnd) {
    OverlayTimers.Stop(HWnd, kIdleTimer);
    OverlayTimers.Stop(HWnd, kFollowTimer);
    OverlayTimers.Stop(HWnd, kOpenAtOnceTimer);
  }
  // The inner edits outlive this type's part of the destruction.
  FirstChildThat([](TWindowBase* child) {
    if (auto* edit = dynamic_cast<TOverlayEdit*>(child)) edit->Owner = nullptr;
    return false;
  });
  // Cleared only while the link still points here, so an editor that has since registered itself
  // with the same owner keeps its link.
  if (Owner && Owner->Editor == this) Owner->Editor = nullptr;
}

void TOverlayEditor::FillClassInfo(WNDCLASSEXA& info) {
  TWindow::FillClassInfo(info);
  // No background brush, since Paint covers the area itself. CS_DBLCLKS is needed for the double
  // click messages that the choice editor answers.
  info.hbrBackground = nullptr;
  info.style |= CS_DBLCLKS;
}

void TOverlayEditor::AfterCreate() {
  TWindow::AfterCreate();
  // The view's own painting must leave the editor alone.
  const LONG viewStyle = GetWindowLongA(View->HWnd, GWL_STYLE);
  if (!(viewStyle & WS_CLIPCHILDREN)) SetWindowLongA(View->HWnd, GWL_STYLE, viewStyle | WS_CLIPCHILDREN);
  // Reposition is virtual, so derived editors place their children here too. It may set NoRoom,
  // which they test after this method before they create or load anything.
  Reposition();
  OverlayTimers.Start(HWnd, kIdleTimer, kIdleMilliseconds);
  OverlayTimers.Start(HWnd, kFollowTimer, kFollowMilliseconds);
  IdleTimerRunning = true;
}

bool TOverlayEditor::FlagOf(int index) const { return Item && Item->HostFlags[index] != 0; }

// Called as soon as the user does something with the editor, so the idle timeout no longer closes
// it. The flag makes repeated calls harmless.
void TOverlayEditor::StopIdleTimer() {
  if (!IdleTimerRunning) return;
  IdleTimerRunning = false;
  if (HWnd) OverlayTimers.Stop(HWnd, kIdleTimer);
}

int TOverlayEditor::ViewRightLimit() {
  RECT client{};
  GetClientRect(View->HWnd, &client);
  int right = client.right;
  if (GetWindowLongA(View->HWnd, GWL_STYLE) & WS_VSCROLL) right -= GetSystemMetrics(SM_CXVSCROLL);
  return right;
}

void TOverlayEditor::Reposition() {
  RECT cell{};
  if (!Owner || !Owner->CellRect(cell) || cell.right < cell.left || cell.bottom < cell.top) {
    NoRoom = true;
    return;
  }
  // The frame lies outside the cell: with a frame of 1, a cell from 10 to 60 gives a window from 9
  // to 61.
  RECT r{cell.left - FrameWidth, cell.top - FrameWidth, cell.right + FrameWidth, cell.bottom + FrameWidth};
  // The button is added to the right of the cell if it fits in the view. Otherwise the window
  // keeps its width and the button takes its room from the edit.
  if (ButtonWidth > 0 && r.right + ButtonWidth <= ViewRightLimit()) r.right += ButtonWidth;
  // The follow timer comes here again and again; an unchanged rectangle must not move and repaint
  // the window each time.
  if (!EqualRect(&r, &placed_)) {
    placed_ = r;
    X = r.left;
    Y = r.top;
    W = r.right - r.left;
    H = r.bottom - r.top;
    if (HWnd) MoveWindow(HWnd, X, Y, W, H, TRUE);
  }
}

RECT TOverlayEditor::InsideRect() {
  RECT r{};
  if (HWnd) GetClientRect(HWnd, &r);
  InflateRect(&r, -FrameWidth, -FrameWidth);
  return r;
}

void TOverlayEditor::MakeButton(bool calculator) {
  ButtonWidth = OverlayButtonWidth();
  // Without a calculator picture the system's own combo arrow is used. The button gets its window
  // later, once its place is known.
  HBITMAP picture = calculator ? LoadScaledBitmap("CALCCOMBO") : nullptr;
  if (!picture) picture = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32738));  // OBM_COMBO
  Button = new TTwoFacePictureButton(this, picture, kOverlayButtonId);
  Button->ClearAutoCreate();
}

void TOverlayEditor::PlaceButton(int right, int width) {
  if (!Button) return;
  const RECT inside = InsideRect();
  Button->X = right - width;
  Button->Y = inside.top;
  Button->W = width;
  Button->H = inside.bottom - inside.top;
  // The first call creates the window at the place just set; later calls only move it.
  if (!Button->HWnd) {
    Button->CreateHandle();
  } else {
    MoveWindow(Button->HWnd, Button->X, Button->Y, Button->W, Button->H, TRUE);
    Button->SetSize();
  }
  // A button narrower than 10 pixels is hidden.
  ShowWindow(Button->HWnd, width >= 10 ? SW_SHOW : SW_HIDE);
}

void TOverlayEditor::Close() {
  if (Owner) Leave([&] { Owner->DestroyControl(); });
}

void TOverlayEditor::Finish() {
  TCellEditor* owner = Owner;
  if (!owner) return;
  // Asked before the editor goes, because IsChanged may read the inner edit's window.
  if (!owner->Modified && IsChanged()) owner->Modified = true;
  // Destroying a focused window makes it lose the focus; with this flag set OnFocusLeft ignores
  // that and does not store a second time.
  leaving_ = true;
  owner->DestroyControl();  // this editor is gone now
  owner->RowRefresh();
}

void TOverlayEditor::OnFocusLeft(HWND to) {
  if (leaving_ || !Owner) return;
  TCellEditor* owner = Owner;
  if (to && to == View->HWnd) {
    if (Busy) return;
    // A click in the view on another row commits the edited row; on the same row only the cell is
    // stored.
    if (owner->CommitOnFocusLeave && owner->EditedRow() != owner->ViewCurrentRow())
      Leave([&] { owner->Commit(false); });
    else
      StoreValue();
    return;
  }
  // The editor had the focus, so Windows sends the view no message of its own when it goes
  // elsewhere. The view is told here, even while a chooser is open, but the cell is committed or
  // ended only when none is.
  SendMessageA(View->HWnd, WM_KILLFOCUS, WPARAM(to), 0);
  InvalidateRect(View->HWnd, nullptr, FALSE);
  if (Busy) return;
  if (owner->CommitOnFocusLeave)
    Leave([&] { owner->Commit(false); });
  else
    Leave([&] { owner->End(); });
}

void TOverlayEditor::OnKeyDown(TMessage& msg) {
  // Kept in a local because StoreValue destroys this editor, and the moves to the next cell come
  // after it.
  TCellEditor* owner = Owner;
  if (!owner) return;
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (msg.WParam) {
    case VK_TAB:
      StoreValue();
      if (shift) owner->PrevCell();
      else owner->NextCell(true);
      return;
    case VK_RETURN:
      StoreValue();
      // Ctrl+Enter commits with true, Ctrl+Shift+Enter with false; plain Enter goes on to the next
      // cell.
      if (ctrl) owner->Commit(!shift);
      else owner->NextCell(false);
      return;
    // Escape ends the edit without StoreValue, so what was typed is dropped.
    case VK_ESCAPE: Leave([&] { owner->End(); }); return;
    case VK_PRIOR: case VK_NEXT: case VK_UP: case VK_DOWN: {
      // The view's handle and the column are read now, since the commit may destroy the editor
      // before the key is passed on.
      HWND view = View->HWnd;
      const bool again = owner->CommitBeforeRowChange && owner->EditAgainAfterUpDown &&
                         (msg.WParam == VK_UP || msg.WParam == VK_DOWN);
      const int column = owner->EditedColumn();  // the store forgets it
      if (owner->CommitBeforeRowChange) {
        bool committed = false;
        Leave([&] { committed = owner->Commit(false); });
        // A refused commit swallows the key, so the view stays on its row.
        if (!committed) return;
      }
      SendMessageA(view, WM_KEYDOWN, msg.WParam, msg.LParam);
      // Only Up and Down reopen the same column in the new row, and only if the owner asks for
      // both the commit and the repeated edit.
      if (again) owner->Begin(column, -1);
      return;
    }
    default: DefaultProc(msg); return;
  }
}

void TOverlayEditor::OnTimer(TMessage& msg) {
  switch (msg.WParam) {
    case kIdleTimer:
      // Works as a single shot: the timer is stopped first, and the edit is ended only if nothing
      // was changed.
      StopIdleTimer();
      if (Owner && !Owner->Modified && !IsChanged()) Leave([&] { Owner->End(); });
      return;
    // Keeps the editor over its cell when the view scrolls or its columns change.
    case kFollowTimer: Reposition(); return;
    default: DefaultProc(msg); return;
  }
}

bool TOverlayEditor::IsCommandEnabled(uint16_t command) {
  TOverlayEdit* edit = InnerEdit();
  if (!edit || !edit->HWnd) return false;
  int start = 0, end = 0;
  edit->Selection(start, end);
  if (command == cmOverlayCut || command == cmOverlayCopy) return start != end;
  if (command == cmOverlayPaste) return IsClipboardFormatAvailable(CF_TEXT) != 0;
  return false;
}

bool TOverlayEditor::DoCommand(uint16_t command) {
  // View commands go first and never reach the inner edit.
  if (IsViewCommand(command)) {
    SendMessageA(View->HWnd, WM_COMMAND, command, 0);
    return true;
  }
  TOverlayEdit* edit = InnerEdit();
  const UINT message = command == cmOverlayCut ? WM_CUT : command == cmOverlayCopy ? WM_COPY
                       : command == cmOverlayPaste ? WM_PASTE : 0;
  if (!message) return false;
  // A clipboard command counts as handled even without an inner edit, so it is not passed on.
  if (edit && edit->HWnd) SendMessageA(edit->HWnd, message, 0, 0);
  return true;
}

bool TOverlayEditor::Dispatch(TMessage& msg) {
  // An outside calculator tells by name that it closed.
  static const UINT calculatorClosed = RegisterWindowMessageA("LVWM_CALCCLOSED");
  // Registering a message can fail and give 0, which would match WM_NULL; the first test rules
  // that out.
  if (calculatorClosed && msg.Message == calculatorClosed) {
    Busy = false;
    FocusInner();
    return true;
  }
  switch (msg.Message) {
    case WM_ERASEBKGND: msg.Result = 1; return true;
    case WM_GETDLGCODE:
      DefaultProc(msg);
      // Asks for the arrows, Tab and all other keys, which a dialog would otherwise take for
      // moving between its controls.
      msg.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return true;
    case WM_KEYDOWN: OnKeyDown(msg); return true;
    case WM_TIMER: OnTimer(msg); return true;
    case WM_SETFOCUS: FocusInner(); return true;
    case WM_KILLFOCUS: {
      auto to = reinterpret_cast<HWND>(msg.WParam);
      // The focus moving to the inner edit or the button stays within the editor and is not a
      // leave.
      if (!(to && (to == HWnd || IsChild(HWnd, to)))) OnFocusLeft(to);
      return true;
    }
    case kCommandEnabledQuery:
      if (IsViewCommand(uint16_t(msg.WParam))) {
        msg.Result = SendMessageA(View->HWnd, msg.Message, msg.WParam, msg.LParam);
      } else {
        msg.Result = IsCommandEnabled(uint16_t(msg.WParam)) ? 1 : 0;
      }
      return true;
    case WM_COMMAND: {
      const uint16_t id = msg.WParamLo(), code = msg.WParamHi();
      // Menu and accelerator commands carry no window handle; notifications from child controls do
      // and are treated below.
      if (msg.LParam == 0) {
        if (!DoCommand(id)) DefaultProc(msg);
        return true;
      }
      if (id == kOverlayButtonId) {
        StopIdleTimer();
        OpenChooser();
        return true;
      }
      if (code == EN_UPDATE && (id == kOverlayTextEditId || (id >= kFirstPartEditId && id < kFirstPartEditId + 6))) {
        // The text is filtered before the owner is told, so OnEditChanged sees the text as it will
        // stay.
        if (id == kOverlayTextEditId)
          if (auto* text = dynamic_cast<TOverlayTextEdit*>(InnerEdit())) text->FilterText();
        SetChanged(true);
        if (Owner) Owner->OnEditChanged();
        return true;
      }
      return TWindow::Dispatch(msg);
    }
    default: return TWindow::Dispatch(msg);
  }
}

void TOverlayEditor::Paint(HDC dc, PAINTSTRUCT&) {
  RECT client{};
  GetClientRect(HWnd, &client);
  PaintInside(dc, InsideRect());
  HBRUSH red = CreateSolidBrush(kFrameColor);
  // FrameRect draws one pixel, so a thicker frame is made of rectangles that each lie one pixel
  // further in.
  for (int i = 0; i < FrameWidth; ++i) {
    RECT r = client;
    InflateRect(&r, -i, -i);
    FrameRect(dc, &r, red);
  }
  DeleteObject(red);
}

// Owner's chooser: the hooks answer false unless the owner has one.
bool TOverlayEditor::RunOwnerChooser(int kind) {
  // Runs one of the owner's choosers as a modal step, with kind numbered as in MakeOverlayEditor.
  // The view and the editor are disabled and the owner's ModalCounter raised for that time. The
  // owner may destroy the editor during the call, hence the locals.
  TCellEditor* owner = Owner;
  HWND view = View->HWnd;
  StopIdleTimer();
  Busy = true;
  ++owner->ModalCounter;
  EnableWindow(view, FALSE);
  EnableWindow(HWnd, FALSE);
  bool answered = false;
  int linesBefore = 0;
  // A shared copy of the flag outlives the editor, so it can still be read after the destructor
  // has set it to false.
  std::shared_ptr<bool> alive = alive_;
  auto* text = dynamic_cast<TTextOverlayEditor*>(this);
  switch (kind) {
    case 4: {
      DayNumber day = DayNumber(owner->GetCellValue().First);
      answered = owner->ChooseDate(HWnd, day);
      if (answered) {
        int d = 0, m = 0, y = 0;
        DecodeDayNumber(day, d, m, y);
        if (auto* parts = dynamic_cast<TPartsOverlayEditor*>(this)) parts->FillParts(d, m, y), parts->Changed = true;
      }
      break;
    }
    case 6: case 7: {
      auto* choice = dynamic_cast<TChoiceOverlayEditor*>(this);
      int index = choice ? choice->Chosen : 0;
      answered = owner->ChooseItem(HWnd, index);
      if (answered && choice) choice->Choose(index);
      break;
    }
    default: {
      if (!text || !text->Edit) break;
      ShortStr value = text->Edit->Text();
      // Counted before the chooser changes the text, so that AfterChooser can tell whether the
      // row's height may have changed.
      linesBefore = CountLineBreaks(value.View());
      if (kind == 1 || kind == 2) {
        auto* number = static_cast<TNumberOverlayEditor*>(this);
        const TNumberEditRules rules = number->Rules();
        // Sums travel as whole hundredths and other numbers as double, each parsed and formatted
        // by the rules of this field.
        if (kind == 1) {
          double v = 0;
          ParseNumberText(rules, value, v);
          answered = owner->ChooseNumber(HWnd, v);
          if (answered) value = FormatNumberValue(rules, v);
        } else {
          int64_t v = 0;
          ParseHundredthsText(rules, value, v);
          answered = owner->ChooseMoney(HWnd, v);
          if (answered) value = FormatHundredthsValue(rules, v);
        }
      } else if (kind == 3) {
        value.CutAt(kAccountCodeLength);
        answered = owner->ChooseAccount(HWnd, value);
      } else {
        answered = owner->ChooseText(HWnd, value);
      }
      if (answered && *alive) static_cast<TButtonOverlayEditor*>(this)->TakeChosenText(value);
      break;
    }
  }
  // The view and the counter belong to the other side and are restored even if the editor is gone.
  // From the next test on, members are used.
  EnableWindow(view, TRUE);
  --owner->ModalCounter;
  if (!*alive) return answered;
  EnableWindow(HWnd, TRUE);
  Busy = false;
  // An editor that opens its chooser at once has had its edit disabled since AfterCreate. It must
  // be enabled before AfterChooser focuses it, as a disabled window cannot take the focus.
  if (FlagOf(kFlagOpenAtOnce)) EnableInner(true);
  AfterChooser(answered, linesBefore);
  return answered;
}

void TOverlayEditor::AfterChooser(bool answered, int linesBefore) {
  TCellEditor* owner = Owner;
  if (!answered || !owner->AdvanceAfterChooser) {
    FocusInner();
    return;
  }
  HWND view = View->HWnd;
  // Row and line count are read before StoreValue, which ends the edit.
  const int row = owner->EditedRow();
  int linesAfter = linesBefore;
  if (auto* text = dynamic_cast<TTextOverlayEditor*>(this); text && text->Edit)
    linesAfter = CountLineBreaks(text->Edit->Text().View());
  StoreValue();  // the editor is gone from here on
  if (!owner->StoreRow()) return;
  const int step = owner->RowStepFromOwner ? owner->RowStep(row) : 1;
  if (linesAfter != linesBefore && owner->RefreshAfterLineChange) owner->Refresh();
  // A step of 0 keeps the view where it is.
  if (step == 0) return;
  const int target = row + step;
  // From row 9 of 10 a step of 1 leads to row 10, which does not exist, so the view gets a Tab
  // instead.
  if (target < 0 || target >= owner->RowCount()) {
    PostMessageA(view, WM_KEYDOWN, VK_TAB, 0);
    return;
  }
  // Posted, not sent, so the view handles the keys after this call has returned. A step of 2 posts
  // Down twice and then Enter, which goes to the row reached.
  for (int i = 0; i < std::abs(step); ++i) PostMessageA(view, WM_KEYDOWN, step > 0 ? VK_DOWN : VK_UP, 0);
  PostMessageA(view, WM_KEYDOWN, VK_RETURN, 0);
}

void TOverlayEditor::AfterBuiltInChooser() {
  // The focus returns to the edit in any case; the move to the next cell follows only if the owner
  // wants it.
  FocusInner();
  if (!Owner || !Owner->AdvanceAfterChooser) return;
  TCellEditor* owner = Owner;
  StoreValue();  // the editor is gone from here on
  owner->NextCell(false);
}

// ------------------------------------------------------------------ colour --

TColorOverlayEditor::TColorOverlayEditor(TWindow* view, TCellEditor* owner)
    : TOverlayEditor(view, owner),
      TextColor(GetSysColor(COLOR_WINDOWTEXT)),
      BackColor(GetSysColor(COLOR_WINDOW)),
      ReadOnlyColor(GetSysColor(COLOR_BTNFACE)) {
  Font = owner ? owner->ViewFont() : nullptr;
}

// Only the brushes are deleted; the font was taken from the owner's view and stays with it.
TColorOverlayEditor::~TColorOverlayEditor() {
  if (BackBrush) DeleteObject(BackBrush);
  if (ReadOnlyBrush) DeleteObject(ReadOnlyBrush);
}

HBRUSH TColorOverlayEditor::Brush(bool readOnly) {
  // A reference to the member, so a brush made here is kept for later calls. Windows does not free
  // a brush returned for WM_CTLCOLOREDIT, so one made per message would leak.
  HBRUSH& brush = readOnly ? ReadOnlyBrush : BackBrush;
  if (!brush) brush = CreateSolidBrush(readOnly ? ReadOnlyColor : BackColor);
  return brush;
}

void TColorOverlayEditor::SetBackColor(COLORREF color) {
  if (color == BackColor) return;
  BackColor = color;
  if (BackBrush) DeleteObject(BackBrush);
  BackBrush = nullptr;
  if (HWnd) InvalidateRect(HWnd, nullptr, TRUE);
}

bool TColorOverlayEditor::Dispatch(TMessage& msg) {
  // Read-only and disabled edits ask for their colours with WM_CTLCOLORSTATIC, so both messages
  // are answered.
  if (msg.Message == WM_CTLCOLOREDIT || msg.Message == WM_CTLCOLORSTATIC) {
    auto dc = reinterpret_cast<HDC>(msg.WParam);
    SetTextColor(dc, TextColor);
    SetBkColor(dc, ReadOnly() ? ReadOnlyColor : BackColor);
    msg.Result = reinterpret_cast<LRESULT>(Brush(ReadOnly()));
    return true;
  }
  return TOverlayEditor::Dispatch(msg);
}

// -------------------------------------------------------------------- text --

TTextOverlayEditor::TTextOverlayEditor(TWindow* view, TCellEditor* owner) : TColorOverlayEditor(view, owner) {}

TOverlayTextEdit* TTextOverlayEditor::CreateInner(DWORD style) { return new TOverlayTextEdit(this, style, this); }

void TTextOverlayEditor::AfterCreate() {
  DWORD style = 0;
  const int lines = Item ? Item->HostAttribute1 : 1;
  if (ReadOnly()) style |= ES_READONLY;
  if (lines > 1) style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN;
  // Virtual, so that the number editor can supply its own kind of edit. The object is made before
  // the base runs, but its window only after the cell is known to have room.
  Edit = CreateInner(style);
  if (lines > 1) {
    Edit->SetAllowed("\r\n", true);
    Edit->LineCount = lines;
  }
  TColorOverlayEditor::AfterCreate();
  if (NoRoom) return;
  Edit->CreateHandle();
  if (Font) SendMessageA(Edit->HWnd, WM_SETFONT, WPARAM(Font), FALSE);
  LoadText();
  // The base placed the editor before the edit had a window and before the prefix was measured, so
  // the children are laid out again now.
  Reposition();
  // Loading the text marks it as changed. Both marks are reset last, so that an untouched editor
  // can be ended by the idle timer.
  Changed = false;
  SendMessageA(Edit->HWnd, EM_SETMODIFY, FALSE, 0);
}

ShortStr TTextOverlayEditor::GetInitialText() { return Owner ? Owner->GetCellText() : ShortStr(); }

ShortStr TTextOverlayEditor::GetFullText() {
  std::string full(Prefix.View());
  if (Edit) full += Edit->Text().View();
  return ShortStr(full);
}

void TTextOverlayEditor::LoadText() {
  const ShortStr text = GetInitialText();
  // TextStart counts from 1: with "ABC123" and a start of 4, "ABC" becomes the painted prefix and
  // "123" goes into the edit. The clamp allows one past the end, where the edit starts empty.
  PrefixCount = std::clamp(Item ? Item->TextStart : 1, 1, text.Length() + 1);
  Prefix = ShortStr(text.View().substr(0, size_t(PrefixCount - 1)));
  PrefixWidth = 0;
  if (!Prefix.Empty()) {
    HDC dc = GetDC(HWnd);
    // Measured in the font that PaintInside uses, otherwise the edit would overlap the prefix or
    // leave a gap.
    HGDIOBJ old = Font ? SelectObject(dc, Font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(dc, Prefix.Str().c_str(), Prefix.Length(), &size);
    if (old) SelectObject(dc, old);
    ReleaseDC(HWnd, dc);
    PrefixWidth = size.cx;
  }
  Edit->SetLimits(Item ? Item->MaxLength : 254, Item ? Item->HostAttribute2 : 254);
  SetWindowTextA(Edit->HWnd, std::string(text.View().substr(size_t(PrefixCount - 1))).c_str());
  // All selected with the caret at the start: a text wider than its cell
  // shows its beginning.
  Edit->Select(GetWindowTextLengthA(Edit->HWnd), 0);
  SendMessageA(Edit->HWnd, EM_SCROLLCARET, 0, 0);
  Changed = true;
}

void TTextOverlayEditor::Reposition() {
  TColorOverlayEditor::Reposition();
  if (NoRoom || !HWnd) return;
  RECT client{};
  GetClientRect(HWnd, &client);
  const int f = FrameWidth;
  // The edit takes what the prefix, button and frame leave. With a client width of 100, a prefix
  // of 18, a button of 20 and a frame of 1 it starts at 19 and is 60 wide; a negative rest becomes
  // 0.
  if (Edit && Edit->HWnd)
    MoveWindow(Edit->HWnd, PrefixWidth + f, f, std::max(0L, client.right - ButtonWidth - PrefixWidth - 2 * f),
               std::max(0L, client.bottom - 2 * f), TRUE);
  if (Button) PlaceButton(client.right - f, ButtonWidth);
}

void TTextOverlayEditor::StoreValue() {
  TCellEditor* owner = Owner;
  if (!owner || !Edit) return;
  // Only the typed part is recorded, without the prefix.
  owner->RecordTypedText(Edit->Text());
  std::string full(GetFullText().View());
  // The limit applies to prefix and typed text together, and a negative one means no limit.
  // Cutting comes before the trimming of trailing control characters, so half a line break left by
  // the cut is removed too; trailing spaces stay.
  if (Edit->MaxLength >= 0 && int(full.size()) > Edit->MaxLength) full.resize(size_t(Edit->MaxLength));
  while (!full.empty() && static_cast<unsigned char>(full.back()) < 32) full.pop_back();
  owner->SetCellText(CollapseLineBreaks(full));
  Finish();
}

void TTextOverlayEditor::FocusInner() {
  if (Edit && Edit->HWnd) SetFocus(Edit->HWnd);
}

bool TTextOverlayEditor::IsChanged() { return Edit && Edit->HWnd && SendMessageA(Edit->HWnd, EM_GETMODIFY, 0, 0); }

void TTextOverlayEditor::EnableInner(bool enable) {
  if (Edit && Edit->HWnd) EnableWindow(Edit->HWnd, enable);
}

void TTextOverlayEditor::PaintInside(HDC dc, const RECT& inside) {
  // Only the strip of the prefix is painted, as the edit and the button cover the rest.
  RECT prefix{inside.left, inside.top, inside.left + PrefixWidth, inside.bottom};
  FillRect(dc, &prefix, Brush(ReadOnly()));
  if (Prefix.Empty()) return;
  HGDIOBJ old = Font ? SelectObject(dc, Font) : nullptr;
  SetTextColor(dc, TextColor);
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, Prefix.Str().c_str(), Prefix.Length(), &prefix, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
}

void TTextOverlayEditor::SetAllowedChars(std::string_view chars, bool allow) {
  // Without effect until AfterCreate has made the edit.
  if (Edit) Edit->SetAllowed(chars, allow);
}

void TTextOverlayEditor::SetCustomContextMenu(bool on) {
  if (Edit) Edit->CustomContextMenu = on;
}

// ----------------------------------------------------------------- button --

TButtonOverlayEditor::TButtonOverlayEditor(TWindow* view, TCellEditor* owner) : TTextOverlayEditor(view, owner) {
  ButtonWidth = OverlayButtonWidth();
}

void TButtonOverlayEditor::AfterCreate() {
  // Made before the base runs, so the first Reposition already counts the button's width.
  MakeButton(UsesCalculator());
  TTextOverlayEditor::AfterCreate();
  if (NoRoom || !FlagOf(kFlagOpenAtOnce)) return;
  if (!CanAutoOpen()) {
    // Cleared in the item itself, so later tests of the flag also see that the chooser does not
    // open by itself.
    Item->HostFlags[kFlagOpenAtOnce] = 0;
    return;
  }
  OverlayTimers.Start(HWnd, kOpenAtOnceTimer, kOpenAtOnceMilliseconds);
  // Nothing can be typed until the timer has opened the chooser; OnTimer or RunOwnerChooser
  // enables the edit again.
  EnableInner(false);
}

void TButtonOverlayEditor::OnTimer(TMessage& msg) {
  if (msg.WParam != kOpenAtOnceTimer) {
    TTextOverlayEditor::OnTimer(msg);
    return;
  }
  // Stopped before the chooser opens, because the timer would keep firing in the chooser's own
  // message loop.
  OverlayTimers.Stop(HWnd, kOpenAtOnceTimer);
  StopIdleTimer();
  std::shared_ptr<bool> alive = Alive();
  OpenChooser();
  // The built-in choosers leave the edit usable again, as the owner's does.
  if (*alive) EnableInner(true);
}

void TButtonOverlayEditor::OnKeyDown(TMessage& msg) {
  // F2 opens the chooser in every button editor, Enter only where EnterOpensChooser agrees;
  // otherwise Enter stores the cell as usual.
  if (msg.WParam == VK_F2 || (msg.WParam == VK_RETURN && EnterOpensChooser())) {
    StopIdleTimer();
    OpenChooser();
    return;
  }
  TTextOverlayEditor::OnKeyDown(msg);
}

bool TButtonOverlayEditor::DoCommand(uint16_t command) { return TTextOverlayEditor::DoCommand(command); }

void TButtonOverlayEditor::TakeChosenText(const ShortStr& text) {
  if (!Edit) return;
  // Compared before the text is replaced. Choosing the same text again does not mark a change, but
  // an earlier change stays marked.
  const bool differs = Edit->Text() != text;
  SetWindowTextA(Edit->HWnd, text.Str().c_str());
  Changed = differs || Changed;
  Edit->Select(0, -1);
  InvalidateRect(HWnd, nullptr, FALSE);
}

// ----------------------------------------------------------- number, sum --

TNumberEditRules TNumberOverlayEditor::Rules() {
  TNumberEditRules rules;
  auto* number = dynamic_cast<TNumberItem*>(Item);
  // An item that is not a number item gets free decimals and no grouping.
  rules.Decimals = number ? number->Decimals : 255;
  rules.Grouping = number && number->Grouping;
  rules.GroupChar = GetDigitGroupChar();
  rules.Money = IsMoney();
  rules.PointJumps = (NumberFormatFlags() & 0x20) != 0;
  return rules;
}

TOverlayTextEdit* TNumberOverlayEditor::CreateInner(DWORD style) {
  return new TOverlayNumberEdit(this, style, this, Rules());
}

ShortStr TNumberOverlayEditor::GetInitialText() {
  if (!Owner) return ShortStr("0");
  const TCellValue value = Owner->GetCellValue();
  return IsMoney() ? FormatHundredthsValue(Rules(), value.AsHundredths()) : FormatNumberValue(Rules(), value.AsDouble());
}

bool TNumberOverlayEditor::CanAutoOpen() {
  // The calculator opens by itself only over a zero value; any other amount is left in the edit to
  // be typed over.
  if (auto* real = dynamic_cast<TRealItem*>(Item)) return real->Value == 0;
  if (auto* money = dynamic_cast<TCurrencyItem*>(Item)) return money->Value == 0;
  return true;
}

void TNumberOverlayEditor::StoreValue() {
  TCellEditor* owner = Owner;
  if (!owner || !Edit) return;
  const ShortStr text = GetFullText();
  // The text is stored in any case, the value only if it parses, so text that is no number leaves
  // the old cell value in place.
  owner->SetCellText(text);
  const TNumberEditRules rules = Rules();
  if (IsMoney()) {
    int64_t hundredths = 0;
    if (ParseHundredthsText(rules, text, hundredths)) owner->SetCellValue(TCellValue::FromHundredths(hundredths));
  } else {
    double value = 0;
    if (ParseNumberText(rules, text, value)) owner->SetCellValue(TCellValue::FromDouble(value));
  }
  Finish();
}

void TNumberOverlayEditor::OpenChooser() {
  if (FlagOf(kFlagOwnerChooser)) {
    // 2 makes RunOwnerChooser work in hundredths, 1 in double.
    RunOwnerChooser(IsMoney() ? 2 : 1);
    return;
  }
  if (!FieldHelpers.OpenCalculatorForField) {
    ShowServicePending();
    return;
  }
  std::string plain;
  const char group = GetDigitGroupChar();
  const ShortStr shown = Edit->Text();  // a local: the view must not outlive it
  // The calculator gets the number without grouping: "1,234.50" is passed as "1234.50".
  for (char c : shown.View())
    if (c != ',' && c != group) plain += c;
  ShortStr text(plain);
  Busy = true;
  const bool answered = FieldHelpers.OpenCalculatorForField(Edit, text, kOverlayNumberLimit);
  Busy = false;
  if (!answered) {
    FocusInner();
    return;
  }
  ShortStr formatted = text;
  // If the result cannot be formatted, the calculator's own text is taken unchanged.
  if (!FormatNumberText(Rules(), formatted)) formatted = text;
  TakeChosenText(formatted);
  AfterBuiltInChooser();
}

// ---------------------------------------------------------------- account --

bool TAccountOverlayEditor::EnterOpensChooser() {
  ShortStr code = GetFullText();
  // Without a lookup service Enter opens the chooser only for an empty code.
  if (!FieldHelpers.FindAccount) return code.Empty();
  const int found = FieldHelpers.FindAccount(code);
  if (found == 2) {
    // On a result of 2 a "/" is added if there is room and none is there yet, so "221" turns into
    // "221/" and the chooser opens. It goes into the edit's own text, since the prefix is not part
    // of the edit.
    if (code.Length() < kAccountCodeLength && (code.Empty() || code[code.Length() - 1] != '/')) {
      std::string withSlash(Edit->Text().View());
      withSlash += '/';
      SetWindowTextA(Edit->HWnd, withSlash.c_str());
      Edit->Select(int(withSlash.size()), int(withSlash.size()));
    }
    return true;
  }
  // On 0 Enter opens the chooser for an empty code or one ending in "/". In the remaining cases it
  // returns false and Enter stores the code.
  if (found == 0) return code.Empty() || code[code.Length() - 1] == '/';
  return false;
}

void TAccountOverlayEditor::OpenChooser() {
  if (FlagOf(kFlagOwnerChooser)) {
    RunOwnerChooser(3);
    return;
  }
  if (!FieldHelpers.SelectAccount) {
    ShowServicePending();
    return;
  }
  ShortStr code = GetFullText();
  code.CutAt(kAccountCodeLength);
  const ShortStr title = LoadResString(Item && Item->Row != 0 ? kTextChooseAccountForLine : kTextChooseAccountForRow);
  Busy = true;
  // Counted as modal for the owner while the selection is open, and lowered again whether or not
  // an account was chosen.
  if (Owner) ++Owner->ModalCounter;
  const bool chosen = FieldHelpers.SelectAccount(nullptr, title, code, false);
  if (Owner) --Owner->ModalCounter;
  Busy = false;
  // A cancelled selection leaves the edit untouched. Either way the focus returns to the edit,
  // with no move to the next cell.
  if (chosen) TakeChosenText(code);
  FocusInner();
}

// ---------------------------------------------------------- chooser text --

void TChooserOverlayEditor::OpenChooser() { RunOwnerChooser(8); }

// ---------------------------------------------------------------- factory --

TOverlayEditor* MakeOverlayEditor(int kind, TWindow* view, TCellEditor* owner) {
  // The same numbers select the branch in RunOwnerChooser, so the two lists have to be changed
  // together. An unknown kind gives null.
  switch (kind) {
    case 0: return new TTextOverlayEditor(view, owner);
    case 1: return new TNumberOverlayEditor(view, owner);
    case 2: return new TMoneyOverlayEditor(view, owner);
    case 3: return new TAccountOverlayEditor(view, owner);
    case 4: return new TDateOverlayEditor(view, owner);
    case 5: return new TTimeOverlayEditor(view, owner);
    case 6: return new TChoiceOverlayEditor(view, owner);
    case 7: return new TChoiceComboOverlayEditor(view, owner);
    case 8: return new TChooserOverlayEditor(view, owner);
    default: return nullptr;
  }
}
