// Input, number, date and time fields: creation on the grid, keystroke
// filtering and normalisation, the companions, checks and data transfer.
#include "ui/input_fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/date_text.h"
#include "core/message_box.h"
#include "core/number_text.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog.h"
#include "ui/field_buttons.h"
#include "ui/field_services.h"

// Implements edit fields that filter and tidy what is typed and swap their value with a caller's
// buffer. Keystrokes reach OnChar and OnKeyDown through Dispatch; a subclass either rewrites the
// window text itself and puts the caret back, or passes the key on to the input field. The window
// text is the only store of the value, so getters parse it again on each call, and they see
// nothing before the window exists. The spin bar and drop button are separate controls of the same
// dialog, so the field moves, shows and enables them along with itself. CanClose validates the
// field before the dialog may close.
FieldServices FieldHelpers;

namespace {

// Bit of NumberFormatFlags() that makes FixedPoint() true even for a field with free decimals.
constexpr uint8_t kFixedPointFlag = 0x20;
// WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, no border.
constexpr DWORD kFieldStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;

// The high bit of GetKeyState is the key being down; the low bit is only the toggle state, hence
// the mask.
bool ShiftHeld() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool CtrlHeld() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

void ShowFieldError(TInputField* field, uint16_t textId) {
  ShowErrorBox(field->Dialog ? static_cast<TRootObject*>(field->Dialog) : nullptr, LoadResString(textId).View());
}

// Rounds to the nearest integer, halves to even.
long double RoundHalfEven(long double x) { return std::nearbyint(x); }

}  // namespace

// Day and month both have two digits, so the length and width measured from this date allow for
// two-digit parts in the current date format.
DayNumber DateFieldSample() { return EncodeDayNumber(30, 10, 1997); }

// ------------------------------------------------------------ input field --

TInputField::TInputField(TDialog* dialog, int column, int line, int width, int height, uint16_t options,
                         int fixedWidth)
    : TEditControl(dialog, kAutoControlId, "", 0, 0, 0, 0, uint16_t((options & 0xFF) + 1),
                   (height & 0xFF) >= 2),
      Options(options),
      Dialog(dialog) {
  // Control characters are left out because OnChar passes codes below 32 without asking this set.
  for (int c = ' '; c <= 255; ++c) AllowedChars.Add(char(c));
  // The height packs two counts: the low byte is lines of text, the high byte, when not 0, the
  // line count given to GridRect instead. So 0x0305 means 5 text lines and 3 grid lines, and plain
  // 5 means 5 for both.
  int textLines = height & 0xFF;
  int gridLines = std::max(1, (height >> 8) ? (height >> 8) : textLines);
  RECT r{};
  if (dialog) dialog->GridRect(column, line, width + 2, gridLines, (options & ifMaxCharWidth) != 0, r);
  // A measured text width replaces the grid width, with one character of room on each side.
  if (fixedWidth > 0 && dialog) r.right = r.left + fixedWidth + 2 * dialog->CharWidth;
  // A multi-line field takes its height from the text: 3 lines at a character height of 16 give 3
  // * 17 + 2 = 53 pixels. This overrides the bottom that GridRect returned.
  if (textLines >= 2 && dialog) r.bottom = r.top + textLines * (dialog->CharHeight + 1) + 2;
  Style = kFieldStyle;
  if (textLines >= 2) Style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL;
  if (options & ifReadOnly) Style |= ES_READONLY;
  if (GetWindowsKind() >= 6) {
    // The client edge takes its room from inside the window, so the rectangle grows by one pixel
    // on each side.
    InflateRect(&r, 1, 1);
    ExStyle |= WS_EX_CLIENTEDGE;
  }
  Style &= ~WS_BORDER;
  X = r.left;
  Y = r.top;
  W = r.right - r.left;
  H = r.bottom - r.top;
  EnableTransfer();
  // Needs the final position above, since the button is created from this field. ifDropButton wins
  // when both button options are set.
  if (dialog) {
    if (options & ifDropButton)
      Button = CreateComboDropButton(dialog, this);
    else if (options & ifAddButton)
      Button = CreateAddDropButton(dialog, this);
    if (Button) dialog->AddControlEx(Button, nullptr, false, 0, true);
  }
}

TInputField* TInputField::CreatePlain(TDialog* dialog, int column, int line, uint16_t options) {
  if (!dialog) return nullptr;
  return new (std::nothrow) TInputField(dialog, column, line, options & 0xFF, 1, options);
}

// The spin bar is attached after construction, when a button may already exist; AttachSpin then
// shifts that button to the right. Nil without a dialog or when memory runs out.
TInputField* TInputField::CreateWithSpin(TDialog* dialog, int column, int line, uint16_t options) {
  TInputField* field = CreatePlain(dialog, column, line, options);
  if (field && (options & ifSpin)) field->AttachSpin();
  return field;
}

TInputField* TInputField::CreatePassword(TDialog* dialog, int column, int line, uint16_t options) {
  TInputField* field = CreatePlain(dialog, column, line, options);
  // The style has to be in place before the window is created, so it is added to the object here.
  if (field) field->Style |= ES_PASSWORD;
  return field;
}

