// The edit controls of the in-place field editors.
#include "ui/overlay_edits.h"

#include <commctrl.h>

#include <string>

#include "core/number_text.h"
#include "core/res_text.h"
#include "ui/input_fields.h"
#include "ui/overlay_editors.h"

namespace {

// Handles keys, text and focus for the EDIT controls inside an in-place field editor. A message
// reaches the most derived Dispatch first, which takes its own cases and passes the rest to its
// base. Keys that leave or confirm the cell go on to the owning editor's window as WM_KEYDOWN,
// while the others end in the system control. Text edits filter characters, number edits compute a
// new text and selection and write both back, and part edits hand keys to their neighbours. The
// editor may close during a forwarded key or a focus report, so those calls come last in their
// handlers.
int TrackMenu(HMENU menu, HWND owner, POINT screen) {
  return TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner,
                        nullptr);
}

bool ClipboardHasText() { return IsClipboardFormatAvailable(CF_TEXT) != 0; }

// False when the clipboard stays closed to us, holds no CF_TEXT or cannot be locked; text is then
// left as it was. At most 255 characters are taken.
bool ReadClipboardText(HWND owner, ShortStr& text) {
  // Another program may hold the clipboard for a moment.
  bool opened = false;
  for (int attempt = 0; attempt < 10 && !opened; ++attempt) opened = OpenClipboard(owner) != 0;
  if (!opened) return false;
  bool ok = false;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (auto* chars = static_cast<const char*>(GlobalLock(data))) {
      std::string s(chars, strnlen(chars, 255));
      text = ShortStr(s);
      // The handle belongs to the clipboard, so it is unlocked but not freed, and only after the
      // characters have been copied.
      GlobalUnlock(data);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

// True for the outer window itself as well as its descendants; a null on either side gives false.
bool IsInside(HWND outer, HWND window) { return outer && window && (window == outer || IsChild(outer, window)); }

}  // namespace

OverlayMenuTracker OverlayPopupMenu = &TrackMenu;

// ------------------------------------------------------------ common edit --

TOverlayEdit::TOverlayEdit(TWindowBase* parent, int32_t id, TOverlayEditor* owner)
    : TControl(parent, id, nullptr, 0, 0, 0, 0), Owner(owner) {
  ClearAutoCreate();
}

bool TOverlayEdit::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_SETFOCUS: OnSetFocus(msg); return true;
    case WM_KILLFOCUS: OnKillFocus(msg); return true;
    case WM_GETDLGCODE: OnGetDlgCode(msg); return true;
    case WM_KEYDOWN: OnKeyDown(msg); return true;
    case kCommandEnabledQuery: OnCommandEnabledQuery(msg); return true;
    default: return TControl::Dispatch(msg);
  }
}

// Empty before the window exists; longer contents are cut to the 255 characters that fit beside
// the terminating zero.
ShortStr TOverlayEdit::Text() {
  char buffer[256] = {};
  if (HWnd) GetWindowTextA(HWnd, buffer, sizeof buffer);
  return ShortStr(buffer);
}

// Both ends are 0 without a window. Equal ends mean a bare caret, which the key handlers test for.
void TOverlayEdit::Selection(int& start, int& end) {
  DWORD s = 0, e = 0;
  if (HWnd) SendMessageA(HWnd, EM_GETSEL, WPARAM(&s), LPARAM(&e));
  start = int(s);
  end = int(e);
}

void TOverlayEdit::Select(int start, int end) {
  if (HWnd) SendMessageA(HWnd, EM_SETSEL, WPARAM(start), LPARAM(end));
}

void TOverlayEdit::OnKillFocus(TMessage& msg) {
  auto to = reinterpret_cast<HWND>(msg.WParam);
  DefaultProc(msg);
  // Focus going to another child of the editor, such as its button, does not count as leaving. A
  // null target does, since IsInside is then false. The report stays last because the owner may
  // destroy the editor, and this edit with it.
  if (Owner && ReportFocus && !IsInside(Owner->HWnd, to)) Owner->OnFocusLeft(to);
}

void TOverlayEdit::OnSetFocus(TMessage& msg) {
  DefaultProc(msg);
  auto from = reinterpret_cast<HWND>(msg.WParam);
  // Focus coming from elsewhere within the editor lets the editor choose the control that gets it.
  // Focus from outside, or from no window, stays here.
  if (Owner && from && from != HWnd && IsInside(Owner->HWnd, from)) Owner->FocusInner();
}

