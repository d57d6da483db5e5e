// The framework controls: creation styles, click and scroll notifications,
// data transfer, and the edit control's validation while typing and when
// the focus leaves it.
#include "ui/controls.h"

#include <cstring>

#include "ui/validator.h"

// Wraps the system button, static, edit and scroll bar classes as window objects. The constructors
// fill in position, id and style, and the window comes later, so most accessors check HWnd first.
// Messages and reflected notifications enter through Dispatch, go to a handler and usually end in
// DefaultProc or DefaultNotification. An edit lets the system control apply a key first and then
// has its validator judge the resulting text. ValidateOnFocusLoss is shared with the dialogs: an
// edit clears it when it posts kMsgFieldInvalid, and the dialog sets it again once it has handled
// that message.
bool ValidateOnFocusLoss = true;

namespace {

// WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP.
constexpr DWORD kControlStyle = 0x50030000;
constexpr DWORD kCheckBoxStyle = 0x50010003;
constexpr DWORD kRadioButtonStyle = 0x50000009;
constexpr DWORD kGroupBoxStyle = 0x50020007;
constexpr DWORD kStaticStyle = 0x50020000;
constexpr DWORD kEditStyle = 0x50830080;
constexpr DWORD kMultiLineEditStyle = 0x00300044;

// Edit texts handed to validators never exceed a ShortStr.
constexpr int kValidatedTextLimit = 255;

}  // namespace

// Climbs through GetParent, so a plain child window inside a framework control counts too,
// although it has no object of its own. A null handle gives false.
bool IsFrameworkWindow(HWND handle) {
  for (HWND h = handle; h; h = GetParent(h))
    if (WindowObjectFromHandle(h)) return true;
  return false;
}

// ---------------------------------------------------------------- TControl --

TControl::TControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h)
    : TWindow(parent, title) {
  // The cast through uint32_t keeps the id at 32 bits: kAutoControlId (-1) is stored as
  // 0xFFFFFFFF, not sign-extended to 64 bits, and TDialog::RegisterControl compares against that
  // 32-bit form.
  IdOrMenu = uintptr_t(uint32_t(id));
  X = x;
  Y = y;
  W = w;
  H = h;
  // A derived constructor runs after this one and either adds bits (push button, scroll bar) or
  // replaces the style altogether (check box, group box, static, edit).
  Style = kControlStyle;
}

// The class names used here belong to classes the system has already registered, so success is
// reported without doing anything.
bool TControl::RegisterClass() { return true; }

// WM_PAINT is caught before TWindow::Dispatch sees it, because the system control has to do its
// own drawing through DefaultProc.
bool TControl::Dispatch(TMessage& msg) {
  if (msg.Message == WM_PAINT) {
    OnPaint(msg);
    return true;
  }
  return TWindow::Dispatch(msg);
}

void TControl::OnPaint(TMessage& msg) { DefaultProc(msg); }

void TControl::Clicked(TMessage& msg) { DefaultNotification(msg); }

// Leaves the message untouched when it is not a click, so that a caller can chain it with || in
// front of its normal dispatch.
bool TControl::DispatchClick(TMessage& msg) {
  if (msg.Message != NotificationNumber(BN_CLICKED)) return false;
  Clicked(msg);
  return true;
}

// ------------------------------------------------------------ push button --

TPushButtonControl::TPushButtonControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w,
                                       int h, bool isDefault)
    : TControl(parent, id, title, x, y, w, h) {
  if (isDefault) Style |= BS_DEFPUSHBUTTON;
}

const char* TPushButtonControl::ClassName() { return "Button"; }

uint16_t TPushButtonControl::TransferData(void*, int) { return 0; }

// ---------------------------------------------------- check box and radio --

TCheckBoxControl::TCheckBoxControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h,
                                   TGroupBoxControl* group)
    : TControl(parent, id, title, x, y, w, h), Group(group) {
  Style = kCheckBoxStyle;
}

const char* TCheckBoxControl::ClassName() { return "Button"; }

bool TCheckBoxControl::Dispatch(TMessage& msg) { return DispatchClick(msg) || TControl::Dispatch(msg); }

