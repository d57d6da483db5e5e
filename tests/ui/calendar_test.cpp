// The calendar driven by posted keys and clicks: days move by a day down a
// week column and by a week across, months step with Page Up and Page Down,
// the three shown months scroll by exactly one, moves outside the valid
// dates fall back to the first shown day, and the date dialog returns the
// chosen day.
#include <gtest/gtest.h>

#include "dialog_fixtures.h"
#include "outside/lvlocale/lvlocale.h"
#include "core/res_text.h"
#include "ui/calendar.h"
#include "ui/holidays.h"

namespace {

class Calendar : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLibraryA(LVLOCALE_FILE_NAME);
    InitLocaleModule();
  }
};

struct Seen {
  DayNumber Selected, First;
};

TEST_F(Calendar, KeysMoveTheSelectionAndScrollByOneMonth) {
  TCalendar* calendar = nullptr;
  auto* d = new ScriptedDialog(nullptr, kBuiltDialogTemplate, 30, 5, "calendar", bkBottom);
  d->Builder = [&](ScriptedDialog& self) {
    calendar = new TCalendar(&self, "");
    return self.AddControl(calendar, nullptr) && self.AddStandardButtons(sbOk | sbCancel);
  };
  ASSERT_TRUE(d->Build());
  DayNumber date = EncodeDayNumber(15, 1, 2025);
  std::vector<Seen> seen;
  std::string dateLine;
  const UINT keys[] = {VK_DOWN, VK_RIGHT, VK_NEXT, VK_NEXT, VK_NEXT, VK_PRIOR, VK_PRIOR, VK_PRIOR, VK_LEFT, VK_UP};
  d->Steps.push_back([&](ScriptedDialog&) { SetFocus(calendar->HWnd); });
  for (UINT key : keys)
    d->Steps.push_back([&, key](ScriptedDialog&) {
      seen.push_back({calendar->Selected, calendar->FirstDay});
      PostMessageA(calendar->HWnd, WM_KEYDOWN, key, 1);
    });
  d->Steps.push_back([&](ScriptedDialog& s) {
    seen.push_back({calendar->Selected, calendar->FirstDay});
    dateLine = WindowText(GetDlgItem(calendar->HWnd, kDateLineId));
    s.CloseDialog();
  });
  d->TransferBuffer = &date;
  EXPECT_EQ(d->Execute(), IDOK);
  auto on = [](int day, int month) { return EncodeDayNumber(day, month, 2025); };
  const Seen expected[] = {
      {on(15, 1), on(1, 1)}, {on(16, 1), on(1, 1)}, {on(23, 1), on(1, 1)}, {on(23, 2), on(1, 1)},
      {on(23, 3), on(1, 1)}, {on(23, 4), on(1, 2)}, {on(23, 3), on(1, 2)}, {on(23, 2), on(1, 2)},
      {on(23, 1), on(1, 1)}, {on(16, 1), on(1, 1)}, {on(15, 1), on(1, 1)},
  };
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].Selected, expected[i].Selected) << i;
    EXPECT_EQ(seen[i].First, expected[i].First) << i;
  }
  EXPECT_EQ(date, on(15, 1));
  EXPECT_FALSE(dateLine.empty());
  DisposeObject(d);
}

TEST_F(Calendar, LayoutClicksAndTheEdgesOfTheDateRange) {
  auto* d = TDialog::CreateBuilt(nullptr, 30, 5, "calendar", bkBottom);
  ASSERT_NE(d, nullptr);
  auto* calendar = new TCalendar(d, "");
  d->AddControl(calendar, nullptr);
  ASSERT_TRUE(d->CreateHandle());
  DayNumber date = EncodeDayNumber(31, 1, 2024);
  calendar->TransferData(&date, tdSetData);
  // Monday 1 January 2024 opens the first week column; Sunday 7 January
  // lies at its foot; 8 January starts the next column.
  const auto& first = calendar->Cells[0];
  const auto& seventh = calendar->Cells[6];
  const auto& eighth = calendar->Cells[7];
  EXPECT_EQ(first.Bounds.left, seventh.Bounds.left);
  EXPECT_GT(seventh.Bounds.top, first.Bounds.top);
  EXPECT_EQ(eighth.Bounds.top, first.Bounds.top);
  EXPECT_GT(eighth.Bounds.left, first.Bounds.left);
  EXPECT_EQ(calendar->Cells[31 + 29 + 31 - 1].Day, EncodeDayNumber(31, 3, 2024));
  EXPECT_EQ(calendar->Cells[31 + 29 + 31].Day, kNoDate);
  // A month step from the 31st cuts the day to 28 and adds the rest back.
  calendar->MoveSelection(0, 1);
  EXPECT_EQ(calendar->Selected, EncodeDayNumber(2, 3, 2024));
  // A click on a shown day selects it; one where no day is shown does not.
  const RECT& target = calendar->Cells[9].Bounds;
  SendMessageA(calendar->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(target.left + 3, target.top + 3));
  SendMessageA(calendar->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(target.left + 3, target.top + 3));
  EXPECT_EQ(calendar->Selected, EncodeDayNumber(10, 1, 2024));
  SendMessageA(calendar->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(calendar->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(calendar->Selected, EncodeDayNumber(10, 1, 2024));
  // The left arrow steps one month back at once.
  const RECT& arrow = calendar->LeftArrow.Bounds;
  SendMessageA(calendar->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(arrow.left + 5, arrow.top + 5));
  EXPECT_TRUE(calendar->LeftArrow.Pressed);
  SendMessageA(calendar->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(arrow.left + 5, arrow.top + 5));
  EXPECT_FALSE(calendar->LeftArrow.Pressed);
  EXPECT_EQ(calendar->Selected, EncodeDayNumber(10, 12, 2023));
  EXPECT_EQ(calendar->FirstDay, EncodeDayNumber(1, 12, 2023));
  // Before the first valid date the selection falls back to the first
  // shown day.
  date = 3;
  calendar->TransferData(&date, tdSetData);
  DayNumber firstShown = calendar->FirstDay;
  SendMessageA(calendar->HWnd, WM_KEYDOWN, VK_LEFT, 1);
  EXPECT_EQ(calendar->Selected, firstShown);
  DisposeObject(d);
}

HHOOK DateDialogHook = nullptr;

LRESULT CALLBACK AnswerDateDialog(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    auto dialog = reinterpret_cast<HWND>(wParam);
    if (HWND calendar = FindWindowExA(dialog, nullptr, "CALENDCTLL", nullptr)) {
      PostMessageA(calendar, WM_KEYDOWN, VK_DOWN, 1);
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      UnhookWindowsHookEx(DateDialogHook);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(Calendar, DateDialogReturnsTheChosenDay) {
  BoxAnswers boxes(IDOK);
  DayNumber date = EncodeDayNumber(10, 5, 2022);
  // The dialog is answered from inside its own loop once it is activated:
  // Down moves the day, then OK.
  DateDialogHook = SetWindowsHookExA(WH_CBT, AnswerDateDialog, nullptr, GetCurrentThreadId());
  ASSERT_NE(DateDialogHook, nullptr);
  EXPECT_TRUE(ExecDateDialog(nullptr, date, "Date"));
  EXPECT_EQ(date, EncodeDayNumber(11, 5, 2022));
}

}  // namespace