bool TOverlayEdit::ForwardToOwner(TMessage& msg) {
  switch (msg.WParam) {
    case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_UP: case VK_DOWN: case VK_F2:
      // The send is synchronous, so the editor may be gone when it returns. After it only msg may
      // be touched, and callers must return at once when the answer is true.
      if (Owner) SendMessageA(Owner->HWnd, WM_KEYDOWN, msg.WParam, msg.LParam);
      msg.Result = 0;
      return true;
    default: return false;
  }
}

void TOverlayEdit::OnKeyDown(TMessage& msg) {
  if (Owner) Owner->StopIdleTimer();
  if (!ForwardToOwner(msg)) DefaultProc(msg);
}

void TOverlayEdit::OnGetDlgCode(TMessage& msg) {
  DefaultProc(msg);
  // Without these flags a dialog-style message loop would use Tab, Enter, Esc and the arrows
  // itself, and OnKeyDown would not see them.
  msg.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
}

void TOverlayEdit::OnCommandEnabledQuery(TMessage& msg) {
  if (Owner && Owner->HWnd) msg.Result = SendMessageA(Owner->HWnd, msg.Message, msg.WParam, msg.LParam);
}

// -------------------------------------------------------------- text edit --

int CountLineBreaks(std::string_view text) {
  int n = 0;
  // Starts at 1 because each LF is judged with the character before it: "a\r\nb\n" counts 1, as
  // the last LF has no CR.
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] == '\n' && text[i - 1] == '\r') ++n;
  return n;
}

TOverlayTextEdit::TOverlayTextEdit(TWindowBase* parent, DWORD style, TOverlayEditor* owner)
    : TOverlayEdit(parent, kOverlayTextEditId, owner) {
  Style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style;
  // The counter is an int; an 8-bit one would wrap before reaching 256 and never end the loop.
  for (int c = 32; c < 256; ++c) Allowed.set(size_t(c));
}

void TOverlayTextEdit::AfterCreate() {
  TOverlayEdit::AfterCreate();
  // Limits set before the window existed were only stored, so they are sent to the control now.
  SetLimits(MaxLength, TypingLimit);
}

void TOverlayTextEdit::SetLimits(int32_t maximum, int32_t limit) {
  if (maximum >= 256) maximum = 255;
  MaxLength = maximum;
  // A negative maximum is stored and turns off the cut in OnSetText; the typing limit stays
  // unchanged. Otherwise a maximum of 40 with a limit of 60 gives a typing limit of 40.
  if (maximum < 0) return;
  TypingLimit = limit > maximum ? maximum : limit;
  if (HWnd) SendMessageA(HWnd, EM_LIMITTEXT, WPARAM(TypingLimit), 0);
}

void TOverlayTextEdit::SetAllowed(std::string_view chars, bool allow) {
  for (char c : chars) Allowed.set(static_cast<unsigned char>(c), allow);
}

bool TOverlayTextEdit::FilterText() {
  ShortStr text = Text();
  text.CutAt(MaxLength);
  std::string kept;
  for (char c : text.View())
    if (Allowed.test(static_cast<unsigned char>(c))) kept += c;
  // Equal lengths mean nothing was dropped, so the window is not written. A rewrite passes through
  // OnSetText and marks the editor changed.
  if (int(kept.size()) == text.Length()) return false;
  SetWindowTextA(HWnd, kept.c_str());
  return true;
}

bool TOverlayTextEdit::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_CHAR: OnChar(msg); return true;
    case WM_SETTEXT: OnSetText(msg); return true;
    case WM_CONTEXTMENU: OnContextMenu(msg); return true;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(msg); return true;
    case WM_COMMAND:
      // A zero LParam means a menu or accelerator command; control notifications carry a window
      // handle and go to the base.
      if (msg.LParam == 0) {
        RunCommand(msg.WParamLo());
        return true;
      }
      return TOverlayEdit::Dispatch(msg);
    default: return TOverlayEdit::Dispatch(msg);
  }
}