// The size is returned in each direction and for a null buffer as well, which is how
// TDialog::DataSize measures a record. The state is copied with memcpy because its place in the
// record need not be aligned.
uint16_t TCheckBoxControl::TransferData(void* buffer, int direction) {
  if (buffer && direction == tdGetData) {
    uint16_t state = GetCheck();
    std::memcpy(buffer, &state, 2);
  } else if (buffer && direction == tdSetData) {
    uint16_t state = 0;
    std::memcpy(&state, buffer, 2);
    SetCheck(state);
  }
  return 2;
}

void TCheckBoxControl::Clicked(TMessage& msg) {
  // The group hears of the change before the default handling of the notification.
  if (Group) Group->SelectionChanged(Id());
  DefaultNotification(msg);
}

uint16_t TCheckBoxControl::GetCheck() { return HWnd ? uint16_t(SendMessageA(HWnd, BM_GETCHECK, 0, 0)) : 0; }

// BM_SETCHECK raises no BN_CLICKED, so Clicked does not run for a change made by the program and
// the group has to be told here.
void TCheckBoxControl::SetCheck(uint16_t state) {
  if (HWnd) SendMessageA(HWnd, BM_SETCHECK, state, 0);
  if (Group) Group->SelectionChanged(Id());
}

TRadioButtonControl::TRadioButtonControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w,
                                         int h, TGroupBoxControl* group)
    : TCheckBoxControl(parent, id, title, x, y, w, h, group) {
  Style = kRadioButtonStyle;
}

// -------------------------------------------------------------- group box --

TGroupBoxControl::TGroupBoxControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h)
    : TControl(parent, id, title, x, y, w, h) {
  Style = kGroupBoxStyle;
}

const char* TGroupBoxControl::ClassName() { return "Button"; }

uint16_t TGroupBoxControl::TransferData(void*, int) { return 0; }

void TGroupBoxControl::SelectionChanged(uint32_t boxId) {
  // Nothing is sent until both the group and its parent have windows, so a box checked during
  // setup may go unreported.
  if (!NotifyParent || !HWnd || !Parent || !Parent->HWnd) return;
  // Two 16-bit halves: handle 0x000A0B2C and box 102 give 0x00660B2C. The receiver therefore can't
  // use LParam as a window handle. The notification code in WParam is 0.
  LPARAM lParam = MAKELPARAM(LOWORD(reinterpret_cast<uintptr_t>(HWnd)), LOWORD(boxId));
  SendMessageA(Parent->HWnd, WM_COMMAND, MAKEWPARAM(LOWORD(Id()), 0), lParam);
}

// ----------------------------------------------------------------- static --

TStaticControl::TStaticControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h,
                               uint16_t textLen)
    : TControl(parent, id, title, x, y, w, h), TextLen(textLen) {
  Style = kStaticStyle;
}

const char* TStaticControl::ClassName() { return "Static"; }

// Returns TextLen even when nothing is copied, so that the offsets of the following controls in
// the record stay the same.
uint16_t TStaticControl::TransferData(void* buffer, int direction) {
  if (buffer && TextLen > 0) {
    auto* text = static_cast<char*>(buffer);
    if (direction == tdGetData) {
      // The whole TextLen bytes are written, whatever the text's length.
      std::memset(text, 0, TextLen);
      GetText(text, TextLen);
    } else if (direction == tdSetData) {
      // The record's text may fill all TextLen bytes without a zero. strnlen stops at the field's
      // end, and the copy supplies the terminator SetText needs.
      std::string copy(text, strnlen(text, TextLen));
      SetText(copy.c_str());
    }
  }
  return TextLen;
}

int TStaticControl::GetText(char* buffer, int max) {
  if (!buffer || max <= 0) return 0;
  // Set before the window is asked, so that the caller gets an empty string when there is no
  // window yet.
  buffer[0] = 0;
  return HWnd ? GetWindowTextA(HWnd, buffer, max) : 0;
}

// Before the window exists the text is kept in Title; afterwards it goes straight to the window
// and Title is left alone. Null counts as empty.
void TStaticControl::SetText(const char* text) {
  if (HWnd)
    SetWindowTextA(HWnd, text ? text : "");
  else
    Title = text ? text : "";
}

