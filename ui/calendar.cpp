// The calendar control and the date dialog.
#include "ui/calendar.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/date_text.h"
#include "core/draw_helpers.h"
#include "ui/dialog_utils.h"
#include "ui/holidays.h"

namespace {

// Shows three consecutive months side by side, one column per week, and lets the user pick a day
// by mouse or keyboard; a small dialog wraps the control. Three values must agree: Selected is the
// date, FirstDay the first day of the leftmost month, Current the index of the highlighted cell.
// Keys and arrow buttons go through MoveSelection to Refresh, which scrolls the months if needed
// and calls Layout to refill the cells. Painting only reads those cells. TransferData carries the
// date in and out.
constexpr int kMonthColumn = 195;
constexpr int kCellPitchX = 31, kCellPitchY = 27, kCellW = 27, kCellH = 23;

int SX(int v) { return ScaleX96(v); }
int SY(int v) { return ScaleY96(v); }

// Scales the two edges, not the width and height, so rectangles that share an edge at 96 dpi still
// share it after rounding.
RECT Scaled(int x, int y, int w, int h) { return RECT{SX(x), SY(y), SX(x + w), SY(y + h)}; }

// Draws two nested one-pixel borders, each split into a top-left and a bottom-right corner. Light
// colours at the top left look raised; callers pass the dark ones there for a pressed look.
void Frame(HDC dc, const RECT& r, COLORREF outerTL, COLORREF innerTL, COLORREF innerBR, COLORREF outerBR) {
  DrawCorner(dc, outerTL, r.right - 1, r.top, r.left, r.top, r.left, r.bottom);
  DrawCorner(dc, innerTL, r.right - 2, r.top + 1, r.left + 1, r.top + 1, r.left + 1, r.bottom - 1);
  DrawCorner(dc, innerBR, r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2, r.right - 2, r.top);
  DrawCorner(dc, outerBR, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1);
}

DayNumber FirstOfMonth(DayNumber d) {
  int day = 0, month = 0, year = 0;
  DecodeDayNumber(d, day, month, year);
  return EncodeDayNumber(1, month, year);
}

}  // namespace

TCalendar::TCalendar(TWindowBase* parent, const char* title) : TWindow(parent, title) {
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP;
  X = SX(10);
  Y = SY(5);
  W = SX(630);
  H = SY(270);
  IdOrMenu = uintptr_t(uint32_t(kAutoControlId));
  // The control itself takes part in the dialog's data transfer; CreateChildren switches its
  // labels out of it, so the date is the only data moved here.
  EnableTransfer();
  LOGFONTA font{};
  HFONT parentFont = parent ? parent->DefaultFont() : nullptr;
  // Without a usable parent font the stock GUI font supplies the description; height and width are
  // replaced below either way.
  if (!parentFont || !GetObjectA(parentFont, sizeof font, &font)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfHeight = -SY(14);
  font.lfWidth = 0;
  Font = CreateFontIndirectA(&font);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font);
  // The size of one "X" is the unit for placing the labels, so it has to be measured before
  // CreateChildren runs at the end.
  SIZE x{};
  GetTextExtentPoint32A(dc, "X", 1, &x);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  CharWidth = x.cx;
  CharHeight = x.cy;
  Selected = Today();
  FirstDay = FirstOfMonth(Selected);
  LeftArrow.Direction = 1;
  LeftArrow.Bounds = Scaled(5, 229, 20, 30);
  RightArrow.Bounds = Scaled(595, 229, 20, 30);
  RightArrow.Bitmap = LoadBitmapA(ProgramInstance(), "RIGHTARR");
  LeftArrow.Bitmap = LoadBitmapA(ProgramInstance(), "LEFTARR");
  CreateChildren();
}

TCalendar::~TCalendar() {
  // The window goes first because its child labels were given Font by WM_SETFONT and do not own
  // it; deleting the font earlier would leave them using a dead handle.
  if (HWnd) DestroyHandle();
  if (Font) DeleteObject(Font);
  if (RightArrow.Bitmap) DeleteObject(RightArrow.Bitmap);
  if (LeftArrow.Bitmap) DeleteObject(LeftArrow.Bitmap);
}