void TOverlayTextEdit::OnChar(TMessage& msg) {
  const auto c = static_cast<unsigned char>(msg.WParam);
  if (c == '\t') return;
  // Control characters such as backspace pass without a look at the set. The unsigned type keeps
  // characters above 127 from becoming negative indexes.
  if (c < 32 || Allowed.test(c)) {
    DefaultProc(msg);
    return;
  }
  MessageBeep(UINT(-1));
}

void TOverlayTextEdit::OnSetText(TMessage& msg) {
  std::string text = msg.LParam ? reinterpret_cast<const char*>(msg.LParam) : "";
  // EM_LIMITTEXT restricts typing but not WM_SETTEXT, so the maximum is enforced here. The local
  // copy must live until DefaultProc returns. Text set by code counts as a change too.
  if (MaxLength >= 0 && int(text.size()) > MaxLength) text.resize(size_t(MaxLength));
  msg.LParam = reinterpret_cast<LPARAM>(text.c_str());
  DefaultProc(msg);
  if (Owner) Owner->SetChanged(true);
}

void TOverlayTextEdit::OnKeyDown(TMessage& msg) {
  if (LineCount <= 1 || (msg.WParam != VK_RETURN && msg.WParam != VK_UP && msg.WParam != VK_DOWN)) {
    TOverlayEdit::OnKeyDown(msg);
    return;
  }
  if (Owner) Owner->StopIdleTimer();
  if (msg.WParam == VK_RETURN) {
    ShortStr text = Text();
    int start = 0, end = 0;
    Selection(start, end);
    const int pairs = CountLineBreaks(text.View());
    const char before = start > 0 ? text[start - 1] : 0;
    // Enter breaks the line only while lines remain and the caret follows an ordinary character;
    // otherwise it goes to the editor. With LineCount 3 and "ab\r\ncd", caret at the end, there is
    // 1 pair, 1 < 2, so a break is inserted and EnsureLines gets 3. The next Enter, right after
    // that break, is forwarded.
    if (pairs < LineCount - 1 && start > 0 && before != '\r' && before != '\n') {
      SendMessageA(HWnd, EM_REPLACESEL, TRUE, LPARAM("\r\n"));
      if (Owner && Owner->Owner) Owner->Owner->EnsureLines(pairs + 2);
      return;
    }
    ForwardToOwner(msg);
    return;
  }
  int s0 = 0, e0 = 0, s1 = 0, e1 = 0;
  Selection(s0, e0);
  DefaultProc(msg);
  Selection(s1, e1);
  // An unmoved selection shows that Up or Down found no further line in the text, so the key is
  // left to the editor.
  if (s0 == s1 && e0 == e1) ForwardToOwner(msg);
}

void TOverlayTextEdit::OnContextMenu(TMessage& msg) {
  if (Owner) Owner->StopIdleTimer();
  if (!CustomContextMenu) {
    DefaultProc(msg);
    return;
  }
  int start = 0, end = 0;
  Selection(start, end);
  const UINT selected = start != end ? MF_ENABLED : MF_GRAYED;
  HMENU menu = CreatePopupMenu();
  auto add = [&](UINT flags, uint16_t command, uint16_t text) {
    AppendMenuA(menu, MF_STRING | flags, command, LoadResString(text).Str().c_str());
  };
  add(SendMessageA(HWnd, EM_CANUNDO, 0, 0) ? MF_ENABLED : MF_GRAYED, cmEditUndo, kTextMenuUndo);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  add(selected, cmEditCut, kTextMenuCut);
  add(selected, cmEditCopy, kTextMenuCopy);
  add(ClipboardHasText() ? MF_ENABLED : MF_GRAYED, cmEditPaste, kTextMenuPaste);
  add(selected, cmEditDelete, kTextMenuDelete);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  add(MF_ENABLED, cmEditSelectAll, kTextMenuSelectAll);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  add(MF_ENABLED, cmEditFromRow, kTextMenuFromRow);
  // The casts to short keep the sign: on a monitor left of the primary one, 0xFF38 must become
  // -200, not 65336.
  POINT at{short(LOWORD(msg.LParam)), short(HIWORD(msg.LParam))};
  // The default tracker uses TPM_RETURNCMD, so no WM_COMMAND is posted and the choice has to be
  // run here; 0 means the menu was dismissed.
  const int command = OverlayPopupMenu(menu, HWnd, at);
  DestroyMenu(menu);
  if (command) RunCommand(uint16_t(command));
}

