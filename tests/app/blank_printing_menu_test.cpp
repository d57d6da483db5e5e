// A filled blank printed from the menu's key (F3, "Печать...") through the
// print dialog to the test printer, and its page read back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "blanks/viewer/viewing_machine.h"
#include "app/main_menu.h"
#include "keyboard_program.h"
#include "tests/blanks/blank_script_support.h"
#include "tests/reports/test_printer.h"

using namespace keyboard_test;
using menu_test::A;

namespace {

class BlankPrinting : public KeyboardProgram {
 protected:
  const char* FolderName() const override { return "lv_blank_printing_day"; }
};

// A cash order: its title and a line with an input for the sum, one page.
std::string WriteCashOrder() {
  const std::string path = menu_test::TempFolder("lv_blank_printing_day_blank") + "\\CASHORDR.BLW";
  TBlankModel model;
  model.Lines.assign(6, TTextLine(""));
  model.Header.Title.SetText(A("Приходный ордер"));
  model.Lines[0] = TTextLine(A("Приходный кассовый ордер"));
  model.Lines[2] = TTextLine(A("Сумма:"));
  AddDemoField(model, "Sum", kInputString, 3);
  StoreBlankFile(model, path);
  return path;
}

// The printer's own dialog (not one of the program's).
bool PrintDialogActive() {
  HWND active = GetActiveWindow();
  char name[32] = {};
  if (active) GetClassNameA(active, name, sizeof name);
  return active && std::string(name) == "#32770" && !WindowObjectFromHandle(active);
}

HWND MainToolbar() {
  TMainWindow* main = static_cast<TMainWindow*>(Application->MainWindow);
  return main->Toolbar ? main->Toolbar->Handle() : nullptr;
}

bool ToolbarButtonEnabled(uint16_t command) {
  return (SendMessageA(MainToolbar(), TB_GETSTATE, command, 0) & TBSTATE_ENABLED) != 0;
}

// A click on the main toolbar's button of the command.
void ClickToolbarButton(uint16_t command) {
  RECT rect{};
  ASSERT_TRUE(SendMessageA(MainToolbar(), TB_GETRECT, command, LPARAM(&rect))) << command;
  ClickAt(MainToolbar(), POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

}  // namespace

TEST_F(BlankPrinting, AFilledBlankPrintsFromTheMenusKeyThroughThePrintDialog) {
  ASSERT_TRUE(test_printer::Install());
  DeleteFileA(test_printer::QueueFile().c_str());
  TViewFrame* frame = OpenBlankForFilling(WriteCashOrder());
  ASSERT_NE(frame, nullptr) << Boxes();
  Typist typist;
  typist.Then("the blank's input", [&] { return FocusIn(frame->HWnd); }, [] { Type("150,00"); });
  typist.Do("Enter", [] { Press(VK_RETURN); });
  typist.Do("F3", [] { Press(VK_F3); });
  typist.Then("the print dialog", PrintDialogActive, [] {
    SavePictureIfAsked(MainWindowHandle(), "print_dialog.bmp");
    Press(VK_RETURN);
  });
  // The toolbar's button reaches the same dialog; Escape prints nothing.
  typist.Then("the toolbar's print button",
              [&] {
                return GetActiveWindow() == MainWindowHandle() && IsWindowEnabled(MainWindowHandle()) &&
                       FocusIn(frame->HWnd) && ToolbarButtonEnabled(65310);
              },
              [] { ClickToolbarButton(65310); });
  typist.Then("the print dialog from the toolbar", PrintDialogActive, [] { Press(VK_ESCAPE); });
  typist.Then("the blank at last", [] { return !PrintDialogActive(); });
  Run(typist);
  const test_printer::TPdfFacts facts = test_printer::ReadPostScript(test_printer::QueueFile());
  EXPECT_EQ(facts.Pages, 1);
  EXPECT_NE(facts.Text.find("Приходныйкассовыйордер"), std::string::npos) << facts.Text;
  EXPECT_NE(facts.Text.find("150,00"), std::string::npos) << facts.Text;
}
