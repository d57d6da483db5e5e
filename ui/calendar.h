// The calendar control (class "CALENDCTLL"): three consecutive months of
// day cells in week columns (Monday at the top), Sundays and holidays in
// red, the selected day raised in yellow, two arrow buttons that step a
// month (and repeat while held), keys that move the selection, and the
// long text of the selected day below. ExecDateDialog runs it in a small
// modal dialog over a DayNumber. Layout numbers are pixels at 96 dpi.
#pragma once

#include <array>
#include <cstdint>

#include "core/day_number.h"
#include "ui/dialog.h"
#include "ui/window.h"

inline constexpr int kCalendarCells = 94;
inline constexpr int kCalendarTimer = 10;
inline constexpr int kDateLineId = 22;
inline constexpr int16_t kDateDialogHelp = 410;

class TCalendar;

struct TDayCell {
  RECT Bounds{};
  DayNumber Day = kNoDate;  // kNoDate: no day shown
};

struct TCalendarArrow {
  RECT Bounds{};
  uint8_t Direction = 0;  // 0 right (forward), 1 left (back)
  bool Pressed = false;
  HBITMAP Bitmap = nullptr;
};

class TCalendar : public TWindow {
 public:
  TCalendar(TWindowBase* parent, const char* title);
  ~TCalendar() override;

  HFONT Font = nullptr;
  int32_t CharHeight = 0, CharWidth = 0;
  DayNumber Selected = 0;
  DayNumber FirstDay = 0;
  TCalendarArrow RightArrow, LeftArrow;
  std::array<TDayCell, kCalendarCells> Cells{};
  uint32_t RepeatTicks = 0;
  bool Captured = false;
  int Current = -1;  // index of the selected day's cell

  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  uint16_t TransferData(void* buffer, int direction) override;
  void Paint(HDC dc, PAINTSTRUCT& paintInfo) override;
  void OnLButtonDown(TMessage& msg) override;
  HFONT DefaultFont() override;

  void UpdateDateText();
  void OnKeyDown(TMessage& msg);
  void OnTimer();
  // Lays the three months out from FirstDay.
  void Layout();
  // After a move of Selected: scrolls by one month when needed.
  void Refresh();
  void MoveSelection(int days, int months);

 private:
  void DrawCell(HDC dc, const TDayCell& cell, bool current);
  void DrawArrow(HDC dc, const TCalendarArrow& arrow);
  void InvalidateCell(int index);
  void CreateChildren();
  TStaticControl* MonthCaptions[3] = {};
  TStaticControl* DateLine = nullptr;
};

class TDateDialog : public TDialog {
 public:
  using TDialog::TDialog;
  TCalendar* Calendar = nullptr;
  bool BuildControls() override;
};

// Runs the date dialog over date; true when it ended with OK.
bool ExecDateDialog(TWindowBase* parent, DayNumber& date, const char* title);