TInputField* TInputField::CreateMultiLine(TDialog* dialog, int column, int line, int width, int height,
                                          uint16_t options) {
  if (!dialog) return nullptr;
  // Forces at least two text lines and keeps the grid line count in the high byte: 0x0301 becomes
  // 0x0302.
  if ((height & 0xFF) < 2) height = (height & 0xFF00) | 2;
  return new (std::nothrow) TInputField(dialog, column, line, width, height, options);
}

// Does nothing without a dialog or when a spin bar exists, so a second call is harmless. A button
// made earlier moves to the right of the spin bar, so create the button first: one created
// afterwards is not shifted.
void TInputField::AttachSpin() {
  if (!Dialog || Spin) return;
  Spin = new (std::nothrow) TSpinBar(Dialog, this);
  if (!Spin) return;
  Dialog->AddControlEx(Spin, nullptr, false, 0, true);
  if (Button) {
    // The gap is a third of a character: a spin bar at 100, 16 wide, with characters 6 wide puts
    // the button at 118.
    int x = Spin->X + Spin->W + Dialog->CharWidth / 3;
    Button->MoveBy(x - Button->X, 0);
  }
}

bool TInputField::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_SETFOCUS: OnSetFocus(msg); return true;
    case WM_ENABLE: OnEnable(msg); return true;
    default: return TEditControl::Dispatch(msg);
  }
}

void TInputField::AfterCreate() { TEditControl::AfterCreate(); }

void TInputField::Beep() { MessageBeep(0xFFFFFFFF); }

// Reads the window only, cut to MaxLen() and without trailing blanks. Before the window exists the
// result is empty, even if SetText has already stored a text in Title.
ShortStr TInputField::GetText() {
  char text[256] = {};
  if (HWnd) GetWindowTextA(HWnd, text, sizeof text);
  ShortStr s(text);
  s.CutAt(MaxLen());
  return TrimRightShort(s);
}

// Before the window exists the text waits in Title. Afterwards the window is written only when the
// text differs, because SetWindowText would send the caret back to the start for nothing.
void TInputField::SetText(const ShortStr& text) {
  ShortStr cut = text;
  cut.CutAt(MaxLen());
  if (!HWnd) {
    Title = cut.Str();
    return;
  }
  char shown[256] = {};
  GetWindowTextA(HWnd, shown, sizeof shown);
  if (cut.View() != std::string_view(shown)) SetWindowTextA(HWnd, cut.Str().c_str());
}

bool TInputField::IsEmpty() { return TrimShort(GetText()).Empty(); }
bool TInputField::HasFocus() { return HWnd && GetFocus() == HWnd; }

// Reports an edit once: the flag is cleared as it is read. Without the focus it returns false and
// leaves the flag set.
bool TInputField::TakeModified() {
  if (!HasFocus() || !SendMessageA(HWnd, EM_GETMODIFY, 0, 0)) return false;
  SendMessageA(HWnd, EM_SETMODIFY, 0, 0);
  return true;
}

int TInputField::Caret() {
  int start = 0, end = 0;
  GetSelection(start, end);
  return end;
}

void TInputField::SetCaret(int position) { SetSelection(position, position); }

// Posted rather than sent, so that the keys come through the message loop like typed ones. The
// key-up value sets the two top bits (key was down, key is being released) and a repeat count of
// 1.
void TInputField::PostTab() {
  if (!HWnd) return;
  PostMessageA(HWnd, WM_KEYDOWN, VK_TAB, 1);
  PostMessageA(HWnd, WM_KEYUP, VK_TAB, 0xC0000001);
}

// Tells the parent about a change made by code as if it had been typed. Setting the modify flag
// lets TakeModified report it too.
void TInputField::NotifyChanged() {
  if (!HWnd) return;
  HWND parent = GetParent(HWnd);
  if (parent) PostMessageA(parent, WM_COMMAND, MAKEWPARAM(Id(), EN_CHANGE), reinterpret_cast<LPARAM>(HWnd));
  SendMessageA(HWnd, EM_SETMODIFY, 1, 0);
}

// Adds the characters of the set to those OnChar accepts, or takes them out. Removal rebuilds the
// allowed set without the character, once for each one removed.
void TInputField::AllowChars(const CharSet& set, bool add) {
  for (int c = 0; c < 256; ++c) {
    if (!set.Contains(char(c))) continue;
    if (add) {
      AllowedChars.Add(char(c));
    } else {
      CharSet rest;
      for (int k = 0; k < 256; ++k)
        if (k != c && AllowedChars.Contains(char(k))) rest.Add(char(k));
      AllowedChars = rest;
    }
  }
}

// The transfer record is a length byte followed by up to MaxLen() characters.
uint16_t TInputField::DataSize() { return uint16_t(MaxLen() + 1); }

void TInputField::SetData(const void* buffer) {
  auto* raw = static_cast<const uint8_t*>(buffer);
  ShortStr text(std::string_view(reinterpret_cast<const char*>(raw + 1), raw[0]));
  SetText(text);
}

// Writes the length byte and that many characters; the rest of the record is left as it was. The
// buffer must hold DataSize() bytes.
void TInputField::GetData(void* buffer) {
  ShortStr text = GetText();
  auto* raw = static_cast<uint8_t*>(buffer);
  raw[0] = uint8_t(text.Length());
  std::memcpy(raw + 1, text.Text(), size_t(text.Length()));
}