void TCalendar::CreateChildren() {
  for (int w = 0; w < 7; ++w) {
    ShortStr name;
    DayNameShort(w, name);
    // The step of 27 equals kCellPitchY and the start of 35 is the cells' own, so each weekday
    // name stays level with its row. Change them together.
    auto* label = new (std::nothrow) TStaticControl(this, 15 + w, name.Str().c_str(), SX(5), SY(35 + 27 * w),
                                                    (name.Length() + 1) * CharWidth, CharHeight, 15);
    if (label) label->DisableTransfer();
  }
  for (int m = 0; m < 3; ++m) {
    // Centres a box 14 characters wide over the month: for the middle one the centre is 132 + 195
    // = 327 at 96 dpi. The frame is one pixel larger on each side.
    int x = SX(132 + 195 * m) - 7 * CharWidth, y = SY(10);
    auto* frame = new (std::nothrow)
        TStaticControl(this, kAutoControlId, "", x - 1, y - 1, 14 * CharWidth + 2, 4 + CharHeight + 2, 0);
    if (frame) {
      frame->Style = WS_CHILD | WS_VISIBLE | 0x1016;
      frame->DisableTransfer();
    }
    MonthCaptions[m] = new (std::nothrow) TStaticControl(this, 116 + m, "", x, y, 14 * CharWidth, 4 + CharHeight, 15);
    if (MonthCaptions[m]) {
      MonthCaptions[m]->Style |= SS_CENTER;
      MonthCaptions[m]->DisableTransfer();
    }
  }
  int x = SX(35), y = SY(230);
  auto* frame = new (std::nothrow) TStaticControl(this, kAutoControlId, "", x - 1, y - 1, SX(550) + 2, 4 + CharHeight + 2, 0);
  if (frame) {
    frame->Style = WS_CHILD | WS_VISIBLE | 0x1016;
    frame->DisableTransfer();
  }
  DateLine = new (std::nothrow) TStaticControl(this, kDateLineId, "", x, y, SX(550), 4 + CharHeight, 35);
  if (DateLine) {
    DateLine->Style |= SS_CENTER;
    DateLine->DisableTransfer();
  }
}

const char* TCalendar::ClassName() { return "CALENDCTLL"; }

void TCalendar::FillClassInfo(WNDCLASSEXA& info) {
  TWindow::FillClassInfo(info);
  info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  // Windows sends WM_LBUTTONDBLCLK only to classes with this style, and Dispatch needs it to
  // confirm the date.
  info.style |= CS_DBLCLKS;
}

HFONT TCalendar::DefaultFont() { return Font; }

