// The working period dialog: the day-change rule in the shell flags, the
// dates it stores, the period notification and the refused period.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "app/shell_options.h"
#include "app/working_period_dialog.h"
#include "core/date_text.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/grid_controls.h"
#include "ui/list_fields.h"
#include "ui/value_fields.h"

namespace {

std::vector<WPARAM> g_notices;
HWND g_main = nullptr;
// The window procedure keeps the command number of each application message and still passes
// everything on to the default handling.
LRESULT CALLBACK KeepNotices(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAppCommandMessage) g_notices.push_back(wParam);
  return DefWindowProcA(window, message, wParam, lParam);
}
// BoxWindows takes a plain function without arguments, so the test window has to be reachable
// through a global.
HWND MainHandle() { return g_main; }

// Each test runs with default settings and a hidden window standing in for the program's main
// window, which receives what the dialog posts.
class WorkingPeriodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLocaleModule();
    LoadLocaleDateFormats();
    ShellSettings = TShellSettings{};
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &KeepNotices;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LvPeriodTestMain";
    // The class stays registered for the whole process. From the second test on this call fails,
    // its result is not looked at, and the first registration serves.
    RegisterClassA(&windowClass);
    g_main = CreateWindowA("LvPeriodTestMain", "", 0, 0, 0, 10, 10, nullptr, nullptr, windowClass.hInstance, nullptr);
    savedMain = BoxWindows.MainWindowHandle;
    BoxWindows.MainWindowHandle = &MainHandle;
    g_notices.clear();
  }
  void TearDown() override {
    // The hook goes back before the window is destroyed, so MainWindowHandle does not hand out a
    // dead handle.
    BoxWindows.MainWindowHandle = savedMain;
    DestroyWindow(g_main);
    ShellSettings = TShellSettings{};
  }
  // Posted messages wait in the queue until they are dispatched, so the list may be read only
  // after this loop. Without it a notice would be missed and a test for no notices would prove
  // nothing. The list grows over repeated calls.
  std::vector<WPARAM> Notices() {
    MSG msg{};
    while (PeekMessageA(&msg, g_main, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    return g_notices;
  }
  HWND (*savedMain)() = nullptr;
};

// The cast is to a reference, so a dialog of another type throws instead of giving a null pointer.
auto& Dialog(TDialog& dialog) { return dynamic_cast<TWorkingPeriodDialog&>(dialog); }

}  // namespace

TEST(WorkingPeriodRule, ShellFlagsBothWays) {
  struct Case {
    uint16_t flags, rule;
  };
  // Bit 0x02 alone means nothing: the date does not follow the calendar.
  for (Case c : {Case{0x00, kDayRuleNone}, Case{0x01, kDayRuleAsk}, Case{0x03, kDayRuleSilent},
                 Case{0x02, kDayRuleNone}, Case{0x41, kDayRuleAsk}}) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(DayRuleOfShellFlags(c.flags), c.rule);
  }
  // Only the two low bits change: 0x42 loses 0x02 and gains 0x01, giving 0x41, while 0x40 belongs
  // to something else and stays.
  EXPECT_EQ(ShellFlagsWithDayRule(0x42, kDayRuleAsk), 0x41);
  EXPECT_EQ(ShellFlagsWithDayRule(0x40, kDayRuleSilent), 0x43);
  EXPECT_EQ(ShellFlagsWithDayRule(0x43, kDayRuleNone), 0x40);
}