// Compares the whole record, with zeros after the field's own text. Other bytes after the text in
// the buffer therefore count as a change, but SetText still leaves the window alone when the text
// itself is equal. The buffer must have DataSize() readable bytes.
void TInputField::SetDataIfChanged(const void* buffer) {
  std::string scratch(DataSize(), '\0');
  GetData(scratch.data());
  if (std::memcmp(scratch.data(), buffer, scratch.size()) != 0) SetData(buffer);
}

// Returns the record size for any direction, so a direction that is neither get nor set only asks
// for the size.
uint16_t TInputField::TransferData(void* buffer, int direction) {
  if (direction == tdGetData)
    GetData(buffer);
  else if (direction == tdSetData)
    SetData(buffer);
  return DataSize();
}

bool TInputField::ValidateText(ShortStr&) { return true; }
bool TInputField::ButtonAction(ShortStr&) { return false; }
bool TInputField::HasButton() { return Button != nullptr; }
bool TInputField::Step(bool) { return false; }

// ValidateText may rewrite its argument; a changed text goes back into the field even when the
// check fails. With check false nothing is tested.
bool TInputField::Validate(bool check) {
  if (!check) return true;
  ShortStr text = GetText();
  ShortStr checked = text;
  bool ok = ValidateText(checked);
  if (!(checked == text)) SetText(checked);
  return ok;
}

// A disabled field, or one without a window, is not validated and cannot hold the dialog open. A
// field that fails gets the focus back.
bool TInputField::CanClose() {
  if (!TEditControl::CanClose()) return false;
  if (HWnd && IsWindowEnabled(HWnd) && !Validate(true)) {
    SetFocus(HWnd);
    return false;
  }
  return true;
}

// ButtonAction gets the current text and returns true when it has put a new one in its place;
// false leaves the field alone. After a drop button the focus tabs on to the next control, while
// an add button keeps it here with the caret at the end, ready for the next addition.
void TInputField::RunButton() {
  ShortStr text = GetText();
  if (!ButtonAction(text)) return;
  SetText(text);
  if (!(Options & ifAddButton)) PostTab();
  NotifyChanged();
  if (Options & ifAddButton) SetCaret(GetText().Length());
}

void TInputField::OnChar(TMessage& msg) {
  // Through unsigned char, or characters from 128 up would be negative, count as control
  // characters and skip the filter.
  auto ch = static_cast<unsigned char>(msg.WParam);
  if (ch < 32 || AllowedChars.Contains(char(ch))) {
    DefaultProc(msg);
    return;
  }
  Beep();
  msg.Result = 0;
}

void TInputField::StepAndNotify(bool up) {
  if (Step(up))
    NotifyChanged();
  else
    Beep();
}

// Page keys go to the parent. Up and Down first step a spin bar, if there is one; otherwise Down
// in a single-line field runs the button, and what is left goes to the parent. F2 also runs the
// button.
void TInputField::OnKeyDown(TMessage& msg) {
  HWND parent = HWnd ? GetParent(HWnd) : nullptr;
  bool multi = IsMultiLine();
  switch (msg.WParam) {
    case VK_PRIOR:
    case VK_NEXT:
      if (parent) SendMessageA(parent, WM_KEYDOWN, msg.WParam, msg.LParam);
      msg.Result = 1;
      return;
    case VK_UP:
    case VK_DOWN: {
      bool up = msg.WParam == VK_UP;
      if (Spin) {
        StepAndNotify(up);
        msg.Result = 0;
        return;
      }
      if (multi) {
        int start = 0, end = 0;
        GetSelection(start, end);
        int line = int(SendMessageA(HWnd, EM_LINEFROMCHAR, WPARAM(-1), 0));
        bool edge = start == end && (up ? line == 0 : line == LineCount() - 1);
        if (!edge) {
          DefaultProc(msg);
          return;
        }
      } else if (!up && HasButton()) {
        RunButton();
        msg.Result = 0;
        return;
      }
      if (parent) SendMessageA(parent, WM_KEYDOWN, msg.WParam, msg.LParam);
      msg.Result = 0;
      return;
    }
    case VK_F2:
      if (Button || HasButton()) {
        RunButton();
        msg.Result = 0;
        return;
      }
      break;
    default: break;
  }
  TEditControl::OnKeyDown(msg);
}

void TInputField::OnSetFocus(TMessage& msg) {
  // The edit control handles the focus first, so that the caret set below is the one that stays.
  DefaultProc(msg);
  if (Options & ifCaretToLineEnd) {
    // The line is named by a character index, here 0, so this is the length of the first line.
    int length = int(SendMessageA(HWnd, EM_LINELENGTH, 0, 0));
    SetCaret(length);
  } else if (Options & ifCaretToStart) {
    SetCaret(0);
  }
}

// The action is a plain function pointer and its lambdas cannot capture, so the state travels in
// arg.
void TInputField::ForEachCompanion(void (*action)(TWindow*, int), int arg) {
  if (Button) action(Button, arg);
  if (Spin) action(Spin, arg);
}

