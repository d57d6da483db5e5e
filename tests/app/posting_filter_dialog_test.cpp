// The posting filter dialog driven through its real controls: masks typed
// with refused characters, the period box enabling the dates, reset, a
// preset saved and loaded, OK on the global filter with its refresh, and
// Cancel after a load leaving the filter as it was. With LV_SCREENSHOT_DIR
// set, a picture of the dialog is saved there.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "accounting/filter_dialog_fields.h"
#include "accounting/filter_preset_chooser.h"
#include "accounting/filter_preset_lines.h"
#include "app/config_objects.h"
#include "app/data_folders.h"
#include "app/posting_filter_dialog.h"
#include "app/shell_options.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "tests/app/menu_test_support.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/window_picture.h"
#include "ui/grid_controls.h"
#include "ui/field_services.h"
#include "ui/input_fields.h"

namespace {

using menu_test::Boxes;

using Steps = TDialogSteps<TPostingFilterDialog>;
// The chooser and the window procedure are plain function pointers and can capture nothing, so the
// path one answers with and the messages the other keeps live in globals.
std::string g_presetPath;
std::vector<WPARAM> g_commands;

// Answers saving and loading alike with the same path and shows no file dialog, so a load reads
// what the save before it wrote.
bool ChooseFixedPath(HWND, bool, const ShortStr&, const char*, ShortStr& path) {
  path = ShortStr(g_presetPath);
  return true;
}

// Stands for the main window: keeps the program notifications posted to it.
LRESULT CALLBACK KeepCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAppCommandMessage) g_commands.push_back(wParam);
  return DefWindowProcA(window, message, wParam, lParam);
}
HWND g_main = nullptr;
HWND MainHandle() { return g_main; }

void Type(TInputField* field, const std::string& text) {
  // WM_CHAR brings each character as typing does, so the field can refuse it. The unsigned cast
  // keeps characters above 0x7F from being sign-extended in WPARAM.
  for (char c : text) SendMessageA(field->HWnd, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
}
// The bar must have a button for the command. SendMessage returns after the click is handled, so a
// check right after it sees the result.
void Press(TPostingFilterDialog& dialog, uint16_t command) {
  SendMessageA(dialog.BarButtonWithCommand(command)->HWnd, BM_CLICK, 0, 0);
}
void Click(TWindowBase* control) { SendMessageA(control->HWnd, BM_CLICK, 0, 0); }
bool Enabled(TWindowBase* control) { return IsWindowEnabled(control->HWnd) != FALSE; }

class PostingFilterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBox = BoxFunction;
    BoxFunction = &menu_test::RecordBox;
    Boxes.clear();
    InitLocaleModule();
    LoadLocaleDateFormats();
    ShellSettings = TShellSettings{};
    Folders = TFolderSettings{};
    folder = menu_test::TempFolder("lv_filter_dialog");
    Folders.StartFolder = ShortStr(folder);
    ASSERT_TRUE(InitDataFolderDefaults());
    // Set after the defaults are filled in, so that the test folder stands. The preset lies in it,
    // which is why the dialog shows the bare file name.
    Folders.FilterFolder = ShortStr(folder);
    g_presetPath = folder + "\\SAVED.FLT";
    DeleteFileA(g_presetPath.c_str());
    PresetFileChooser = &ChooseFixedPath;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &KeepCommands;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LvFilterTestMain";
    // The class is not unregistered between tests. From the second test of a process on, this call
    // fails and the window is made from the class registered first, which has the same procedure.
    RegisterClassA(&windowClass);
    g_main = CreateWindowA("LvFilterTestMain", "", 0, 0, 0, 10, 10, nullptr, nullptr, windowClass.hInstance, nullptr);
    savedMain = BoxWindows.MainWindowHandle;
    BoxWindows.MainWindowHandle = &MainHandle;
    g_commands.clear();
    FilterDialogShownHook = &Steps::Shown;
  }
  void TearDown() override {
    // The hook and the queued steps go first: the steps may hold references to locals of the ended
    // test.
    FilterDialogShownHook = nullptr;
    Steps::Start({});
    BoxWindows.MainWindowHandle = savedMain;
    DestroyWindow(g_main);
    g_main = nullptr;
    PresetFileChooser = savedChooser;
    DeleteFileA(g_presetPath.c_str());
    BoxFunction = savedBox;
    ShellSettings = TShellSettings{};
  }
  // The program notifications that reached the main window.
  std::vector<WPARAM> Notifications() {
    // Posted messages may still wait in the queue; they are dispatched to KeepCommands before the
    // list is read. The list grows from SetUp on, so a second call returns the earlier ones too.
    MSG msg{};
    while (PeekMessageA(&msg, g_main, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    return g_commands;
  }
  std::string folder;
  MessageBoxFunction savedBox = nullptr;
  HWND (*savedMain)() = nullptr;
  // Taken when the fixture is built, before SetUp replaces the chooser.
  TPresetFileChooser savedChooser = PresetFileChooser;
};

}  // namespace