TEST_F(WorkingPeriodTest, OkStoresDatesRuleAndTellsOfANewPeriod) {
  ShellSettings.JournalOptions.PeriodFirst = EncodeDayNumber(1, 1, 2026);
  // The period's end is stored as the first day after it, so 1 January and 1 April mean January to
  // March.
  ShellSettings.JournalOptions.PeriodAfter = EncodeDayNumber(1, 4, 2026);
  ShellSettings.WorkingDate = Today();
  ShellSettings.ProgramOptions.ShellFlags = 0x02;  // shows rule 2; confirming clears 0x02
  {
    // The answer must exist before WorkingPeriodDialog runs: the function inspects and changes the
    // open dialog, which is then closed with IDOK.
    DialogAnswer answer(IDOK, [](TDialog& dialog) {
      auto& d = Dialog(dialog);
      SaveDialogPictureIfAsked(d.HWnd, "working_period.bmp");
      EXPECT_EQ(d.Dates[0]->GetDate(), EncodeDayNumber(1, 1, 2026));
      EXPECT_EQ(d.Dates[1]->GetDate(), EncodeDayNumber(1, 4, 2026));
      uint16_t rule = 0;
      d.Rule->TransferData(&rule, tdGetData);
      EXPECT_EQ(rule, kDayRuleNone);
      d.Dates[1]->SetDate(EncodeDayNumber(1, 7, 2026));
      // SetDate alone is not relied on to renew the text beside the field; Relayout comes first,
      // then the text is read.
      d.Relayout();
      ShortStr weekday;
      DayNameLong(WeekdayOfDayNumber(EncodeDayNumber(1, 7, 2026)), weekday);
      char shown[64] = {};
      GetWindowTextA(d.Shown[1]->Inner->HWnd, shown, sizeof shown);
      // 1 July 2026 is a Wednesday, so the text must hold a comma, a space and that day's long
      // name in the current locale.
      EXPECT_NE(std::string(shown).find(", " + weekday.Str()), std::string::npos) << shown;
    });
    WorkingPeriodDialog();
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(answer.Title, LoadResString(14599).Str());
    EXPECT_EQ(answer.HelpContext, kWorkingPeriodHelp);
  }
  EXPECT_EQ(ShellSettings.JournalOptions.PeriodAfter, EncodeDayNumber(1, 7, 2026));
  EXPECT_EQ(ShellSettings.ProgramOptions.ShellFlags, 0);
  // Moving the end from April to July changes the period, and this gives exactly one notice.
  EXPECT_EQ(Notices(), std::vector<WPARAM>{50053});
}

// The rule list follows the working date field: enabled only while it
// holds today. An unchanged period posts nothing.
TEST_F(WorkingPeriodTest, RuleListOnlyForTodayAndNoNoticeWithoutChange) {
  ShellSettings.WorkingDate = Today();
  ShellSettings.ProgramOptions.ShellFlags = 0x01;
  const DayNumber yesterday = Today() - 1;
  DialogAnswer answer(IDOK, [&](TDialog& dialog) {
    auto& d = Dialog(dialog);
    EXPECT_TRUE(IsWindowEnabled(d.Rule->HWnd));
    d.Dates[2]->SetDate(yesterday);
    d.Relayout();
    EXPECT_FALSE(IsWindowEnabled(d.Rule->HWnd));
    d.Dates[2]->SetDate(Today());
    d.Relayout();
    EXPECT_TRUE(IsWindowEnabled(d.Rule->HWnd));
    // The rule is chosen while the list is enabled, and the date moves to yesterday afterwards.
    // Both are stored on OK: a disabled list still gives up its choice, so the flags become 0x03.
    uint16_t silent = kDayRuleSilent;
    d.Rule->TransferData(&silent, tdSetData);
    d.Dates[2]->SetDate(yesterday);
  });
  WorkingPeriodDialog();
  EXPECT_EQ(ShellSettings.WorkingDate, yesterday);
  EXPECT_EQ(ShellSettings.ProgramOptions.ShellFlags, 0x03);
  EXPECT_TRUE(Notices().empty());
}

// A start not before the first day after is refused with its message and
// the dialog stays open (here it is then cancelled: nothing is stored).
TEST_F(WorkingPeriodTest, StartNotBeforeTheDayAfterIsRefused) {
  const TJournalOptions before = ShellSettings.JournalOptions;
  BoxAnswer boxes;
  // Shift 0 makes the period empty, with start and first day after equal; shift 1 puts the start
  // behind the end.
  for (int shift : {0, 1}) {
    SCOPED_TRACE(shift);
    // The texts are shared by the whole class, so each round clears them to prove that its own
    // refusal gave exactly one message.
    BoxAnswer::Texts().clear();
    DialogAnswer answer(IDOK, [&](TDialog& dialog) {
      auto& d = Dialog(dialog);
      d.Dates[0]->SetDate(before.PeriodAfter + shift);
    });
    WorkingPeriodDialog();
    EXPECT_EQ(BoxAnswer::Texts(), std::vector<std::string>{LoadResString(15023).Str()});
    EXPECT_EQ(ShellSettings.JournalOptions.PeriodFirst, before.PeriodFirst);
  }
  EXPECT_TRUE(Notices().empty());
}
