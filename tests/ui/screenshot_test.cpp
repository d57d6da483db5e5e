// Pictures of two built dialogs for a person to look at (texts must not be
// clipped at 96 and at 120 dots per inch). Runs only when LV_SCREENSHOT_DIR
// names a folder; each dialog is saved there as a BMP file named after it
// and the screen's resolution.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/std_fonts.h"
#include "dialog_fixtures.h"
#include "window_picture.h"
#include "outside/lvlocale/lvlocale.h"
#include "core/res_text.h"

namespace {

void ShowAndSave(TDialog* d, const std::string& path) {
  ASSERT_TRUE(d->CreateHandle());
  SetForegroundWindow(d->HWnd);
  for (int i = 0; i < 20; ++i) {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    RedrawWindow(d->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  }
  SaveWindowPicture(d->HWnd, path);
}

TEST(Screenshots, DemoAndSettingsLikeDialogs) {
  const char* folder = std::getenv("LV_SCREENSHOT_DIR");
  if (!folder || !*folder) GTEST_SKIP() << "LV_SCREENSHOT_DIR is not set";
  LoadLibraryA(LVLOCALE_FILE_NAME);
  InitLocaleModule();
  std::string dpi = std::to_string(GetScreenDpiY());

  DemoControls c;
  auto* demo = new ScriptedDialog(nullptr, kBuiltDialogTemplate, 30, 2, Cp1251("Операция").c_str(), bkBottom);
  demo->Builder = [&c](ScriptedDialog& self) { return BuildDemoDialog(self, c, nullptr); };
  ASSERT_TRUE(demo->Build());
  DemoRecord record{};
  std::strcpy(record.Name, Cp1251("Поступление материалов").c_str());
  std::strcpy(record.Amount, "75");
  std::strcpy(record.Code, "10.01");
  std::strcpy(record.Memo, Cp1251("По накладной № 17").c_str());
  record.Counted = 1;
  record.Income = 1;
  record.Share[1] = 100;
  record.Share[2] = 40;
  demo->TransferBuffer = &record;
  ShowAndSave(demo, std::string(folder) + "/demo-" + dpi + ".bmp");
  DisposeObject(demo);

  // A dialog with its buttons at the right and captions above the fields.
  auto* right = TDialog::CreateBuilt(nullptr, 32, 2, Cp1251("Параметры печати").c_str(), bkRight);
  ASSERT_NE(right, nullptr);
  RECT r{};
  right->GridRect(1, 2, 30, 1, false, r);
  auto* printer = new TEditControl(right, kAutoControlId, Cp1251("Основной принтер").c_str(), r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, 64, false);
  right->AddControl(printer, Cp1251("~Принтер:").c_str());
  right->GridRect(1, 4, 10, 1, false, r);
  auto* copies = new TEditControl(right, kAutoControlId, "2", r.left, r.top, r.right - r.left, r.bottom - r.top, 4, false);
  right->AddControl(copies, Cp1251("~Число копий:").c_str());
  right->GridRect(1, 5, 30, 1, false, r);
  auto* both = new TCheckBoxControl(right, kAutoControlId, Cp1251("&Печать с двух сторон листа").c_str(), r.left,
                                    r.top, r.right - r.left, r.bottom - r.top, nullptr);
  right->AddControl(both, nullptr);
  right->AddStandardButtons(sbOk | sbCancel | sbHelp);
  ShowAndSave(right, std::string(folder) + "/print-" + dpi + ".bmp");
  DisposeObject(right);
}

}  // namespace