void TStaticControl::Clear() { SetText(""); }

// ------------------------------------------------------------------- edit --

TEditControl::TEditControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h,
                           uint16_t textLen, bool multiLine)
    : TStaticControl(parent, id, title, x, y, w, h, textLen) {
  Style = kEditStyle | (multiLine ? kMultiLineEditStyle : 0);
  // One byte of the record is kept for the terminating zero: textLen 21 allows 20 characters. With
  // 0 no limit is set in AfterCreate.
  MaxLength = textLen > 0 ? uint16_t(textLen - 1) : 0;
}

TEditControl::~TEditControl() {
  DisposeObject(Validator);
}

const char* TEditControl::ClassName() { return "Edit"; }

// Read from Style, not from a field of its own, so changing that bit later also switches the
// validator on or off through ActiveValidator.
bool TEditControl::IsMultiLine() const { return (Style & ES_MULTILINE) != 0; }

TValidator* TEditControl::ActiveValidator() const { return IsMultiLine() ? nullptr : Validator; }

// Keys, focus changes and edit commands are taken here so that the handlers can run the validator
// before or after the system control acts. Everything else goes on to TStaticControl.
bool TEditControl::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_KILLFOCUS: OnKillFocus(msg); return true;
    case WM_GETDLGCODE: OnGetDlgCode(msg); return true;
    case WM_KEYDOWN: OnKeyDown(msg); return true;
    case WM_CHAR: OnChar(msg); return true;
    case CommandNumber(cmCut): CmCut(msg); return true;
    case CommandNumber(cmCopy): CmCopy(msg); return true;
    case CommandNumber(cmPaste): CmPaste(msg); return true;
    case CommandNumber(cmDeleteSelection): CmDeleteSelection(msg); return true;
    case CommandNumber(cmClear): CmClear(msg); return true;
    case CommandNumber(cmUndo): CmUndo(msg); return true;
    default: return TStaticControl::Dispatch(msg);
  }
}

void TEditControl::AfterCreate() {
  TStaticControl::AfterCreate();
  // EM_LIMITTEXT restrains what the user types or pastes, not SetWindowText. That is why
  // TransferData can show a longer converted value.
  if (MaxLength != 0 && HWnd) SendMessageA(HWnd, EM_LIMITTEXT, MaxLength, 0);
}

ShortStr TEditControl::CurrentText() {
  char text[kValidatedTextLimit + 1] = {};
  // The limit includes the zero: TextLen 21 reads up to 20 characters, while 0 or anything above
  // 256 reads up to 255, the most the buffer holds.
  int limit = TextLen > 0 && TextLen <= kValidatedTextLimit + 1 ? TextLen : kValidatedTextLimit + 1;
  GetText(text, limit);
  return ShortStr(text);
}

// True only with a window, an empty selection and the caret behind the last character.
bool TEditControl::CaretAtEnd() {
  int start = 0, end = 0;
  GetSelection(start, end);
  return HWnd && end == GetWindowTextLengthA(HWnd) && start == end;
}

// An edit without an active validator counts as valid. Callers pass false for reportError when
// they only need the answer, as OnKillFocus does: there the dialog shows the error later.
bool TEditControl::IsContentValid(bool reportError) {
  TValidator* validator = ActiveValidator();
  if (!validator) return true;
  ShortStr text = CurrentText();
  if (validator->IsValid(text)) return true;
  if (reportError) validator->Error();
  return false;
}

bool TEditControl::CanClose() {
  if (!TStaticControl::CanClose()) return false;
  // A disabled edit is not checked, since the user could not correct it. For an enabled one the
  // error comes first and then the focus returns to the field.
  if (HWnd && IsWindowEnabled(HWnd) && !IsContentValid(true)) {
    SetFocus(HWnd);
    return false;
  }
  return true;
}