void TCalendar::AfterCreate() {
  TWindow::AfterCreate();
  ForEachChild([&](TWindowBase* child) {
    if (child->HWnd) SendMessageA(child->HWnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
  });
  SetTimer(HWnd, kCalendarTimer, 100, nullptr);
  Layout();
  UpdateDateText();
}

// The buffer holds exactly two bytes, a DayNumber. Any other direction moves nothing and still
// answers that size.
uint16_t TCalendar::TransferData(void* buffer, int direction) {
  if (direction == tdGetData) {
    std::memcpy(buffer, &Selected, 2);
  } else if (direction == tdSetData) {
    std::memcpy(&Selected, buffer, 2);
    // An empty date coming in opens the calendar on today, so something is selected from the
    // start.
    if (Selected == kNoDate) Selected = Today();
    FirstDay = FirstOfMonth(Selected);
    Layout();
    UpdateDateText();
  }
  return 2;
}

// Refills the cells from FirstDay in date order without gaps, so a cell's index equals its day
// minus FirstDay. Refresh computes indexes from that rule.
void TCalendar::Layout() {
  int p = 0;
  // Stays -1 if the selected day is not among the months shown; InvalidateCell and the
  // double-click test allow for that.
  Current = -1;
  for (int m = 0; m < 3; ++m) {
    DayNumber first = ShiftDate(FirstDay, 0, m, 0);
    int day = 0, month = 0, year = 0;
    DecodeDayNumber(first, day, month, year);
    ShortStr caption(" "), name;
    MonthName(first, name);
    caption += name.View();
    caption += " ";
    caption += std::to_string(year);
    caption.CutAt(63);
    if (MonthCaptions[m]) MonthCaptions[m]->SetText(caption.Str().c_str());
    int x0 = 35 + kMonthColumn * m, k = 0;
    int days = DaysInMonth(month, year);
    for (int d = 1; d <= days && p < kCalendarCells; ++d) {
      int w = DayOfWeekMondayFirst(d, month, year);
      Cells[size_t(p)].Bounds = Scaled(7 + x0 + kCellPitchX * k, 35 + kCellPitchY * w, kCellW, kCellH);
      Cells[size_t(p)].Day = DayNumber(first + d - 1);
      if (Cells[size_t(p)].Day == Selected) Current = p;
      // Sunday is the bottom row, so the next day starts a new column. 1 November 2026 is a
      // Sunday: it stands alone in column 0, row 6, and the 2nd opens column 1 at row 0.
      if (w == 6) ++k;
      ++p;
    }
  }
  // Three months differ in length, so cells may be left over. They keep old bounds, and kNoDate is
  // what makes drawing and clicking pass them by.
  for (; p < kCalendarCells; ++p) Cells[size_t(p)].Day = kNoDate;
  if (HWnd) {
    // Stops at 229, where the arrow buttons begin. The background is erased because days move to
    // other places and would leave old cells behind.
    RECT r{1, 1, SX(630) - 1, SY(229)};
    InvalidateRect(HWnd, &r, TRUE);
  }
}

void TCalendar::UpdateDateText() {
  ShortStr text;
  DayNumberToText(Selected, false, text);
  if (DateLine) DateLine->SetText(text.Str().c_str());
}

void TCalendar::InvalidateCell(int index) {
  if (HWnd && index >= 0 && index < kCalendarCells) InvalidateRect(HWnd, &Cells[size_t(index)].Bounds, FALSE);
}

// Moves by months when months is not zero, otherwise by days; Refresh then brings the result into
// view.
void TCalendar::MoveSelection(int days, int months) {
  if (months) {
    int d = 0, m = 0, y = 0;
    DecodeDayNumber(Selected, d, m, y);
    // The month step is taken from day 28 at the latest, which every month has, and the rest is
    // added as days. 30 March goes by way of 28 April to 30 April; 31 March ends on 1 May.
    int extra = d > 28 ? d - 28 : 0;
    DayNumber base = ShiftDate(EncodeDayNumber(std::min(d, 28), m, y), 0, months, 0);
    Selected = base == kNoDate ? kNoDate : ShiftDate(base, extra, 0, 0);
  } else {
    Selected = ShiftDate(Selected, days, 0, 0);
  }
  Refresh();
}

// Brings FirstDay, Current and the date line into step with a changed Selected. It scrolls by one
// month at most, which is enough for the steps of MoveSelection: a week or a month.
void TCalendar::Refresh() {
  DayNumber oldFirst = FirstDay;
  if (Selected != kNoDate) {
    int days = 0, months = 0, years = 0;
    DateDifference(Selected, FirstDay, days, months, years);
    // A difference of three whole months or more lies past the last month shown.
    if (Selected >= FirstDay && (years >= 1 || months > 2)) FirstDay = ShiftDate(FirstDay, 0, 1, 0);
    if (Selected < FirstDay) FirstDay = ShiftDate(FirstDay, 0, -1, 0);
  }
  // A move that gave no date falls back to the first day shown before it.
  if (Selected == kNoDate) Selected = oldFirst;
  // With 1 November as FirstDay, 5 December gives 30 + 4 = 34. An index outside the cells restores
  // the old first month and selects its first day.
  int i = int(Selected) - int(FirstDay);
  if (i < 0 || i > kCalendarCells - 1 || Selected == kNoDate || FirstDay == kNoDate) {
    FirstDay = oldFirst;
    Selected = FirstDay;
  } else {
    // The old cell must be marked for repainting before Current is overwritten, or its highlight
    // would stay.
    InvalidateCell(Current);
    InvalidateCell(i);
    Current = i;
  }
  // Layout is needed only after a scroll; within the same months the two cells marked above are
  // enough.
  if (FirstDay != oldFirst) Layout();
  Current = std::clamp(int(Selected) - int(FirstDay), 0, kCalendarCells - 1);
  UpdateDateText();
}

void TCalendar::OnKeyDown(TMessage& msg) {
  switch (msg.WParam) {
    case VK_PRIOR: MoveSelection(0, -1); break;
    case VK_NEXT: MoveSelection(0, 1); break;
    // Columns are weeks and rows are weekdays, so left and right move seven days, up and down one.
    case VK_LEFT: MoveSelection(-7, 0); break;
    case VK_UP: MoveSelection(-1, 0); break;
    case VK_RIGHT: MoveSelection(7, 0); break;
    case VK_DOWN: MoveSelection(1, 0); break;
    default: Refresh(); break;
  }
  msg.Result = 0;
}

void TCalendar::OnTimer() {
  // The timer runs all the time at 100 ms. A click on an arrow resets the count, five ticks pass
  // without effect, and from the sixth on each tick moves a month while the button is held.
  if (RepeatTicks <= 4) {
    ++RepeatTicks;
    return;
  }
  if (LeftArrow.Pressed) MoveSelection(0, -1);
  if (RightArrow.Pressed) MoveSelection(0, 1);
}

void TCalendar::OnLButtonDown(TMessage& msg) {
  // The casts to short keep the sign, since coordinates can be negative.
  POINT pt{short(LOWORD(msg.LParam)), short(HIWORD(msg.LParam))};
  for (int i = 0; i < kCalendarCells; ++i) {
    const auto& cell = Cells[size_t(i)];
    if (cell.Day != kNoDate && PtInRect(&cell.Bounds, pt)) {
      InvalidateCell(Current);
      Current = i;
      Selected = cell.Day;
      break;
    }
  }
  InvalidateCell(Current);
  UpdateDateText();
  for (TCalendarArrow* arrow : {&LeftArrow, &RightArrow}) {
    if (!PtInRect(&arrow->Bounds, pt)) continue;
    arrow->Pressed = true;
    if (HWnd) InvalidateRect(HWnd, &arrow->Bounds, FALSE);
    Captured = true;
    // Capture makes the button release arrive here even outside the window; otherwise the arrow
    // would stay pressed and keep repeating.
    SetCapture(HWnd);
    RepeatTicks = 0;
    // The first step happens at once; OnTimer adds the repeats.
    MoveSelection(0, arrow->Direction == 1 ? -1 : 1);
  }
  if (HWnd) SetFocus(HWnd);
  msg.Result = 0;
}

bool TCalendar::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_GETDLGCODE:
      // The default answer comes first because it sets Result. Without the added flag the dialog
      // would use the arrow keys to move the focus.
      DefaultProc(msg);
      msg.Result |= DLGC_WANTARROWS;
      return true;
    case WM_KEYDOWN: OnKeyDown(msg); return true;
    case WM_TIMER:
      if (msg.WParam == kCalendarTimer) OnTimer();
      return true;
    case WM_LBUTTONUP:
      for (TCalendarArrow* arrow : {&LeftArrow, &RightArrow}) {
        if (arrow->Pressed && HWnd) InvalidateRect(HWnd, &arrow->Bounds, FALSE);
        arrow->Pressed = false;
      }
      if (Captured) ReleaseCapture();
      Captured = false;
      DefaultProc(msg);
      return true;
    case WM_LBUTTONDBLCLK: {
      POINT pt{short(LOWORD(msg.LParam)), short(HIWORD(msg.LParam))};
      // The first click of the pair has already selected the cell, so only a double click on the
      // current day counts. It sends the parent the command of its OK button, id 1.
      if (Current >= 0 && PtInRect(&Cells[size_t(Current)].Bounds, pt) && Parent && Parent->HWnd) {
        if (HWND ok = GetDlgItem(Parent->HWnd, IDOK)) SetFocus(ok);
        SendMessageA(Parent->HWnd, WM_COMMAND, 1, 0x102E4);
      }
      DefaultProc(msg);
      return true;
    }
    case WM_SETFONT:
      ForEachChild([&](TWindowBase* child) {
        // The font offered in the message is ignored: label sizes were computed from the control's
        // own Font.
        if (child->HWnd) SendMessageA(child->HWnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
      });
      msg.Result = 0;
      return true;
    case WM_DESTROY:
      KillTimer(HWnd, kCalendarTimer);
      return TWindow::Dispatch(msg);
    default: return TWindow::Dispatch(msg);
  }
}