TEST_F(PostingFilterDialogTest, MasksPeriodPresetAndOkOnTheGlobalFilter) {
  TPostingFilter& filter = ConfigObjects->PostingFilter;
  ResetPostingFilter(filter);
  // Switching the period on must not change its dates: this one is compared after OK.
  const DayNumber first = filter.PeriodFirst;
  Steps::Start({
      [&](TPostingFilterDialog& d) {
        // The dates wait for the period box.
        EXPECT_FALSE(Enabled(d.PeriodFirst));
        Click(d.PeriodOn);
        EXPECT_TRUE(Enabled(d.PeriodFirst));
        EXPECT_TRUE(Enabled(d.PeriodLast));
        d.Masks[kMaskDocument]->SetText(ShortStr());
        // The quotes and the backslash are refused, the four letters stay.
        Type(d.Masks[kMaskDocument], "A\"B'C\\D");
        EXPECT_EQ(d.Masks[kMaskDocument]->GetText(), "ABCD");
        d.Masks[kMaskDebit]->SetText(ShortStr("60*"));
        // Given with a comma, the sum comes back from the preset as 12.50 and lands in the filter
        // as 1250, in hundredths.
        d.SumFrom->SetText(ShortStr("12,50"));
        Click(d.OnBox);
        Press(d, kCommandPresetSave);
      },
      [&](TPostingFilterDialog& d) {
        EXPECT_EQ(d.PresetName, "SAVED.FLT");  // in the filter folder: by its name
        if (const char* shots = std::getenv("LV_SCREENSHOT_DIR"))
          SaveWindowPicture(d.HWnd, std::string(shots) + "\\posting-filter.bmp");
        // Reset first, so that the values seen after the load come from the file and not from what
        // the controls still held.
        Press(d, kCommandFilterReset);
        EXPECT_EQ(d.Masks[kMaskDebit]->GetText(), "*");
        EXPECT_TRUE(d.SumFrom->GetText().Empty());
        Press(d, kCommandPresetLoad);
        EXPECT_EQ(d.Masks[kMaskDebit]->GetText(), "60*");
        EXPECT_EQ(d.Masks[kMaskDocument]->GetText(), "ABCD");
        EXPECT_EQ(d.SumFrom->GetText(), "12.50");
        EXPECT_FALSE(d.OnBox->GetCheck());  // the reset switched it off; a preset holds no switch
        Click(d.OnBox);
        Press(d, IDOK);
      },
  });
  ASSERT_TRUE(RunPostingFilterDialog(nullptr, filter, true)) << (Boxes.empty() ? std::string() : Boxes[0]);
  EXPECT_EQ(filter.DebitMask, "60*");
  EXPECT_EQ(filter.DocumentMask, "ABCD");
  EXPECT_EQ(filter.SumFrom, 1250);
  EXPECT_EQ(filter.PeriodFirst, first);
  EXPECT_TRUE(filter.IsOn());
  EXPECT_TRUE(filter.Flags & kFilterPeriodOn);
  EXPECT_EQ(filter.PresetFile, "SAVED.FLT");
  EXPECT_EQ(Notifications(), (std::vector<WPARAM>{50007, 50006}));
  EXPECT_TRUE(Boxes.empty());
}

// The chooser stands for the account picker: it answers "60" and keeps the
// code it started from.
std::vector<std::string> g_pickerStarts;
bool PickSixty(TDialog*, const ShortStr&, ShortStr& code, bool) {
  g_pickerStarts.push_back(code.Str());
  code = ShortStr("60");
  return true;
}