// The validator gets the first chance to convert between text and record. A size of 0 from it
// means it does not convert, and the plain text layout of TStaticControl applies. Any other
// direction than get or set is passed as 0, which here only asks for the size.
uint16_t TEditControl::TransferData(void* buffer, int direction) {
  TValidator* validator = ActiveValidator();
  if (!validator) return TStaticControl::TransferData(buffer, direction);
  ShortStr text = CurrentText();
  int validatorDirection = direction == tdGetData ? vtTextToData : direction == tdSetData ? vtDataToText : 0;
  uint16_t size = validator->Transfer(text, buffer, validatorDirection);
  if (size == 0) return TStaticControl::TransferData(buffer, direction);
  // A converted value is shown whole, even beyond the length limit.
  if (direction == tdSetData && HWnd) SetWindowTextA(HWnd, std::string(text.View()).c_str());
  return size;
}

void TEditControl::CmCut(TMessage&) {
  if (HWnd) SendMessageA(HWnd, WM_CUT, 0, 0);
}

void TEditControl::CmCopy(TMessage&) {
  if (HWnd) SendMessageA(HWnd, WM_COPY, 0, 0);
}

void TEditControl::CmPaste(TMessage&) {
  if (HWnd) SendMessageA(HWnd, WM_PASTE, 0, 0);
}

void TEditControl::CmDeleteSelection(TMessage& msg) {
  int start = 0, end = 0;
  GetSelection(start, end);
  // Without a window GetSelection gives 0 and 0, so this test also keeps the message below from
  // going to a null handle. Result tells the caller whether something was deleted.
  if (start == end) {
    msg.Result = 0;
    return;
  }
  SendMessageA(HWnd, WM_CLEAR, 0, 0);
  msg.Result = 1;
}

// Empties the whole text, unlike CmDeleteSelection, which removes the selected part.
void TEditControl::CmClear(TMessage&) { SetText(""); }

void TEditControl::CmUndo(TMessage&) {
  if (HWnd) SendMessageA(HWnd, WM_UNDO, 0, 0);
}

// The key is applied first and judged afterwards, because the validator needs the complete text as
// it would stand. The old text and selection are kept so that a rejected key can be taken back.
// Backspace skips the check, so that a text can be shortened even if the validator would refuse
// the result.
void TEditControl::OnChar(TMessage& msg) {
  TValidator* validator = ActiveValidator();
  if (!validator || msg.WParam == VK_BACK) {
    DefaultProc(msg);
    return;
  }
  ShortStr oldText = CurrentText();
  int oldStart = 0, oldEnd = 0;
  GetSelection(oldStart, oldEnd);
  bool wasAtEnd = CaretAtEnd();
  DefaultProc(msg);
  bool atEnd = CaretAtEnd();
  bool onlyAtEnd = (validator->Options & voCheckAtEndOnly) != 0;
  ShortStr text = CurrentText();
  // Without voCheckAtEndOnly each key is checked. With it, this branch needs the caret at the end
  // both before and after the key, so edits in the middle of the text are let through.
  if (!onlyAtEnd || (wasAtEnd && atEnd)) {
    int start = 0, end = 0;
    GetSelection(start, end);
    // The caret is remembered by its distance from the end, since the validator may change the
    // text. With 5 characters and the caret at 3 the distance is 2; if the checked text has 7
    // characters the caret goes to 5.
    int fromEnd = GetWindowTextLengthA(HWnd) - end;
    ShortStr checked = text;
    if (validator->IsValidInput(checked, false)) {
      if (!(checked == text)) {
        SetWindowTextA(HWnd, checked.Str().c_str());
        int caret = checked.Length() - fromEnd;
        if (caret < 0) caret = 0;
        SetSelection(caret, caret);
      }
    } else {
      // Text first, selection second: setting the text resets the selection.
      SetWindowTextA(HWnd, oldText.Str().c_str());
      SetSelection(oldStart, oldEnd);
      MessageBeep(0xFFFFFFFF);
    }
    return;
  }
  // Reached only with voCheckAtEndOnly, when the caret has just arrived at the end. The error is
  // reported, but the text is not put back.
  if (atEnd) {
    ShortStr checked = text;
    if (!validator->IsValidInput(checked, true)) validator->Error();
  }
}

