// The calculators: the outside program's command line and the stand-in's
// arithmetic; the built-in dialog's history, memory and keys; a number
// field in a dialog with the built-in dialog and with the outside program
// started by [Options] ExtrCalc.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>

#include "app/calc_dialog.h"
#include "app/calc_evaluation.h"
#include "app/calculator_link.h"
#include "app/calculator_messages.h"
#include "app/shell_services.h"
#include "core/app_ini.h"
#include "outside/lvcalc32/calc_arithmetic.h"
#include "outside/lvcalc32/calc_switches.h"
#include "script/runtime/script_host.h"
#include "tests/app/running_program.h"
#include "tests/ui/dialog_steps.h"
#include "ui/field_services.h"
#include "ui/number_entry.h"
#include "ui/value_fields.h"

namespace {

std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// ---- the outside program's command line and the stand-in ----

// Another program's evaluation may come while a script runs: the script's
// stop asked for stays asked for, whatever the evaluation gives.
TEST(CalculatorLink, AnEvaluationLeavesTheRunningScriptsAbortFlag) {
  for (const char* text : {"2+3*4", "2+", "1/0"}) {
    for (bool abort : {true, false}) {
      ScriptAbortFlag = abort;
      ShortStr result;
      EvaluateCalcExpression(ShortStr(text), "Calc", true, result);
      EXPECT_EQ(ScriptAbortFlag, abort) << text;
    }
  }
  ScriptAbortFlag = false;
}

TEST(CalculatorLink, TheCommandLineNamesFieldPartnerAndTextAndIsCutAt255) {
  HWND field = reinterpret_cast<HWND>(intptr_t(1234)), partner = reinterpret_cast<HWND>(intptr_t(-56));
  EXPECT_EQ(CalcCommandLine(field, partner, "2+2"), "LVCALC32.EXE /d /o /m /s /r=1234 /p=-56 /i=2+2");
  EXPECT_EQ(CalcCommandLine(nullptr, nullptr, "2+2"), "LVCALC32.EXE");
  EXPECT_EQ(CalcCommandLine(field, partner, std::string(300, '1')).size(), 255u);
  // The stand-in reads back what the program passes.
  const lvcalc::Switches read = lvcalc::ParseSwitches(CalcCommandLine(field, partner, "1 + 2").substr(12));
  EXPECT_TRUE(read.HasResultWindow && read.HasPartner);
  EXPECT_EQ(read.ResultWindow, 1234);
  EXPECT_EQ(read.Partner, -56);
  EXPECT_EQ(read.InitialText, "1 + 2");
  EXPECT_FALSE(lvcalc::ParseSwitches(" /r=12x /p=99999999999").HasResultWindow);
  EXPECT_FALSE(lvcalc::ParseSwitches(" /r=12x /p=99999999999").HasPartner);
}

TEST(CalculatorLink, TheStandInComputesArithmeticAndRefusesTheRest) {
  struct Case {
    const char* Text;
    const char* Result;  // nil: refused
  } cases[] = {
      {"2*21", "42"}, {"6*7", "42"},   {"1,5+1.5", "3"}, {"-(2+3)*2", "-10"}, {"10/4", "2.5"},
      {"1/0", nullptr}, {"2+", nullptr}, {"(1", nullptr}, {"", nullptr},      {"1..2", nullptr},
  };
  for (const Case& c : cases) {
    std::string result;
    EXPECT_EQ(lvcalc::EvaluateArithmetic(c.Text, result), c.Result != nullptr) << c.Text;
    if (c.Result) EXPECT_EQ(result, c.Result) << c.Text;
  }
  std::string deep(5000, '(');
  std::string result;
  EXPECT_FALSE(lvcalc::EvaluateArithmetic(deep, result));
  std::mt19937 random(170);
  for (int round = 0; round < 3000; ++round) {
    std::string text = "(12.5+3)*-4/(2-1)";
    for (int edits = 1 + int(random() % 5); edits > 0; --edits) {
      const size_t at = random() % (text.size() + 1);
      if (random() % 2) text.insert(at, 1, "()+-*/.,0123456789 x"[random() % 20]);
      else if (at < text.size()) text.erase(at, 1);
    }
    lvcalc::EvaluateArithmetic(text, result);
    lvcalc::ParseSwitches(text);
  }
}

// ---- the built-in dialog ----

using Steps = TDialogSteps<TCalcDialog>;

class Calculator : public RunningProgram {
 protected:
  void SetUp() override {
    RunningProgram::SetUp();
    CalcMemory = 0;
    CalcHistory.clear();
    CalcDialogShownHook = [](TCalcDialog& dialog) { Steps::Shown(dialog); };
  }
  void TearDown() override {
    CalcDialogShownHook = nullptr;
    AppIniWriteBool(ShortStr("Options"), ShortStr("ExtrCalc"), false);
    RunningProgram::TearDown();
  }
  static void Press(TCalcDialog& dialog, uint16_t command) {
    TDialogButton* button = dialog.BarButtonWithCommand(command);
    ASSERT_NE(button, nullptr) << command;
    SendMessageA(button->HWnd, BM_CLICK, 0, 0);
  }
  static void Type(TCalcDialog& dialog, const char* text) { dialog.SetText(text); }
  static bool Enabled(TDialogButton* button) { return button && IsWindowEnabled(button->HWnd); }
};

TEST_F(Calculator, TheFreeCalculatorKeepsHistoryMemoryAndItsKeys) {
  static int16_t helpShown;
  helpShown = 0;
  const DialogHelpServices savedHelp = DialogHelp;
  DialogHelp.ShowTopic = [](int16_t id) { helpShown = id; };
  Steps::Start({
      [](TCalcDialog& d) {
        EXPECT_EQ(d.Text(), "0.");
        EXPECT_FALSE(Enabled(d.InsertButton));
        EXPECT_FALSE(Enabled(d.MemoryRecallButton));
        EXPECT_FALSE(Enabled(d.MemoryClearButton));
        // "=" shows the result and stays open; the same result twice is
        // one entry, moved to the front.
        for (const char* text : {"2+3", "10/4", "2+3"}) {
          Type(d, text);
          Press(d, TCalcDialog::cmEquals);
        }
        EXPECT_EQ(d.Text(), "5");
        EXPECT_EQ(CalcHistory, (std::vector<std::string>{"5", "2.5"}));
        EXPECT_EQ(SendMessageA(d.Edit->HWnd, CB_GETCOUNT, 0, 0), 2);
        // Down without an insert button does nothing, but is taken.
        SendMessageA(d.Edit->EditWindow, WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_TRUE(IsWindow(d.HWnd));
        EXPECT_EQ(d.Text(), "5");
      },
      [](TCalcDialog& d) {
        struct KeyCase {
          const char* Before;
          uint16_t Command;
          const char* After;
        } cases[] = {
            {"0.", TCalcDialog::cmClear, "0."}, {"12", TCalcDialog::cmClear, "0."},
            {"", TCalcDialog::cmBackspace, ""}, {"123", TCalcDialog::cmBackspace, "12"},
            {"1", 10018, "1+"},                 {"7", 10011, "700"},
        };
        for (const KeyCase& c : cases) {
          Type(d, c.Before);
          Press(d, c.Command);
          EXPECT_EQ(d.Text(), c.After) << c.Before << " " << c.Command;
        }
        // The keypad's decimal key types "." whichever character it sends.
        SetFocus(d.Edit->EditWindow);
        Type(d, "1");
        SendMessageA(d.Edit->EditWindow, WM_KEYDOWN, VK_DECIMAL, 0);
        SendMessageA(d.Edit->EditWindow, WM_CHAR, ',', 0);
        EXPECT_EQ(d.Text(), "1.");
      },
      [](TCalcDialog& d) {
        Boxes.clear();
        Type(d, "abc+");
        Press(d, TCalcDialog::cmMemoryAdd);
        EXPECT_EQ(Boxes.size(), 1u) << "the evaluator's message";
        EXPECT_EQ(CalcMemory, 0);
        Type(d, "3+4");
        Press(d, TCalcDialog::cmMemoryAdd);
        Type(d, "2");
        Press(d, TCalcDialog::cmMemorySubtract);
        EXPECT_EQ(CalcMemory, 5);
        EXPECT_TRUE(Enabled(d.MemoryRecallButton));
        EXPECT_TRUE(Enabled(d.MemoryClearButton));
        Type(d, "");
        Press(d, TCalcDialog::cmMemoryRecall);
        EXPECT_EQ(d.Text(), "5");
        Press(d, TCalcDialog::cmMemoryClear);
        EXPECT_EQ(CalcMemory, 0);
        EXPECT_FALSE(Enabled(d.MemoryRecallButton));
        // F1 asks for the calculator's help topic.
        HELPINFO info{sizeof info, HELPINFO_WINDOW, 0, d.HWnd, 0, {}};
        SendMessageA(d.HWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(helpShown, 1001);
      },
  });
  {
    TModalDeadline limit(60000);
    OpenCalculator();  // ExtrCalc is off: the built-in dialog
  }
  DialogHelp = savedHelp;
  EXPECT_EQ(Steps::Next, 3u);
  EXPECT_TRUE(Boxes.empty() || Boxes.size() == 1);
}

// When the outside calculator cannot start, the command says so once a
// run and opens the built-in one each time.
TEST_F(Calculator, AFailedStartOfTheOutsideCalculatorIsToldOnce) {
  AppIniWriteBool(ShortStr("Options"), ShortStr("ExtrCalc"), true);
  const auto savedFolder = OutsideCalculatorFolder;
  OutsideCalculatorFolder = [] { return ShortStr("C:\\no such folder"); };
  ReportCalcStartFailure = 1;
  Boxes.clear();
  for (int run = 0; run < 2; ++run) {
    Steps::Start({[](TCalcDialog& d) { EXPECT_EQ(d.Text(), "0."); }});
    TModalDeadline limit(60000);
    OpenCalculator();
    EXPECT_EQ(Steps::Next, 1u) << "the built-in dialog opened";
  }
  OutsideCalculatorFolder = savedFolder;
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], LoadResString(14610).Str() + " LVCALC32.EXE");
}

// A number field's calculator: Down puts the result into the field.
TEST_F(Calculator, ANumberFieldTakesTheResultOfTheBuiltInDialog) {
  ASSERT_EQ(FieldHelpers.OpenCalculatorForField, &OpenCalculatorForField);
  auto* d = TDialog::CreateBuilt(nullptr, 30, 3, "calc", bkBottom);
  ASSERT_NE(d, nullptr);
  auto* field = new TNumericValueField(d, 10, 1, 12, kFreeDecimals, 0, 0, false);
  d->AddControl(field, nullptr);
  ASSERT_TRUE(d->CreateHandle());
  Steps::Start({[](TCalcDialog& c) {
    EXPECT_EQ(c.Text(), "6*7");
    EXPECT_TRUE(Enabled(c.InsertButton));
    SendMessageA(c.Edit->EditWindow, WM_KEYDOWN, VK_DOWN, 0);
  }});
  ShortStr text("6*7");
  {
    TModalDeadline limit(60000);
    EXPECT_TRUE(field->ButtonAction(text));
  }
  EXPECT_EQ(text.Str(), "42");
  EXPECT_EQ(CalcFinishedInline, 1);
  EXPECT_EQ(CalcHistory, (std::vector<std::string>{"42"}));
  DisposeObject(d);
}

// With ExtrCalc the field starts LVCALC32.EXE: its partner is the main
// window, which answers its question, or the dialog while the main window
// is disabled; the keys posted to it put the result into the field.
TEST_F(Calculator, WithExtrCalcAFieldStartsTheOutsideCalculator) {
  CalculatorUnitInit();
  AppIniWriteBool(ShortStr("Options"), ShortStr("ExtrCalc"), true);
  // A step that fails must not leave the main window disabled, nor the
  // dialog or the outside program open, for the tests after this one.
  struct Restore {
    HWND main;
    TDialog* dialog = nullptr;
    ~Restore() {
      EnableWindow(main, TRUE);
      DisposeObject(dialog);
      if (HWND calc = FindWindowA("LvCalc32", nullptr)) PostMessageA(calc, WM_CLOSE, 0, 0);
    }
  } restore{Main()->HWnd};
  for (bool mainEnabled : {true, false}) {
    SCOPED_TRACE(mainEnabled ? "main window enabled" : "main window disabled");
    auto* d = TDialog::CreateBuilt(nullptr, 30, 3, "calc", bkBottom);
    ASSERT_NE(d, nullptr);
    restore.dialog = d;
    auto* field = new TNumericValueField(d, 10, 1, 12, kFreeDecimals, 0, 0, false);
    d->AddControl(field, nullptr);
    ASSERT_TRUE(d->CreateHandle());
    SetWindowTextA(field->HWnd, "6*7");
    EnableWindow(Main()->HWnd, mainEnabled);
    ShortStr text("6*7");
    EXPECT_FALSE(OpenCalculatorForField(field, text, 255)) << "the outside program answers later";
    EXPECT_EQ(CalcFinishedInline, 0);
    // The program's window is there before its line: both are waited for.
    HWND calc = nullptr, edit = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      calc = FindWindowA("LvCalc32", nullptr);
      return calc && (edit = FindWindowExA(calc, nullptr, "EDIT", nullptr)) != nullptr;
    }));
    const HWND partner = mainEnabled ? Main()->HWnd : d->HWnd;
    const std::string named = "LVCALC32 p=" + std::to_string(int32_t(reinterpret_cast<intptr_t>(partner)));
    if (mainEnabled)
      EXPECT_TRUE(PumpUntil([&] { return WindowText(calc) == named + " [33]"; })) << WindowText(calc);
    else
      EXPECT_TRUE(PumpUntil([&] { return WindowText(calc) == named; })) << WindowText(calc);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    for (char c : std::string("2*21")) PostMessageA(edit, WM_CHAR, WPARAM(uint8_t(c)), 1);
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(calc) && WindowText(field->HWnd) == "42"; }))
        << WindowText(field->HWnd);
    EnableWindow(Main()->HWnd, TRUE);
    restore.dialog = nullptr;
    DisposeObject(d);
  }
}

}  // namespace