// Companions are hidden while the field is disabled, not just greyed. Those without a window yet
// are skipped, and SW_SHOWNA brings them back without taking the activation.
void TInputField::OnEnable(TMessage& msg) {
  DefaultProc(msg);
  int enable = msg.WParam ? 1 : 0;
  ForEachCompanion(
      [](TWindow* w, int on) {
        if (!w->HWnd) return;
        EnableWindow(w->HWnd, on);
        ShowWindow(w->HWnd, on ? SW_SHOWNA : SW_HIDE);
      },
      enable);
}

void TInputField::OnShowWindow(TMessage& msg) {
  TEditControl::OnShowWindow(msg);
  int show = msg.WParam ? 1 : 0;
  ForEachCompanion(
      [](TWindow* w, int on) {
        if (w->HWnd) ShowWindow(w->HWnd, on ? SW_SHOWNA : SW_HIDE);
      },
      show);
}

void TInputField::MoveBy(int dx, int dy) {
  TEditControl::MoveBy(dx, dy);
  if (Button) Button->MoveBy(dx, dy);
  if (Spin) Spin->MoveBy(dx, dy);
}

// ----------------------------------------------------------- number field --

TNumberField::TNumberField(TDialog* dialog, int column, int line, uint16_t options, uint8_t decimals,
                           long double minimum, long double maximum, bool grouping, bool calculatorButton,
                           Width width)
    : TInputField(dialog, column, line, options & 0xFF, 1, uint16_t(options & ~(ifDropButton | ifAddButton))),
      Minimum(minimum),
      Maximum(maximum),
      Grouping(grouping),
      Decimals(decimals),
      TransferWidth(width) {
  // The base constructor got the options without the button bits, so that it would not create an
  // ordinary drop button here. The full options are put back now because RunButton still tests
  // ifAddButton.
  Options = options;
  AllowedChars = CharSet("-.0123456789");
  if (calculatorButton && dialog) {
    Button = CreateCalcDropButton(dialog, this);
    if (Button) dialog->AddControlEx(Button, nullptr, false, 0, true);
  }
  // After the calculator button, so that AttachSpin can move the button out of the way.
  if (options & ifSpin) AttachSpin();
}

TNumberField* TNumberField::CreateRanged(TDialog* dialog, int column, int line, int length, int32_t minimum,
                                         int32_t maximum, bool grouping, Width width) {
  if (!dialog) return nullptr;
  return new (std::nothrow) TNumberField(dialog, column, line, uint16_t((length & 0xFF) | ifSpin), 0, minimum,
                                         maximum, grouping, false, width);
}

// True when the field has a set number of decimals, or when the global format flag asks for it.
// The point then stays in place: typing one steps over it and deleting one is refused or skipped.
bool TNumberField::FixedPoint() { return Decimals != kFreeDecimals || (NumberFormatFlags() & kFixedPointFlag) != 0; }

NumberFormat TNumberField::Format() const {
  NumberFormat f;
  f.Decimals = Decimals;
  f.Grouping = Grouping;
  f.MaxLength = std::min<int>(MaxLen(), kNumberTextLimit);
  f.GroupChar = GetDigitGroupChar();
  return f;
}

// Rewrites the whole text in the field's format after an edit. The caret is read before and set
// after, because SetWindowText sends it to the start.
void TNumberField::Normalize() {
  if (!HWnd) return;
  char raw[256] = {};
  GetWindowTextA(HWnd, raw, sizeof raw);
  ShortStr text(raw);
  text.CutAt(kNumberTextLimit);
  int caret = Caret();
  NormalizeNumberText(text, caret, Format());
  SetWindowTextA(HWnd, text.Str().c_str());
  SetCaret(caret);
}

bool TNumberField::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_PASTE: OnPaste(msg); return true;
    case WM_CLEAR: OnClear(msg); return true;
    default: return TInputField::Dispatch(msg);
  }
}

// Deletes the digit next to the caret, looking past group characters and, with set decimals, past
// the point. Backspace in "12.34" with the caret at 3 skips the point and removes the 2, giving
// "1.34" with the caret at 1 before Normalize. Returns false when nothing lies on that side.
// Callers make sure that there is no selection.
bool TNumberField::DeleteNear(bool forward) {
  char raw[256] = {};
  GetWindowTextA(HWnd, raw, sizeof raw);
  std::string text(raw);
  int caret = Caret();
  char group = GetDigitGroupChar();
  int at;  // index of the character to delete
  if (forward) {
    at = caret;
    while (at < int(text.size()) && text[size_t(at)] == group) ++at;
    if (at < int(text.size()) && text[size_t(at)] == '.' && Decimals != kFreeDecimals) ++at;
    if (at >= int(text.size())) return false;
  } else {
    at = caret - 1;
    while (at >= 0 && text[size_t(at)] == group) --at;
    if (at >= 0 && text[size_t(at)] == '.' && Decimals != kFreeDecimals) --at;
    if (at < 0) return false;
  }
  // Reached when free decimals meet the global fixed-point flag: the point was not skipped above,
  // and it may not be deleted.
  if (text[size_t(at)] == '.' && FixedPoint()) {
    Beep();
    return true;
  }
  text.erase(size_t(at), 1);
  SetWindowTextA(HWnd, text.c_str());
  SetCaret(at);
  Normalize();
  return true;
}

