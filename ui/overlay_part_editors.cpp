// The date and time overlay editors: three part edits laid out from the
// right edge with "." or ":" painted between them.
#include <algorithm>
#include <string>

#include "core/day_seconds.h"
#include "core/number_text.h"
#include "ui/calendar.h"
#include "ui/field_items.h"
#include "ui/overlay_editors.h"
#include "ui/two_face_button.h"

namespace {

// Edits a date or a time as three small number fields inside one overlay editor. AfterCreate makes
// the part edits and the descendant fills them from the owner's cell value; Reposition computes
// PartLeft and PartWidth, which painting and mouse clicks then rely on. On storing, ReadParts puts
// the typed numbers into Numbers, and the descendant's PartsValue turns those into the cell value,
// so the reading has to come first. The date editor adds a button and a calendar dialog that
// refills the parts.
int TextWidth(HDC dc, std::string_view text) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
  return size.cx;
}

ShortStr TwoDigits(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return ShortStr(buffer);
}

}  // namespace

TPartsOverlayEditor::TPartsOverlayEditor(TWindow* view, TCellEditor* owner, uint8_t kind)
    : TColorOverlayEditor(view, owner), PartKind(kind) {}

// The part objects exist before the inherited step, but their windows are made only after it and
// only if there is room. With NoRoom set the parts have no HWnd, which is why the other methods
// test for one.
void TPartsOverlayEditor::AfterCreate() {
  for (int i = 0; i < 3; ++i) {
    const int digits = PartKind == 1 && i == 2 ? 4 : 2;
    Parts[i] = new TOverlayPartEdit(this, PartKind, kFirstPartEditId + (PartKind == 1 ? 0 : 3) + i, digits, this);
  }
  TColorOverlayEditor::AfterCreate();
  if (NoRoom) return;
  for (TOverlayPartEdit* part : Parts) {
    // The style has to be set before CreateHandle, which makes the window from it.
    if (ReadOnly()) part->Style |= ES_READONLY;
    part->CreateHandle();
    if (Font) SendMessageA(part->HWnd, WM_SETFONT, WPARAM(Font), FALSE);
    // The parts are measured to their digits: no room for the edit's margins.
    SendMessageA(part->HWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  }
  Reposition();
}

// Lays the parts out against the right edge, in front of the button. With a widest digit of 7, a
// separator of 3, a frame of 1, a button of 17 and a client width of 100, a date gets widths 16,
// 16 and 30 and gaps of 5, 72 in all, so the parts start at 10, 31 and 52 and end at 82.
void TPartsOverlayEditor::Reposition() {
  TColorOverlayEditor::Reposition();
  if (NoRoom || !HWnd || !Parts[0] || !Parts[0]->HWnd) return;
  HDC dc = GetDC(HWnd);
  HGDIOBJ old = Font ? SelectObject(dc, Font) : nullptr;
  // Digits may differ in width, so the widest one is used and no number outgrows its part.
  int widest = 0;
  for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, TextWidth(dc, std::string_view(&c, 1)));
  const char separator[2] = {Separator(), 0};
  SeparatorWidth = TextWidth(dc, separator) + 2;
  // The old font goes back before the DC is released, as GDI asks of a selected object.
  if (old) SelectObject(dc, old);
  ReleaseDC(HWnd, dc);
  const int slack = 2;  // room for the caret
  PartWidth[0] = PartWidth[1] = 2 * widest + slack;
  PartWidth[2] = (PartKind == 1 ? 4 : 2) * widest + slack;
  RECT client{};
  GetClientRect(HWnd, &client);
  const int f = FrameWidth;
  int right = client.right - f - ButtonWidth;
  const int total = PartWidth[0] + PartWidth[1] + PartWidth[2] + 2 * SeparatorWidth;
  int left = right - total;
  // Parts that do not fit start at the frame and run over to the right, at the cost of the button.
  if (FlagOf(kFlagLeftAlignParts) || left < f) left = f;
  for (int i = 0; i < 3; ++i) {
    PartLeft[i] = left;
    MoveWindow(Parts[i]->HWnd, left, f, PartWidth[i], std::max(0L, client.bottom - 2 * f), TRUE);
    left += PartWidth[i] + SeparatorWidth;
  }
  // After the loop left is one separator too far, hence the subtraction. In the example above at a
  // client width of 80, the parts end at 73 and 6 pixels remain.
  if (Button) {
    // The button gets the room the parts leave, hidden below 10 pixels.
    const int room = std::min<int>(ButtonWidth, client.right - f - (left - SeparatorWidth));
    PlaceButton(client.right - f, std::max(0, room));
  }
}

