// The program block's unit initialisers and the application object's title.
#include <gtest/gtest.h>

#include <float.h>

#include "app/accounting_app.h"
#include "app/calculator_messages.h"
#include "app/program_block.h"
#include "app/startup_sequence.h"
#include "core/message_box.h"
#include "reports/chart_control.h"
#include "reports/table_view_modal.h"
#include "script/builtins/high_res_timer.h"
#include "script/runtime/trace_settings.h"
#include "ui/clipboard_accelerators.h"

namespace {

// Code page 1251 has one byte per character, so a buffer of one wide character per byte is large
// enough; the second resize trims it to the count the conversion returns.
std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(size_t(MultiByteToWideChar(1251, 0, ansi.data(), int(ansi.size()), wide.data(), int(wide.size()))));
  return wide;
}

TEST(UnitInitialisers, LeaveEveryUnitInItsStartingState) {
  // Each value set here differs from the starting state checked below, so a check can pass only if
  // the initialisers wrote the value themselves.
  ChartLibrary = kChartLibraryFailed;
  InputState.DisableCount = 5;
  InputState.Allowed = false;
  TraceSettingsRecord = std::make_unique<TTraceSettings>();
  PerformanceFrequency = 0;

  RunUnitInitialisers();

  EXPECT_EQ(ChartLibrary, nullptr);
  EXPECT_EQ(InputState.DisableCount, 0);
  EXPECT_TRUE(InputState.Allowed);
  EXPECT_EQ(InputState.DisabledWindow, nullptr);
  EXPECT_EQ(TraceSettingsRecord, nullptr);
  EXPECT_GE(PerformanceFrequency, 1);
  EXPECT_EQ(CalculatorEnabled, 1);
  // Windows gives the same number for the same message name throughout a session, so registering
  // the name again must return the stored one. Zero would mean that the registration failed.
  EXPECT_EQ(LVWM_ASK, RegisterWindowMessageA("LVWM_ASK"));
  EXPECT_NE(LVWM_ASK, 0u);
  EXPECT_NE(LVWM_ANSWER, LVWM_ASK);
  EXPECT_NE(LVWM_CALCSTARTED, 0u);
  EXPECT_NE(LVWM_CALCCLOSED, 0u);
  EXPECT_NE(ClipboardAccelTable, nullptr);
}

// Answers without showing a box, so the start-up cannot stop to wait for a user.
int WINAPI AnswerOk(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

TEST(AccountingApp, TakesItsTitleFromTheStringTableAndShowsItOnTheMainWindow) {
  // The start-up's notice of a missing configuration file is answered.
  MessageBoxFunction saved = BoxFunction;
  // The program's floating-point mode unmasks faults whose handler goes
  // with the program: the tests after this one run in the mode they had.
  const unsigned savedFpu = _controlfp(0, 0);
  BoxFunction = &AnswerOk;
  StartOutcome outcome;
  TAccountingApp* app = TAccountingApp::Create(outcome);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(outcome, StartOutcome::Started);
  EXPECT_EQ(Wide(app->Title), L"Ледвик Сетевой ЗАРЕВИК");
  HWND main = MainWindowHandle();
  ASSERT_NE(main, nullptr);
  char text[128] = {};
  GetWindowTextA(main, text, sizeof text);
  EXPECT_EQ(std::string(text), app->Title);
  EXPECT_TRUE(IsWindowVisible(main));
  // The close is requested before the run starts, so RunApplication ends by itself.
  app->RequestClose(kCloseNoSaveConfig | kCloseNoQuestion);
  EXPECT_EQ(RunApplication(app, outcome), kExitNormal);
  BoxFunction = saved;
  // Status flags left set could raise a fault once the control word changes, so they are cleared
  // before the saved mode returns.
  _clearfp();
  _controlfp(savedFpu, _MCW_EM | _MCW_PC | _MCW_RC);
}

}  // namespace
