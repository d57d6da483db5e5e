// The account cell of a filled blank in the running program: F2 opens the
// account list over the chart and the chosen code lands in the cell; an
// invalid code offers the list before any complaint.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/data_folders.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "menu_test_support.h"
#include "reports/account_chooser.h"
#include "running_program.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/editors/find_test_support.h"

using namespace menu_test;

namespace {

class AccountCellPick : public RunningProgram {
 protected:
  void SetUp() override {
    RunningProgram::SetUp();
    ShortStr folder;
    ASSERT_TRUE(GetBlankPath(0, folder));
    CreateDirectoryA(folder.Str().c_str(), nullptr);
    path = folder.Str() + "\\LVACCPICK.BLW";
    TBlankModel model;
    model.Lines.assign(4, TTextLine(""));
    auto field = std::make_unique<TFieldElement>(&model, 10, 2, 12, 1);
    field->FieldKind = kFieldInput;
    field->IsInput = 1;
    field->EditorStop = 1;
    field->InputType = kInputAccount;
    FieldSetSource(*field, "Acc");
    FieldSetIdent(*field, "Acc", 0);
    model.Elements.push_back(std::move(field));
    TByteStream out;
    ASSERT_FALSE(model.StoreBinary(out));
    WriteText(path, std::string(out.Bytes().begin(), out.Bytes().end()));
  }
  void TearDown() override {
    RunningProgram::TearDown();
    DeleteFileA(path.c_str());
  }
  std::string path;
};

TEST_F(AccountCellPick, F2OffersTheAccountListAndTheChoiceLandsInTheCell) {
  TViewFrame* frame = OpenBlankForFilling(path);
  ASSERT_TRUE(frame && frame->Viewer());
  PumpPending();
  TFieldElementView* account = nullptr;
  for (const auto& element : frame->Viewer()->Document.Elements)
    if (auto* field = AsFieldView(element.get())) account = field;
  ASSERT_TRUE(account && account->CellEditor);

  {
    DialogAnswer answer(IDOK, nullptr);
    SetFocus(account->CellEditor->HWnd);
    SendMessageA(account->CellEditor->HWnd, WM_KEYDOWN, VK_F2, 1);
    PumpPending();
    EXPECT_TRUE(answer.Seen);
  }
  const std::string chosen = account->CellEditor->FirstLine();
  EXPECT_FALSE(chosen.empty());
  EXPECT_NE(FindAccountForField(ShortStr(chosen)), 0) << chosen;
  EXPECT_TRUE(account->Changed());

  // A code that is no account: the list comes first, and a choice there
  // leaves no complaint.
  SendMessageA(account->CellEditor->HWnd, WM_SETTEXT, 1, reinterpret_cast<LPARAM>("ZZ9"));
  {
    DialogAnswer answer(IDOK, nullptr);
    EXPECT_FALSE(account->ReportInvalid());
    EXPECT_TRUE(answer.Seen);
  }
  EXPECT_NE(FindAccountForField(ShortStr(account->CellEditor->FirstLine())), 0);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