// Fills only what the part windows do not cover, using the positions of the last Reposition.
void TPartsOverlayEditor::PaintInside(HDC dc, const RECT& inside) {
  HBRUSH brush = Brush(ReadOnly());
  // Gaps: before the first part, between the parts, after the last.
  RECT gap{inside.left, inside.top, PartLeft[0], inside.bottom};
  FillRect(dc, &gap, brush);
  HGDIOBJ old = Font ? SelectObject(dc, Font) : nullptr;
  SetTextColor(dc, TextColor);
  SetBkMode(dc, TRANSPARENT);
  const char separator[2] = {Separator(), 0};
  for (int i = 0; i < 3; ++i) {
    const int start = PartLeft[i] + PartWidth[i];
    const int end = i < 2 ? PartLeft[i + 1] : inside.right - ButtonWidth;
    // The maximum keeps the last gap from getting a negative width when the parts reach under the
    // button.
    RECT r{start, inside.top, std::max(start, end), inside.bottom};
    FillRect(dc, &r, brush);
    if (i < 2) DrawTextA(dc, separator, 1, &r, DT_SINGLELINE | DT_CENTER | DT_BOTTOM | DT_NOPREFIX);
  }
  if (old) SelectObject(dc, old);
}

bool TPartsOverlayEditor::Dispatch(TMessage& msg) {
  if (msg.Message == WM_LBUTTONDOWN) {
    // A click between the parts gives the focus to the nearest one.
    const int x = short(LOWORD(msg.LParam));
    int part = 0;
    // Takes the last part that starts at or before the click, so a click on a separator goes to
    // the part in front of it and one left of all parts to the first.
    for (int i = 0; i < 3; ++i)
      if (x >= PartLeft[i]) part = i;
    MoveToPart(part, true, false);
    return true;
  }
  return TColorOverlayEditor::Dispatch(msg);
}

int TPartsOverlayEditor::PartIndex(TOverlayPartEdit* edit) {
  for (int i = 0; i < 3; ++i)
    if (Parts[i] == edit) return i;
  return -1;
}

// CurrentPart is set before SetFocus, so handlers that run inside that call already see the new
// part. selectAll wins over caretAtEnd; with neither, the part keeps its selection.
bool TPartsOverlayEditor::MoveToPart(int part, bool selectAll, bool caretAtEnd) {
  if (part < 0 || part > 2 || !Parts[part] || !Parts[part]->HWnd) return false;
  CurrentPart = part;
  SetFocus(Parts[part]->HWnd);
  const int length = Parts[part]->Text().Length();
  if (selectAll) Parts[part]->Select(0, -1);
  else if (caretAtEnd) Parts[part]->Select(length, length);
  return true;
}

void TPartsOverlayEditor::FocusInner() { MoveToPart(CurrentPart, true, false); }

void TPartsOverlayEditor::EnableInner(bool enable) {
  for (TOverlayPartEdit* part : Parts)
    if (part && part->HWnd) EnableWindow(part->HWnd, enable);
}

// The cell text is stored as typed, even if a part is no number; only the value falls back to what
// PartsValue chooses.
void TPartsOverlayEditor::StoreValue() {
  TCellEditor* owner = Owner;
  if (!owner) return;
  ShortStr texts[3];
  const bool integers = ReadParts(texts);
  owner->SetCellText(JoinParts(texts));
  owner->SetCellValue(PartsValue(integers));
  Finish();
}

// Goes on after a part that is no number, because JoinParts needs all three texts.
bool TPartsOverlayEditor::ReadParts(ShortStr texts[3]) {
  bool all = true;
  for (int i = 0; i < 3; ++i) {
    texts[i] = Parts[i]->Text();
    int32_t n = 0;
    if (!TextToInt(texts[i], n)) all = false;
    Numbers[i] = n;
  }
  return all;
}