void TOverlayTextEdit::OnLButtonDblClk(TMessage& msg) { DefaultProc(msg); }

void TOverlayTextEdit::RunCommand(uint16_t command) {
  switch (command) {
    case cmEditUndo: case 24325: SendMessageA(HWnd, WM_UNDO, 0, 0); break;
    case cmEditCut: case cmOverlayCut: SendMessageA(HWnd, WM_CUT, 0, 0); break;
    case cmEditCopy: case cmOverlayCopy: SendMessageA(HWnd, WM_COPY, 0, 0); break;
    case cmEditPaste: case cmOverlayPaste: SendMessageA(HWnd, WM_PASTE, 0, 0); break;
    case cmEditDelete: case 24323: SendMessageA(HWnd, WM_CLEAR, 0, 0); break;
    case cmEditSelectAll: Select(0, -1); break;
    case cmEditFromRow: {
      auto* editor = dynamic_cast<TTextOverlayEditor*>(Owner);
      if (!CustomContextMenu || !editor) break;
      // The row command may take the focus away. Reporting is off until the focus is back, or the
      // editor would treat this as leaving the cell. The text is reloaded in between to show what
      // the row now holds.
      ReportFocus = false;
      if (editor->Owner) editor->Owner->RowCommand(cmRowFillCell);
      editor->LoadText();
      SetFocus(HWnd);
      ReportFocus = true;
      break;
    }
    default: break;
  }
}

// ------------------------------------------------------------ number edit --

TOverlayNumberEdit::TOverlayNumberEdit(TWindowBase* parent, DWORD style, TOverlayEditor* owner,
                                       const TNumberEditRules& rules)
    : TOverlayTextEdit(parent, style | ES_RIGHT, owner), Rules(rules) {
  // The base constructor allowed 32 to 255, so the set is emptied before the number characters are
  // added.
  Allowed.reset();
  SetAllowed("+-.,0123456789", true);
  Allowed.set(static_cast<unsigned char>(rules.GroupChar));
  if (!rules.Money) SetAllowed("Ee", true);
}

bool TOverlayNumberEdit::Dispatch(TMessage& msg) {
  // Caught ahead of the system control, so every paste, including one from RunCommand, goes
  // through the number rules.
  if (msg.Message == WM_PASTE) {
    OnPaste(msg);
    return true;
  }
  return TOverlayTextEdit::Dispatch(msg);
}

TNumberEditText TOverlayNumberEdit::State() {
  TNumberEditText state;
  state.Text = Text();
  Selection(state.SelStart, state.SelEnd);
  return state;
}

void TOverlayNumberEdit::Apply(const TNumberEditText& state) {
  // Replacing the text resets the selection, so the selection is set afterwards. An equal text is
  // not written again, yet the editor is marked changed either way.
  if (Text() != state.Text) SetWindowTextA(HWnd, state.Text.Str().c_str());
  Select(state.SelStart, state.SelEnd);
  if (Owner) Owner->SetChanged(true);
}

void TOverlayNumberEdit::OnChar(TMessage& msg) {
  // "E" and "e" are allowed only so that a value shown in exponent form
  // survives the filter; typed, they are refused like any other letter
  const char c = char(msg.WParam);
  TNumberEditText state = State();
  switch (NumberEditChar(Rules, state, c)) {
    case NumberKeyAnswer::Handled: Apply(state); break;
    case NumberKeyAnswer::Beep: MessageBeep(UINT(-1)); break;
    case NumberKeyAnswer::Dropped: break;
    case NumberKeyAnswer::Default: DefaultProc(msg); break;
  }
}

void TOverlayNumberEdit::OnKeyDown(TMessage& msg) {
  // Delete arrives as a key and produces no WM_CHAR, so OnChar cannot format it; the default
  // handling is skipped here.
  if (msg.WParam != VK_DELETE) {
    TOverlayTextEdit::OnKeyDown(msg);
    return;
  }
  if (Owner) Owner->StopIdleTimer();
  TNumberEditText state = State();
  NumberEditDeleteKey(Rules, state);
  Apply(state);
}