// Edits the text by hand where the edit control alone would break the number format, then
// normalises it. Cases that return early have consumed the key; what falls through is checked
// against the allowed characters, and the rest beeps.
void TNumberField::OnChar(TMessage& msg) {
  if (!HWnd) return;
  char ch = char(msg.WParam);
  char raw[256] = {};
  GetWindowTextA(HWnd, raw, sizeof raw);
  std::string text(raw);
  if (text.size() > kNumberTextLimit) text.resize(kNumberTextLimit);
  int start = 0, end = 0;
  GetSelection(start, end);
  msg.Result = 0;
  if (ch == 0x16) {  // Ctrl+V
    TMessage paste = msg;
    OnPaste(paste);
    return;
  }
  size_t point = text.find_first_of(".,");
  if (ch == ',' || ch == '.') {
    if (FixedPoint()) {
      if (point != std::string::npos) {
        SetCaret(int(point) + 1);
        return;
      }
      msg.WParam = '.';
      DefaultProc(msg);
      Normalize();
      return;
    }
    // With free decimals a typed point moves the decimal point to the caret. The marker holds the
    // place while old points, commas and group characters are dropped: "1,234.5" with the caret at
    // 4 becomes "123.45".
    text.erase(size_t(start), size_t(end - start));
    text.insert(size_t(start), 1, '\x01');
    std::string rebuilt;
    char group = GetDigitGroupChar();
    for (char c : text)
      if (c != '.' && c != ',' && c != group) rebuilt += c;
    size_t mark = rebuilt.find('\x01');
    rebuilt[mark] = '.';
    // A point with no digit before it gets a zero: "-5" with the caret at 1 becomes "-0.5" with
    // the caret at 3.
    if (mark == 0 || (mark == 1 && rebuilt[0] == '-')) {
      rebuilt.insert(mark, 1, '0');
      ++mark;
    }
    SetWindowTextA(HWnd, rebuilt.c_str());
    SetCaret(int(mark) + 1);
    Normalize();
    return;
  }
  if (ch == VK_BACK) {
    if (start == end && start > 0 && start <= int(text.size())) {
      DeleteNear(false);
      return;
    }
    DefaultProc(msg);
    Normalize();
    return;
  }
  // Plus is never inserted; it only removes a leading minus, and the selection moves one place
  // left with the text.
  if (ch == '+') {
    if (!text.empty() && text[0] == '-') {
      text.erase(0, 1);
      SetWindowTextA(HWnd, text.c_str());
      SetSelection(std::max(0, start - 1), std::max(0, end - 1));
    }
    return;
  }
  // Minus works from any caret position and puts the sign in front. An empty or fully selected
  // text becomes "-0"; a text that already starts with a minus stays as it is.
  if (ch == '-') {
    bool all = start == 0 && end >= int(text.size());
    if (text.empty() || all) {
      SetWindowTextA(HWnd, "-0");
      SetCaret(2);
    } else if (text[0] >= '0' && text[0] <= '9') {
      text.insert(0, 1, '-');
      SetWindowTextA(HWnd, text.c_str());
      SetSelection(start + 1, end + 1);
    } else {
      return;
    }
    Normalize();
    return;
  }
  if (ch >= '0' && ch <= '9' && start == end && !text.empty()) {
    if (point != std::string::npos) {
      int d = TypedDecimals(Decimals);
      // No digit goes in after the last decimal place: with the point at index 2 and 2 decimals, a
      // caret at 5 beeps.
      if (start >= int(point) + 1 + d) {
        Beep();
        return;
      }
      // In a full field a decimal pushes the last one out: "12.34" of length 5, with 9 typed at 3,
      // turns into "12.93" with the caret at 4.
      if (start > int(point) && int(text.size()) >= MaxLen()) {
        text.insert(size_t(start), 1, ch);
        text.pop_back();
        SetWindowTextA(HWnd, text.c_str());
        SetCaret(start + 1);
        Normalize();
        return;
      }
    } else if (start == 0 && text[0] == '0') {
      // A digit typed in front of a leading zero replaces it, so 5 before "0" gives "5" and not
      // "50".
      text[0] = ch;
      SetWindowTextA(HWnd, text.c_str());
      SetCaret(1);
      Normalize();
      return;
    }
  }
  if (static_cast<unsigned char>(ch) < 32 || AllowedChars.Contains(ch)) {
    DefaultProc(msg);
    Normalize();
    return;
  }
  Beep();
}

void TNumberField::OnKeyDown(TMessage& msg) {
  // With a bare caret inside the text DeleteNear does the work; a selection, or a caret at either
  // end, goes to the edit control and is normalised afterwards.
  if (msg.WParam == VK_DELETE) {
    int start = 0, end = 0;
    GetSelection(start, end);
    int length = HWnd ? GetWindowTextLengthA(HWnd) : 0;
    if (start == end && start > 0 && start < length) {
      DeleteNear(true);
      msg.Result = 0;
      return;
    }
    DefaultProc(msg);
    Normalize();
    return;
  }
  // Shift+Insert is the other paste key, taken here so that it passes the same number check as
  // WM_PASTE.
  if (msg.WParam == VK_INSERT && ShiftHeld() && !CtrlHeld()) {
    OnPaste(msg);
    msg.Result = 0;
    return;
  }
  TInputField::OnKeyDown(msg);
}