void TCalendar::DrawCell(HDC dc, const TDayCell& cell, bool current) {
  if (cell.Day == kNoDate) return;
  if (current)
    Frame(dc, cell.Bounds, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE),
          GetSysColor(COLOR_BTNHIGHLIGHT));
  else
    Frame(dc, cell.Bounds, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW),
          GetSysColor(COLOR_BTNTEXT));
  RECT inner = cell.Bounds;
  InflateRect(&inner, -2, -2);
  bool red = IsNonWorkingDay(cell.Day);
  // Red for a non-working day wins over blue for the current one, so a selected holiday is red on
  // yellow.
  COLORREF text = red ? RGB(255, 0, 0) : current ? RGB(0, 0, 255) : RGB(0, 0, 0);
  COLORREF back = current ? RGB(255, 255, 0) : GetSysColor(COLOR_BTNFACE);
  if (current) OffsetRect(&inner, 1, 1);
  HGDIOBJ oldFont = SelectObject(dc, Font);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  SetTextAlign(dc, TA_BOTTOM | TA_CENTER);
  std::string number = std::to_string(DayOfMonth(cell.Day));
  int x = (inner.left + inner.right) / 2;
  // Text is aligned by its bottom edge, so half the spare height is taken off. With 23-pixel cells
  // and 17-pixel characters that is (17 - 23) / 2 + 1, two pixels above the inner bottom.
  int y = (CharHeight - SY(23)) / 2 + inner.bottom + 1;
  ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &inner, number.c_str(), UINT(number.size()), nullptr);
  SelectObject(dc, oldFont);
}