ShortStr TPartsOverlayEditor::JoinParts(const ShortStr texts[3]) const {
  const std::string separator(1, Separator());
  return ShortStr(std::string(texts[0].View()) + separator + std::string(texts[1].View()) + separator +
                  std::string(texts[2].View()));
}

void TPartsOverlayEditor::FillParts(int a, int b, int c) {
  const int values[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    // The year is written without padding, day, month and time parts with two digits.
    const ShortStr text = PartKind == 1 && i == 2 ? ShortStr(std::to_string(c)) : TwoDigits(values[i]);
    SetWindowTextA(Parts[i]->HWnd, text.Str().c_str());
  }
}

// ------------------------------------------------------------------- date --

void TDateOverlayEditor::AfterCreate() {
  // Made before the inherited step, whose final Reposition also places the button.
  MakeButton(false);
  TPartsOverlayEditor::AfterCreate();
  if (NoRoom) return;
  const TCellValue value = Owner ? Owner->GetCellValue() : TCellValue{};
  uint8_t day = 0, month = 0;
  uint16_t year = 0;
  // Second holds a date that was typed but does not exist, see PartsValue. It is shown in place of
  // First, so the user finds the own entry again and not today's date.
  if (UnpackMarkedTriple(value.Second, day, month, year)) {
    FillParts(day, month, year);
  } else {
    int d = 0, m = 0, y = 0;
    DecodeDayNumber(DayNumber(value.First), d, m, y);
    FillParts(d, m, y);
  }
  // Reset last, so that filling the parts does not count as an edit.
  Changed = false;
}

// Parts that are not all integers give today, with Second left at its default.
TCellValue TDateOverlayEditor::PartsValue(bool integers) {
  TCellValue value;
  const DayNumber day = integers ? EncodeDayNumber(Numbers[0], Numbers[1], Numbers[2]) : Today();
  if (day == kNoDate) {
    // An impossible date keeps what was typed beside today.
    value.First = Today();
    value.Second = PackMarkedTriple(uint8_t(Numbers[0]), uint8_t(Numbers[1]), uint16_t(Numbers[2]));
  } else {
    value.First = day;
  }
  return value;
}

void TDateOverlayEditor::OnKeyDown(TMessage& msg) {
  if (msg.WParam == VK_F2) {
    StopIdleTimer();
    OpenChooser();
    return;
  }
  TPartsOverlayEditor::OnKeyDown(msg);
}

bool TDateOverlayEditor::DoCommand(uint16_t command) { return TPartsOverlayEditor::DoCommand(command); }

// The dialog starts at the typed date, or at today if the parts form none.
void TDateOverlayEditor::OpenChooser() {
  if (FlagOf(kFlagOwnerChooser)) {
    RunOwnerChooser(4);
    return;
  }
  ShortStr texts[3];
  DayNumber day = ReadParts(texts) ? EncodeDayNumber(Numbers[0], Numbers[1], Numbers[2]) : kNoDate;
  if (day == kNoDate) day = Today();
  Busy = true;
  // The editor may be destroyed while the dialog runs. The shared flag outlives it, and no member
  // may be touched before the flag has been tested.
  std::shared_ptr<bool> alive = Alive();
  const bool chosen = ExecDateDialog(this, day, "");
  if (!*alive) return;
  Busy = false;
  if (!chosen) {
    FocusInner();
    return;
  }
  int d = 0, m = 0, y = 0;
  DecodeDayNumber(day, d, m, y);
  FillParts(d, m, y);
  Changed = true;
  AfterBuiltInChooser();
}

// ------------------------------------------------------------------- time --

void TTimeOverlayEditor::AfterCreate() {
  TPartsOverlayEditor::AfterCreate();
  if (NoRoom) return;
  int h = 0, m = 0, s = 0;
  SecondsToParts(DaySeconds(Owner ? Owner->GetCellValue().First : 0), h, m, s);
  FillParts(h, m, s);
  Changed = false;
}

// The first part wraps at 24, so 24 counts as 0, and the total wraps at a day, so 86415 seconds
// become 15. Parts that are not all integers leave the default value.
TCellValue TTimeOverlayEditor::PartsValue(bool integers) {
  TCellValue value;
  if (integers) value.First = uint32_t(PartsToSeconds(Numbers[0] % 24, Numbers[1], Numbers[2]) % 86400);
  return value;
}
