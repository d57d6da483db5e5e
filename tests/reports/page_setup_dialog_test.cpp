// The page setup dialog driven through its controls, with the real printer
// setup of the test queue answered from inside its modal loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "outside/lvlocale/lvlocale.h"
#include "reports/chart_services.h"
#include "reports/page_setup.h"
#include "reports/page_setup_dialog.h"
#include "reports/printer_settings.h"
#include "test_printer.h"
#include "tests/ui/dialog_steps.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

namespace {

using Steps = TDialogSteps<TPageSetupDialog>;

int g_boxes = 0;
int WINAPI CountBox(HWND, LPCSTR, LPCSTR, UINT) {
  ++g_boxes;
  return IDOK;
}

void Press(TDialog& dialog, uint16_t command) {
  SendMessageA(dialog.BarButtonWithCommand(command)->HWnd, BM_CLICK, 0, 0);
}

void Type(TWindowBase* field, const std::string& text) {
  SetFocus(field->HWnd);
  SendMessageA(field->HWnd, EM_SETSEL, 0, -1);
  for (char c : text) SendMessageA(field->HWnd, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
}

struct TSearch {
  HWND ours, found;
};

BOOL CALLBACK FindOtherDialog(HWND window, LPARAM data) {
  auto* s = reinterpret_cast<TSearch*>(data);
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (window != s->ours && IsWindowVisible(window) && std::string(name) == "#32770") s->found = window;
  return s->found == nullptr;
}

// The printer setup dialog that Windows shows over ours.
HWND PrinterSetupWindow(HWND ours) {
  TSearch search{ours, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &FindOtherDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Chooses landscape in the printer setup and ends it with the button.
void AnswerPrinterSetup(TPageSetupDialog& d, int button) {
  HWND setup = PrinterSetupWindow(d.HWnd);
  ASSERT_TRUE(setup);
  constexpr int kLandscapeButton = 0x421;
  SendMessageA(GetDlgItem(setup, kLandscapeButton), BM_CLICK, 0, 0);
  PostMessageA(setup, WM_COMMAND, button, 0);
}

class PageSetupDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Installed = test_printer::Install(); }
  void SetUp() override {
    ASSERT_TRUE(Installed);
    PageSetupDialogShownHook = &Steps::Shown;
    savedBox = BoxFunction;
    BoxFunction = &CountBox;
    g_boxes = 0;
  }
  void TearDown() override {
    PageSetupDialogShownHook = nullptr;
    BoxFunction = savedBox;
    Steps::Start({});
  }
  static inline bool Installed = false;
  MessageBoxFunction savedBox = nullptr;
};

TPageSetup Sample() {
  TPageSetup p;
  PageSetupDefault(p, false);
  p.Left = 10, p.Top = 12, p.Right = 14, p.Bottom = 16, p.Scale = 90;
  p.Flags &= ~psShowDate;
  return p;
}

}  // namespace

TEST_F(PageSetupDialogTest, RangesAreCheckedAndOkStoresTheControls) {
  TPageSetup record = Sample();
  Steps::Start({
      [](TPageSetupDialog& d) {
        EXPECT_EQ(std::string(d.Margins[1]->GetText().View()), "10");
        EXPECT_EQ(d.HelpContext, 432);
        Type(d.Margins[0], "151");
        Press(d, IDOK);  // refused: the dialog stays
        EXPECT_EQ(g_boxes, 1);
        EXPECT_TRUE(IsWindow(d.HWnd));
        Type(d.Margins[0], "150");
        Type(d.ScaleField, "1000");  // three characters at most
        EXPECT_EQ(std::string(d.ScaleField->GetText().View()), "100");
        Type(d.Margins[3], "0");
        SendMessageA(d.ShowFlagsGroup->ItemHandle(5), BM_CLICK, 0, 0);  // show the date
        Press(d, IDOK);
      },
  });
  ASSERT_TRUE(RunPageSetupDialog(nullptr, record, false));
  EXPECT_EQ(record.Top, 150);
  EXPECT_EQ(record.Bottom, 0);
  EXPECT_EQ(record.Scale, 100);
  EXPECT_EQ(record.Left, 10);
  EXPECT_EQ(record.Flags, psAllShowFlags);
}

TEST_F(PageSetupDialogTest, PrinterSetupReachesTheRecordOnlyOnOk) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    TPageSetup record = Sample();
    const TPageSetup before = record;
    static bool pressOk;
    pressOk = ok;
    Steps::Start({
        [](TPageSetupDialog& d) { PostMessageA(d.BarButtonWithCommand(kCommandPrinterSetup)->HWnd, BM_CLICK, 0, 0); },
        [](TPageSetupDialog& d) { AnswerPrinterSetup(d, IDOK); },
        [](TPageSetupDialog& d) {
          EXPECT_TRUE(IsWindow(d.HWnd));  // the printer button never ends the dialog
          char shown[64] = {};
          GetWindowTextA(d.PrinterField->Inner->HWnd, shown, sizeof shown);
          EXPECT_EQ(std::string(shown).rfind(test_printer::kPrinterName, 0), 0u) << shown;
          if (pressOk) Press(d, IDOK);
        },
    });
    EXPECT_EQ(RunPageSetupDialog(nullptr, record, false), ok);
    if (ok) {
      EXPECT_EQ(record.Flags, before.Flags | psLandscape);
    } else {
      EXPECT_TRUE(PageSetupEqual(record, before));
    }
  }
}

TEST_F(PageSetupDialogTest, OnlyTheFirstFlagWhenAsked) {
  TPageSetup record = Sample();
  Steps::Start({
      [](TPageSetupDialog& d) {
        EXPECT_TRUE(IsWindowEnabled(d.ShowFlagsGroup->ItemHandle(0)));
        for (int i = 1; i < 8; ++i) EXPECT_FALSE(IsWindowEnabled(d.ShowFlagsGroup->ItemHandle(i))) << i;
        SendMessageA(d.ShowFlagsGroup->ItemHandle(0), BM_CLICK, 0, 0);
        for (int i = 1; i < 8; ++i) EXPECT_FALSE(IsWindowEnabled(d.ShowFlagsGroup->ItemHandle(i))) << i;
        Press(d, IDOK);
      },
  });
  ASSERT_TRUE(RunPageSetupDialog(nullptr, record, true));
  EXPECT_EQ(record.Flags, Sample().Flags & ~psShowPages);
}

TEST_F(PageSetupDialogTest, TheProgramRecordIsEditedAndFoundAgainAfterARestart) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  static std::string ini;
  ini = std::string(folder) + "lv_page_setup_dialog.ini";
  DeleteFileA(ini.c_str());
  const IniNameQuery saved = AppIniNameQuery;
  AppIniNameQuery = [](ShortStr& name) { name = ShortStr(ini); };
  ProgramPageSetup = Sample();
  Steps::Start({
      [](TPageSetupDialog& d) {
        Type(d.Margins[1], "33");
        Press(d, IDOK);
      },
  });
  EXPECT_TRUE(ChartSettingsDialog());  // command 65311
  SaveChartSettings();
  ProgramPageSetup = TPageSetup{};
  LoadChartSettings();
  EXPECT_EQ(ProgramPageSetup.Left, 33);
  EXPECT_EQ(ProgramPageSetup.Top, 12);
  AppIniNameQuery = saved;
  DeleteFileA(ini.c_str());
}