void TEditControl::OnKeyDown(TMessage& msg) {
  TValidator* validator = ActiveValidator();
  if (!validator) {
    DefaultProc(msg);
    return;
  }
  // Tab gets here because OnGetDlgCode asks for it while the contents are invalid; otherwise the
  // dialog manager would use it to move the focus.
  if (msg.WParam == VK_TAB && !IsContentValid(true)) {
    msg.Result = 0;  // the error has been shown; the focus stays
    return;
  }
  DefaultProc(msg);
  // A key such as End may have moved the caret to the end after changes in the middle, which
  // OnChar left unchecked.
  if ((validator->Options & voCheckAtEndOnly) && CaretAtEnd()) {
    ShortStr text = CurrentText();
    if (!validator->IsValidInput(text, true)) validator->Error();
  }
}

void TEditControl::OnGetDlgCode(TMessage& msg) {
  DefaultProc(msg);
  if (ActiveValidator() && !IsContentValid(false)) msg.Result |= DLGC_WANTTAB;
}

void TEditControl::OnKillFocus(TMessage& msg) {
  // Null when the focus goes to no window the system can name here; the contents are not checked
  // then.
  auto next = reinterpret_cast<HWND>(msg.WParam);
  if (ValidateOnFocusLoss && ActiveValidator() && next && IsFrameworkWindow(next)) {
    LONG nextId = GetWindowLongA(next, GWL_ID);
    // OK and Cancel are exempt: Cancel must work with invalid contents, and a modal OK checks them
    // itself through CanClose.
    if (nextId != IDOK && nextId != IDCANCEL && !IsContentValid(false)) {
      DefaultProc(msg);
      // Cleared before posting, so that further focus changes do not raise a second report before
      // the dialog has dealt with this one. The message is posted, not sent, because the focus is
      // still changing; the dialog moves it back afterwards.
      ValidateOnFocusLoss = false;
      HWND parent = GetParent(HWnd);
      if (parent) PostMessageA(parent, kMsgFieldInvalid, reinterpret_cast<WPARAM>(HWnd), 0);
      msg.Result = 0;
      return;
    }
  }
  DefaultProc(msg);
}

int TEditControl::LineCount() { return HWnd ? int(SendMessageA(HWnd, EM_GETLINECOUNT, 0, 0)) : 0; }

bool TEditControl::SetSelection(int start, int end) {
  if (HWnd) SendMessageA(HWnd, EM_SETSEL, WPARAM(start), LPARAM(end));
  return true;
}

// The positions come back through the two pointers in 32 bits; the message's return value would
// hold only 16 bits for each. Without a window both are 0.
void TEditControl::GetSelection(int& start, int& end) {
  DWORD s = 0, e = 0;
  if (HWnd) SendMessageA(HWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = int(s);
  end = int(e);
}

// The edit owns its validator. Setting the same one again must not dispose it, hence the
// comparison.
void TEditControl::SetValidator(TValidator* validator) {
  if (Validator != validator) DisposeObject(Validator);
  Validator = validator;
}

// ------------------------------------------------------------- scroll bar --

TScrollBarControl::TScrollBarControl(TWindowBase* parent, int32_t id, int x, int y, int w, int h, bool horizontal)
    : TControl(parent, id, nullptr, x, y, w, h) {
  // A horizontal bar needs no extra bit, because SBS_HORZ is 0.
  if (!horizontal) Style |= SBS_VERT;
  if (horizontal && h == 0) H = GetSystemMetrics(SM_CYHSCROLL);
  if (!horizontal && w == 0) W = GetSystemMetrics(SM_CXVSCROLL);
}

const char* TScrollBarControl::ClassName() { return "Scrollbar"; }

// The notification codes overlap with those of buttons: SB_LINEUP and BN_CLICKED are both 0. The
// same message number thus means line up here and a click in TCheckBoxControl.
bool TScrollBarControl::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case NotificationNumber(SB_LINEUP): SbLineUp(msg); return true;
    case NotificationNumber(SB_LINEDOWN): SbLineDown(msg); return true;
    case NotificationNumber(SB_PAGEUP): SbPageUp(msg); return true;
    case NotificationNumber(SB_PAGEDOWN): SbPageDown(msg); return true;
    case NotificationNumber(SB_THUMBPOSITION): SbThumbPosition(msg); return true;
    case NotificationNumber(SB_THUMBTRACK): SbThumbTrack(msg); return true;
    case NotificationNumber(SB_TOP): SbTop(msg); return true;
    case NotificationNumber(SB_BOTTOM): SbBottom(msg); return true;
    default: return TControl::Dispatch(msg);
  }
}