void TOverlayNumberEdit::OnPaste(TMessage&) {
  ShortStr clip;
  if (!ClipboardHasText() || !ReadClipboardText(HWnd, clip)) return;
  TNumberEditText state = State();
  // A refused paste leaves text, selection and change mark alone.
  if (NumberEditPaste(Rules, state, clip)) Apply(state);
}

// -------------------------------------------------------------- part edit --

TOverlayPartEdit::TOverlayPartEdit(TWindowBase* parent, uint8_t kind, int32_t id, int32_t maxDigits,
                                   TOverlayEditor* owner)
    : TOverlayEdit(parent, id, owner), Kind(kind), MaxDigits(maxDigits) {
  Style = WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_AUTOHSCROLL;
}

void TOverlayPartEdit::AfterCreate() {
  TOverlayEdit::AfterCreate();
  SendMessageA(HWnd, EM_LIMITTEXT, WPARAM(MaxDigits), 0);
}

bool TOverlayPartEdit::Dispatch(TMessage& msg) {
  if (msg.Message == WM_CHAR) {
    OnChar(msg);
    return true;
  }
  if (msg.Message == WM_NOTIFY && msg.LParam && reinterpret_cast<NMHDR*>(msg.LParam)->code == UINT(TTN_POP)) {
    if (auto* editor = dynamic_cast<TOverlayEditor*>(Owner); editor && editor->View)
      RedrawWindow(editor->View->HWnd, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  }
  return TOverlayEdit::Dispatch(msg);
}

void TOverlayPartEdit::OnSetFocus(TMessage& msg) {
  TOverlayEdit::OnSetFocus(msg);
  if (auto* parts = dynamic_cast<TPartsOverlayEditor*>(Owner)) parts->CurrentPart = parts->PartIndex(this);
  // This runs inside SetFocus, so code wanting a bare caret must place it after that call.
  Select(0, -1);
}

void TOverlayPartEdit::OnKeyDown(TMessage& msg) {
  auto* parts = dynamic_cast<TPartsOverlayEditor*>(Owner);
  if (parts) parts->StopIdleTimer();
  int start = 0, end = 0;
  Selection(start, end);
  const int index = parts ? parts->PartIndex(this) : -1;
  // Only a bare caret crosses to another part. Left at position 0 enters the previous part at its
  // end, and Right at the end selects the whole next part. Where there is no neighbour, the arrows
  // fall through to the control, while the decimal key is swallowed.
  if (parts && start == end) {
    if (msg.WParam == VK_LEFT && start == 0 && parts->MoveToPart(index - 1, false, true)) return;
    if ((msg.WParam == VK_RIGHT && start == Text().Length()) || msg.WParam == VK_DECIMAL) {
      if (parts->MoveToPart(index + 1, true, false) || msg.WParam == VK_DECIMAL) return;
    }
  }
  if (!ForwardToOwner(msg)) DefaultProc(msg);
}

void TOverlayPartEdit::OnChar(TMessage& msg) {
  auto* parts = dynamic_cast<TPartsOverlayEditor*>(Owner);
  const char c = char(msg.WParam);
  const int index = parts ? parts->PartIndex(this) : -1;
  int start = 0, end = 0;
  Selection(start, end);
  // The separator itself is never inserted, and on the last part it does nothing. A colon moves on
  // only in a time.
  if (parts && (c == '.' || c == ',' || (Kind == 2 && c == ':'))) {
    parts->MoveToPart(index + 1, true, false);
    return;
  }
  // If the previous part is empty, its own handler meets the same condition and passes the
  // backspace further back.
  if (parts && c == '\b' && start == 0 && end == 0) {
    // Backspace in front of the part deletes the last digit of the previous.
    if (parts->MoveToPart(index - 1, false, true)) SendMessageA(parts->Parts[index - 1]->HWnd, WM_CHAR, msg.WParam, msg.LParam);
    return;
  }
  // With MaxDigits 2 and the caret after "12", typing 3 selects the next part, say "05", and the
  // resent character replaces it with "3". On the last part the digit is dropped.
  if (parts && c >= '0' && c <= '9' && start == end && start >= MaxDigits) {
    // A digit typed into a full part continues in the next one.
    if (parts->MoveToPart(index + 1, true, false)) SendMessageA(parts->Parts[index + 1]->HWnd, WM_CHAR, msg.WParam, msg.LParam);
    return;
  }
  DefaultProc(msg);
}