TEST_F(PostingFilterDialogTest, AccountMasksPickAnAccountThroughTheirButton) {
  TPostingFilter& filter = ConfigObjects->PostingFilter;
  ResetPostingFilter(filter);
  const FieldServices saved = FieldHelpers;
  FieldHelpers.SelectAccount = &PickSixty;
  g_pickerStarts.clear();
  std::vector<std::string> texts;
  Steps::Start({[&](TPostingFilterDialog& d) {
    for (int mask : {kMaskDocument, kMaskWorkPlace, kMaskDate, kMaskComment})
      EXPECT_FALSE(d.Masks[mask]->HasButton()) << mask;
    struct Case {
      int Mask;
      const char* Before;
    } const cases[] = {{kMaskEitherSide, ""}, {kMaskDebit, "50;"}, {kMaskCredit, "50;51*"}};
    // The picker works on the part after the last semicolon: from "50;51*" it starts with "51*",
    // and its 60 replaces just that part, giving "50;60". After "50;" that part is empty, so it
    // starts with an empty code.
    for (const Case& c : cases) {
      ASSERT_TRUE(d.Masks[c.Mask]->HasButton()) << c.Mask;
      d.Masks[c.Mask]->SetText(ShortStr(c.Before));
      SendMessageA(d.Masks[c.Mask]->HWnd, WM_KEYDOWN, VK_F2, 0);
      texts.push_back(d.Masks[c.Mask]->GetText().Str());
    }
    Press(d, IDCANCEL);
  }});
  RunPostingFilterDialog(nullptr, filter, true);
  FieldHelpers = saved;
  EXPECT_EQ(texts, (std::vector<std::string>{"60", "50;60", "50;60"}));
  EXPECT_EQ(g_pickerStarts, (std::vector<std::string>{"", "", "51*"}));
}

TEST_F(PostingFilterDialogTest, CancelAfterALoadLeavesTheFilterAsItWas) {
  // The preset is saved from a filter of its own, so 51 can reach the dialog only through the
  // load.
  TPostingFilter saved;
  ResetPostingFilter(saved);
  saved.CreditMask = ShortStr("51");
  ASSERT_TRUE(SaveFilterPreset(saved, ShortStr(g_presetPath)));
  TPostingFilter& filter = ConfigObjects->PostingFilter;
  ResetPostingFilter(filter);
  filter.DebitMask = ShortStr("KEPT");
  Steps::Start({[](TPostingFilterDialog& d) {
    Press(d, kCommandPresetLoad);
    EXPECT_EQ(d.Masks[kMaskCredit]->GetText(), "51");
    EXPECT_EQ(d.Filter.CreditMask, "51");  // the load reached the filter
  }});
  // The step presses no OK. The loaded 51 was in the dialog's filter, yet afterwards both masks
  // read as they did before the run.
  EXPECT_FALSE(RunPostingFilterDialog(nullptr, filter, true));
  EXPECT_EQ(filter.DebitMask, "KEPT");
  EXPECT_EQ(filter.CreditMask, "*");
  EXPECT_TRUE(Notifications().empty());

  // An unreadable preset: box 14759 and nothing changes.
  menu_test::WriteText(g_presetPath, PresetLineText(LoadResString(17175).View(), "abc"));
  Steps::Start({[](TPostingFilterDialog& d) {
    Press(d, kCommandPresetLoad);
    EXPECT_EQ(d.Masks[kMaskDebit]->GetText(), "KEPT");
  }});
  EXPECT_FALSE(RunPostingFilterDialog(nullptr, filter, true));
  // Boxes is emptied only in SetUp, so the count covers both runs: the good load showed no box,
  // the unreadable preset one.
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], LoadResString(14759).Str());
}

TEST_F(PostingFilterDialogTest, TemporaryAccountFilterAndReset) {
  TPostingFilter& filter = ConfigObjects->PostingFilter;
  ResetPostingFilter(filter);
  // Set beforehand to show that the temporary filter puts this mask back to "*" instead of adding
  // the account to it.
  filter.DebitMask = ShortStr("51");
  SetTemporaryAccountFilter(ShortStr("60"));
  // An exact comparison: no other flag, the period's included, may be set.
  EXPECT_EQ(filter.Flags, kFilterOn | kFilterActive);
  EXPECT_EQ(filter.AccountMask, "60*");
  EXPECT_EQ(filter.DebitMask, "*");
  EXPECT_TRUE(PostingFilterIsActive(filter));
  EXPECT_FALSE(PostingFilterPeriodOn(filter));
  EXPECT_EQ(Notifications(), (std::vector<WPARAM>{50007, 50006}));
  // Without an argument the reset works on the global filter, the one `filter` refers to.
  ResetPostingFilter();
  EXPECT_EQ(filter.AccountMask, "*");
  EXPECT_FALSE(filter.IsOn());
  // Starts as true, so the false below must come from the call, which itself still returns true.
  bool state = true;
  EXPECT_TRUE(PostingFilterState(state));
  EXPECT_FALSE(state);  // no journal
}