void TScrollBarControl::AfterCreate() {
  TControl::AfterCreate();
  SetRange(0, 100, 1);
}

uint16_t TScrollBarControl::TransferData(void* buffer, int direction) {
  if (buffer && direction == tdGetData) {
    int32_t values[3] = {0, 0, 0};
    int32_t page = 0;
    GetRange(values[0], values[1], page);
    values[2] = GetPosition();
    std::memcpy(buffer, values, 12);
  } else if (buffer && direction == tdSetData) {
    int32_t values[3];
    std::memcpy(values, buffer, 12);
    int32_t min = 0, max = 0, page = 0;
    // The record has no page size, so the current one is read and handed back to SetRange. The
    // range must be set before the position, which the system clamps to it.
    GetRange(min, max, page);
    SetRange(values[0], values[1], page);
    SetPosition(values[2]);
  }
  return 12;
}

// A scroll bar control does not move its own thumb, so the handlers do it. They move it before
// DefaultNotification, so that whoever is told next reads the new position.
void TScrollBarControl::SbLineUp(TMessage& msg) {
  DeltaPos(-LineStep);
  DefaultNotification(msg);
}

void TScrollBarControl::SbLineDown(TMessage& msg) {
  DeltaPos(LineStep);
  DefaultNotification(msg);
}

void TScrollBarControl::SbPageUp(TMessage& msg) {
  DeltaPos(-PageStep);
  DefaultNotification(msg);
}

void TScrollBarControl::SbPageDown(TMessage& msg) {
  DeltaPos(PageStep);
  DefaultNotification(msg);
}

void TScrollBarControl::SbThumbPosition(TMessage& msg) {
  // The position travels in 16 bits and is read as signed: 0xFFFB becomes -5. Thumb positions
  // outside -32768 to 32767 can't be carried this way.
  SetPosition(int16_t(msg.WParamHi()));
  DefaultNotification(msg);
}

void TScrollBarControl::SbThumbTrack(TMessage& msg) {
  SetPosition(int16_t(msg.WParamHi()));
  DefaultNotification(msg);
}

void TScrollBarControl::SbTop(TMessage& msg) {
  int32_t min = 0, max = 0, page = 0;
  GetRange(min, max, page);
  SetPosition(min);
  DefaultNotification(msg);
}

void TScrollBarControl::SbBottom(TMessage& msg) {
  int32_t min = 0, max = 0, page = 0;
  GetRange(min, max, page);
  // The system stops at max - page + 1 for a page above 0: with range 0 to 100 and page 10 the
  // position becomes 91.
  SetPosition(max);
  DefaultNotification(msg);
}

void TScrollBarControl::GetRange(int32_t& min, int32_t& max, int32_t& page) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  if (!HWnd || !GetScrollInfo(HWnd, SB_CTL, &info)) return;
  min = info.nMin;
  max = info.nMax;
  page = int32_t(info.nPage);
}

int32_t TScrollBarControl::GetPosition() {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  if (!HWnd || !GetScrollInfo(HWnd, SB_CTL, &info)) return -1;
  return info.nPos;
}

void TScrollBarControl::SetRange(int32_t min, int32_t max, int32_t page) {
  if (!HWnd) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMin = min;
  info.nMax = max;
  info.nPage = UINT(page);
  // Not redrawn here, while SetPosition does redraw; a caller that changes only the range sees it
  // at the next drawing.
  SetScrollInfo(HWnd, SB_CTL, &info, FALSE);
}

void TScrollBarControl::SetPosition(int32_t position) {
  if (!HWnd) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  info.nPos = position;
  SetScrollInfo(HWnd, SB_CTL, &info, TRUE);
}

// Reads the position back instead of adding, because the system clamps it: from 98 in 0 to 100
// with page 1, a delta of 10 answers 100.
int32_t TScrollBarControl::DeltaPos(int32_t delta) {
  if (delta != 0) SetPosition(GetPosition() + delta);
  return GetPosition();
}