void TCalendar::DrawArrow(HDC dc, const TCalendarArrow& arrow) {
  if (arrow.Pressed)
    Frame(dc, arrow.Bounds, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE),
          GetSysColor(COLOR_BTNTEXT));
  else
    Frame(dc, arrow.Bounds, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW),
          GetSysColor(COLOR_BTNTEXT));
  RECT inner = arrow.Bounds;
  InflateRect(&inner, -2, -2);
  if (arrow.Pressed) OffsetRect(&inner, 1, 1);
  if (arrow.Bitmap) DrawBitmapTransparent(dc, arrow.Bitmap, RGB(192, 192, 192), inner);
}

void TCalendar::Paint(HDC dc, PAINTSTRUCT& paintInfo) {
  RECT overlap{};
  // Cells and arrows outside the area to repaint are skipped; the outer frame is drawn each time.
  for (int i = 0; i < kCalendarCells; ++i)
    if (IntersectRect(&overlap, &Cells[size_t(i)].Bounds, &paintInfo.rcPaint)) DrawCell(dc, Cells[size_t(i)], i == Current);
  for (const TCalendarArrow* arrow : {&LeftArrow, &RightArrow})
    if (IntersectRect(&overlap, &arrow->Bounds, &paintInfo.rcPaint)) DrawArrow(dc, *arrow);
  RECT client{};
  GetClientRect(HWnd, &client);
  Frame(dc, client, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE),
        GetSysColor(COLOR_BTNSHADOW));
}

// ------------------------------------------------------------ date dialog --

bool TDateDialog::BuildControls() {
  HelpContext = kDateDialogHelp;
  Calendar = new (std::nothrow) TCalendar(this, "");
  if (!Calendar) return false;
  AddControl(Calendar, nullptr);
  return AddStandardButtons(sbOk | sbCancel);
}

bool ExecDateDialog(TWindowBase* parent, DayNumber& date, const char* title) {
  auto* dialog = TDialog::CreateBuiltDefault<TDateDialog>(parent, title, bkBottom);
  if (!dialog) return false;
  // The address of date serves as the transfer buffer, which the calendar reads and writes as two
  // bytes, so DayNumber has to stay 16 bits wide.
  return ExecDialogConfirmed(dialog, &date);
}