void TNumberField::OnPaste(TMessage& msg) {
  msg.Result = 0;
  if (!HWnd || !OpenClipboard(HWnd)) return;
  ShortStr pasted;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (auto* text = static_cast<const char*>(GlobalLock(data))) {
      // Copied out, at most 255 characters, before the memory is unlocked and the clipboard
      // closed.
      pasted = ShortStr(std::string_view(text, strnlen(text, 255)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  // A comma may be the decimal point or a digit group: the text is taken
  // only when its value is plain, never with commas silently dropped.
  ShortStr number;
  if (!ReadPastedNumber(pasted, GetDigitGroupChar(), number)) {
    Beep();
    return;
  }
  SendMessageA(HWnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(number.Str().c_str()));
  Normalize();
}

void TNumberField::OnClear(TMessage& msg) {
  DefaultProc(msg);
  Normalize();
}

// Drops commas and group characters before parsing, so "1,234.5" reads as 1234.5. A text that is
// no number gives false and 0; GetData ignores the result and so transfers 0.
bool TNumberField::GetValue(long double& value) {
  char raw[256] = {};
  if (HWnd) GetWindowTextA(HWnd, raw, sizeof raw);
  ShortStr text = TrimShort(ShortStr(raw));
  text.CutAt(kNumberTextLimit);
  std::string plain;
  char group = GetDigitGroupChar();
  for (char c : text.View())
    if (c != ',') plain += c;
  std::string noGroups;
  for (char c : plain)
    if (c != group) noGroups += c;
  double v = 0;
  if (!ShortToFloat(ShortStr(noGroups), v)) {
    value = 0;
    return false;
  }
  value = v;
  return true;
}

void TNumberField::SetValue(long double value) {
  ShortStr text;
  // no typed decimals still shows a value's own (up to 6): what the field
  // was given is not rounded away before anyone typed
  const int places = Decimals == 0 ? kFreeDecimals : Decimals;
  FloatToTextEx(MaxLen(), places, places, double(value), 0, Grouping, text);
  text = TrimShort(text);
  text.CutAt(MaxLen());
  // Cut to the same length as the text, or a short field would miss the match: at length 2 both
  // read "NA". Such a value is shown as 0.
  ShortStr nan("NAN");
  nan.CutAt(MaxLen());
  if (text == nan) text = "0";
  if (HWnd)
    SetWindowTextA(HWnd, text.Str().c_str());
  else
    Title = text.Str();
}

bool TNumberField::SetRange(long double minimum, long double maximum) {
  bool changed = minimum != Minimum || maximum != Maximum;
  Minimum = minimum;
  Maximum = maximum;
  return changed;
}

// 0 to 0 means no limits, and so does any maximum that is not above the minimum: 0 to 100 is
// checked, 5 to 5 is not.
bool TNumberField::RangeInForce() const { return !(Minimum == 0 && Maximum == 0) && Maximum > Minimum; }

uint16_t TNumberField::DataSize() { return TransferWidth == Width::Bits32 ? 4 : 2; }

void TNumberField::SetData(const void* buffer) {
  if (TransferWidth == Width::Bits32) {
    int32_t v = 0;
    std::memcpy(&v, buffer, 4);
    SetValue(v);
  } else {
    uint16_t v = 0;
    std::memcpy(&v, buffer, 2);
    SetValue(v);
  }
}

// Halves round to the even neighbour: 2.5 is stored as 2 and 3.5 as 4. The 16-bit form keeps the
// low 16 bits and SetData reads them back as unsigned.
void TNumberField::GetData(void* buffer) {
  long double value = 0;
  GetValue(value);
  auto rounded = static_cast<int64_t>(RoundHalfEven(value));
  if (TransferWidth == Width::Bits32) {
    auto v = static_cast<int32_t>(rounded);
    std::memcpy(buffer, &v, 4);
  } else {
    auto v = static_cast<uint16_t>(rounded & 0xFFFF);
    std::memcpy(buffer, &v, 2);
  }
}

bool TNumberField::ValidateText(ShortStr&) {
  long double value = 0;
  if (!GetValue(value)) {
    ShowFieldError(this, kTextNotANumber);
    return false;
  }
  if (RangeInForce() && (value < Minimum || value > Maximum)) {
    ShortStr low, high;
    FloatToTextGrouped(low, double(Minimum));
    FloatToTextGrouped(high, double(Maximum));
    ShortStr message = FormatShort2(LoadResString(kTextOutOfRange), low, high);
    ShowErrorBox(Dialog, message.View());
    return false;
  }
  return true;
}

// False when the text is no number or the value has already reached the limit in that direction;
// StepAndNotify then beeps.
bool TNumberField::Step(bool up) {
  long double value = 0;
  if (!GetValue(value)) return false;
  if (RangeInForce() && (up ? value >= Maximum : value <= Minimum)) return false;
  SetValue(value + (up ? 1 : -1));
  return true;
}

// Hands ButtonAction the number without commas and group characters. The result is written, read
// back as a value and written again through SetValue, which gives it the field's format.
void TNumberField::RunButton() {
  char raw[256] = {};
  if (HWnd) GetWindowTextA(HWnd, raw, sizeof raw);
  std::string plain;
  char group = GetDigitGroupChar();
  for (const char* p = raw; *p; ++p)
    if (*p != ',' && *p != group) plain += *p;
  ShortStr text(plain);
  if (!ButtonAction(text)) return;
  ShortStr shown = text;
  SetText(shown);
  long double value = 0;
  if (GetValue(value)) SetValue(value);
  if (!(Options & ifAddButton)) PostTab();
  NotifyChanged();
}

// ------------------------------------------------------------- date field --

namespace {

// A free function because the constructor needs the length before the object exists. At least 1,
// as the value becomes the field length in the low byte of the options.
int DateTextLength() {
  ShortStr sample;
  DayNumberToDateText(DateFieldSample(), sample);
  return std::max(1, sample.Length());
}

int DateTextWidth(TDialog* dialog) {
  if (!dialog) return 0;
  ShortStr sample;
  DayNumberToDateText(DateFieldSample(), sample);
  return dialog->TextExtent(sample.Str().c_str()).cx;
}

int TimeTextWidth(TDialog* dialog) { return dialog ? dialog->TextExtent("00:00:00").cx : 0; }

// The picture with every letter of the given set replaced by "_".
ShortStr BlankPicture(const ShortStr& picture, std::string_view letters) {
  ShortStr out;
  for (char c : picture.View()) {
    // Setting this bit turns a capital into its small letter, so "DD.MM.YYYY" and "dd.mm.yyyy"
    // both give "__.__.____".
    char lower = char(c | 0x20);
    out += letters.find(lower) != std::string_view::npos ? '_' : c;
  }
  return out;
}

}  // namespace

// Length and width come from a sample date in the current format, the separator positions from the
// date picture: in "dd.mm.yyyy" these are 3 and 6, counted from 1.
TDateField::TDateField(TDialog* dialog, int column, int line, bool dropButton)
    : TDateField(dialog, column, line,
                 uint16_t(DateTextLength() | ifCaretToStart | ifSpin | (dropButton ? ifDropButton : 0)),
                 DateTextWidth(dialog)) {
  Separator = GetDateSep();
  ShortStr picture;
  GetDatePicture(picture);
  picture.CutAt(31);
  for (int i = 0; i < picture.Length(); ++i)
    if (picture[i] == Separator) MarkSeparator(i + 1);
  CharSet chars("0123456789");
  chars.Add(Separator);
  AllowedChars = chars;
}

// Shared with the time field, which needs the spin bar but sets its own separators and characters.
// Any drop button exists by now, so AttachSpin can place it.
TDateField::TDateField(TDialog* dialog, int column, int line, uint16_t options, int fixedWidth)
    : TInputField(dialog, column, line, options & 0xFF, 1, options, fixedWidth) {
  AttachSpin();
}

// One bit for each position from 0 to 255: position 6 is bit 6 of byte 0, position 10 is bit 2 of
// byte 1. Others are ignored.
void TDateField::MarkSeparator(int position) {
  if (position >= 0 && position < 256) SeparatorPositions[position >> 3] |= uint8_t(1u << (position & 7));
}

bool TDateField::IsSeparatorPosition(int position) const {
  return position >= 0 && position < 256 && (SeparatorPositions[position >> 3] >> (position & 7)) & 1;
}

// Overwrites the character at the caret and fills in separators. True means the key is used up;
// false, for a character not allowed or a caret at the end, leaves it to the ordinary OnChar. In
// "__.__.____" with the caret at 1, typing 6 writes position 2, puts the separator in 3 and leaves
// the caret at 3.
bool TDateField::TypeOver(char ch, int cutTo) {
  if (!HWnd || !AllowedChars.Contains(ch)) return false;
  int c = Caret();
  if (c >= MaxLen()) return false;
  char raw[256] = {};
  GetWindowTextA(HWnd, raw, sizeof raw);
  std::string text(raw);
  if (int(text.size()) > cutTo) text.resize(size_t(cutTo));
  int p = c + 1;  // 1-based position written
  // The separator typed right after the one the field put in itself is
  // taken as that one ("16.11.2026" typed in full).
  if (ch == Separator && !IsSeparatorPosition(p) && p > 1 && IsSeparatorPosition(p - 1) &&
      int(text.size()) >= p - 1 && text[size_t(p - 2)] == Separator)
    return true;
  auto put = [&](int position, char value) {
    if (int(text.size()) < position) text.resize(size_t(position), ' ');
    text[size_t(position - 1)] = value;
  };
  // A digit typed on a separator's place keeps the separator and goes into the position after it.
  if (IsSeparatorPosition(p) && ch != Separator) {
    put(p, Separator);
    ++p;
  }
  put(p, ch);
  if (IsSeparatorPosition(p + 1) && p + 1 <= MaxLen()) {
    put(p + 1, Separator);
    ++p;
  }
  if (int(text.size()) > MaxLen()) text.resize(MaxLen());
  SetWindowTextA(HWnd, text.c_str());
  SetCaret(std::min(p, int(text.size())));
  NotifyChanged();
  return true;
}

void TDateField::OnChar(TMessage& msg) {
  char ch = char(msg.WParam);
  if (static_cast<unsigned char>(ch) >= 32 && TypeOver(ch, 255)) {
    msg.Result = 0;
    return;
  }
  TInputField::OnChar(msg);
}

DayNumber TDateField::GetDate() {
  char raw[256] = {};
  if (HWnd) GetWindowTextA(HWnd, raw, sizeof raw);
  return DateTextToDayNumber(ShortStr(raw));
}

void TDateField::SetDate(DayNumber date) {
  ShortStr text;
  // No date is shown as the empty picture with its separators, so that typing over it keeps the
  // layout.
  if (date == kNoDate) {
    ShortStr picture;
    GetDatePicture(picture);
    text = BlankPicture(picture, "dmy");
  } else {
    DayNumberToDateText(date, text);
  }
  SetText(text);
}

uint16_t TDateField::DataSize() { return 2; }

void TDateField::SetData(const void* buffer) {
  DayNumber d = 0;
  std::memcpy(&d, buffer, 2);
  SetDate(d);
}

void TDateField::GetData(void* buffer) {
  DayNumber d = GetDate();
  std::memcpy(buffer, &d, 2);
}

bool TDateField::ValidateText(ShortStr& text) {
  if (DateTextToDayNumber(text) != kNoDate) return true;
  ShowFieldError(this, kTextBadDate);
  return false;
}

// Moves the date by one day. An unreadable date, or a step that yields no date, changes nothing.
// The selection is saved first because writing the text would lose it.
bool TDateField::Step(bool up) {
  DayNumber d = GetDate();
  if (d == kNoDate) return false;
  DayNumber next = ShiftDate(d, up ? 1 : -1, 0, 0);
  if (next == kNoDate) return false;
  int start = 0, end = 0;
  GetSelection(start, end);
  SetDate(next);
  SetSelection(start, end);
  return true;
}

// With Ctrl held the button, or the key that stands for it, enters today's date.
bool TDateField::ButtonAction(ShortStr& text) {
  if (CtrlHeld()) {
    DayNumberToDateText(Today(), text);
    return true;
  }
  return TInputField::ButtonAction(text);
}

// ------------------------------------------------------------- time field --

TTimeField::TTimeField(TDialog* dialog, int column, int line)
    : TDateField(dialog, column, line, uint16_t(8 | ifCaretToStart | ifSpin), TimeTextWidth(dialog)) {
  Separator = ':';
  MarkSeparator(3);
  MarkSeparator(6);
  AllowedChars = CharSet("0123456789:");
}

void TTimeField::OnChar(TMessage& msg) {
  char ch = char(msg.WParam);
  if (static_cast<unsigned char>(ch) >= 32 && TypeOver(ch, 10)) {
    msg.Result = 0;
    return;
  }
  TInputField::OnChar(msg);
}

DaySeconds TTimeField::GetTime() {
  char raw[256] = {};
  if (HWnd) GetWindowTextA(HWnd, raw, sizeof raw);
  ShortStr text = TrimShort(ShortStr(raw));
  if (text.Empty()) return kNoTime;
  return TextToSeconds(text);
}

void TTimeField::SetTime(DaySeconds time) {
  ShortStr text;
  if (time == kNoTime)
    text = "__:__:__";
  else
    FormatTimeByPicture(ShortStr("hh:mm:ss"), time, text);
  SetText(text);
}

uint16_t TTimeField::DataSize() { return 4; }

void TTimeField::SetData(const void* buffer) {
  DaySeconds t = 0;
  std::memcpy(&t, buffer, 4);
  SetTime(t);
}

void TTimeField::GetData(void* buffer) {
  DaySeconds t = GetTime();
  std::memcpy(buffer, &t, 4);
}

// Unlike GetTime, which returns kNoTime for it, an empty text is refused with a message.
bool TTimeField::ValidateText(ShortStr& text) {
  ShortStr trimmed = TrimShort(text);
  if (!trimmed.Empty() && TextToSeconds(trimmed) != kNoTime) return true;
  ShowFieldError(this, kTextBadTime);
  return false;
}

// The selection picks the part to step: wholly within 0 to 2 the hours, within 3 to 5 the minutes,
// anything else the seconds. Hours and minutes wrap without carrying, so 10:59:00 steps up to
// 10:00:00, while 10:59:59 stepped by a second becomes 11:00:00.
bool TTimeField::Step(bool up) {
  DaySeconds t = GetTime();
  if (t == kNoTime) return false;
  int start = 0, end = 0;
  GetSelection(start, end);
  int h = 0, m = 0, s = 0;
  SecondsToParts(t, h, m, s);
  auto within = [&](int from, int to) { return start >= from && start <= to && end >= from && end <= to; };
  if (within(0, 2)) {
    // Adding 23 steps back by one without going negative: 0 becomes 23.
    h = up ? (h + 1) % 24 : (h + 23) % 24;
    t = PartsToSeconds(h, m, s);
  } else if (within(3, 5)) {
    m = up ? (m + 1) % 60 : (m + 59) % 60;
    t = PartsToSeconds(h, m, s);
  } else {
    // Seconds carry into minutes and hours; the day wraps round.
    t = (t + (up ? 1 : kSecondsPerDay - 1)) % kSecondsPerDay;
  }
  SetTime(t);
  SetSelection(start, end);
  return true;
}

// Goes past the date field's version, so that Ctrl does not put today's date into a time field.
bool TTimeField::ButtonAction(ShortStr& text) { return TInputField::ButtonAction(text); }
