// The requisites and definitions windows over fresh stores: the dialogs'
// storing rules (the duplicate question for new records only, nothing
// written for nothing changed), the value column's width and the exchange
// file round trip.
#include <gtest/gtest.h>

#include "accounting/requisites.h"
#include "core/utf8_text_stream.h"
#include "db/tables/event_ids.h"
#include "demo_list_fixture.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/named_value_cell_editor.h"
#include "reports/named_value_view.h"
#include "reports/table_editing_options.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/db/db_fixture.h"
#include "account_windows_fixture.h"
#include "ui/input_fields.h"
#include "ui/overlay_editors.h"

namespace {

std::string g_exchangeFile;
bool AskTestFile(TWindowBase*, bool, bool, ShortStr& fileName) {
  fileName = ShortStr(g_exchangeFile);
  return true;
}

// The dialog's edit fields in their order: name, comment, value (the value
// dialog: the value alone).
std::vector<TInputField*> InputFields(TDialog& dialog) {
  std::vector<TInputField*> fields;
  for (HWND child = GetWindow(dialog.HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (auto* field = dynamic_cast<TInputField*>(WindowObjectFromHandle(child))) fields.push_back(field);
  return fields;
}

}  // namespace

class NamedValueTest : public db_test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    host = PrepareAccountWindowTest(folder, 600);
    ASSERT_NE(host, nullptr);
    requisites = std::make_unique<TRekvisitTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(requisites->Construct());
    definitions = std::make_unique<TOpredelTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(definitions->Construct());
    RequisitesTable = requisites.get();
    DefinitionsTable = definitions.get();
    // The dialogs unless a test edits in place.
    TableEditingOptions() = kNoInPlaceRequisites | kNoInPlaceDefinitions;
    ASSERT_TRUE(SetRequisite("INN", "7701234567", Utf8ToAnsi("ИНН")));
    ASSERT_TRUE(SetRequisite("BOSS", Utf8ToAnsi("Иванов"), ""));
    ASSERT_TRUE(SetDefinition("RATE", "", ValueBuffer{}, 0));
    view = new TNamedValueView(host, true);
    view->W = 580;
    view->H = 260;
    ASSERT_TRUE(view->CreateHandle());
    TableViewReload(view);
    SetFocus(view->HWnd);
    journal_test::Outcomes.clear();
  }
  void TearDown() override {
    TableEditingOptions() = 0;
    delete host;
    RequisitesTable = nullptr;
    DefinitionsTable = nullptr;
    requisites.reset();
    definitions.reset();
    DbTest::TearDown();
  }
  int RowOf(const std::string& name) {
    for (int row = 0; row < view->RowCount(); ++row) {
      std::unique_ptr<TRequisiteRecord> record(view->RecordAt(row));
      if (record && record->Name.Str() == name) return row;
    }
    return -1;
  }
  // Every write of a record reports its outcome.
  static int Writes() { return int(journal_test::Outcomes.size()); }
  std::unique_ptr<TRequisiteRecord> Requisite(const std::string& name) { return requisites->FindByName(name); }

  std::unique_ptr<TRekvisitTable> requisites;
  std::unique_ptr<TOpredelTable> definitions;
  TWindow* host = nullptr;
  TNamedValueView* view = nullptr;
};

// Enter opens the value dialog: a changed value is written, an unchanged
// one writes nothing; in the full dialog a changed comment alone writes.
TEST_F(NamedValueTest, DialogsWriteOnlyWhatChanged) {
  TableViewGoTo(view, 1, RowOf("INN"));
  {
    DialogAnswer answer(IDOK, [](TDialog& dialog) {
      auto fields = InputFields(dialog);
      ASSERT_EQ(fields.size(), 1u) << "name and comment are shown, not edited";
      fields[0]->SetText(ShortStr("7700000000"));
    });
    PressKey(view, VK_RETURN);
    ASSERT_TRUE(answer.Seen);
  }
  EXPECT_EQ(Requisite("INN")->Value.Str(), "7700000000");
  EXPECT_EQ(Writes(), 1);
  {
    DialogAnswer answer(IDOK, nullptr);
    PressKey(view, VK_RETURN);
  }
  EXPECT_EQ(Writes(), 1) << "an unchanged value";
  {
    DialogAnswer answer(IDOK, [](TDialog& dialog) {
      auto fields = InputFields(dialog);
      ASSERT_EQ(fields.size(), 3u);
      EXPECT_EQ(fields[0]->GetText().Str(), "INN");
      fields[1]->SetText(ShortStr("tax number"));
    });
    PressKey(view, VK_F4);
  }
  EXPECT_EQ(Requisite("INN")->Comment.Str(), "tax number");
  EXPECT_EQ(Requisite("INN")->Value.Str(), "7700000000");
  EXPECT_EQ(Writes(), 2);
  {
    DialogAnswer answer(IDOK, nullptr);
    PressKey(view, VK_F4);
  }
  EXPECT_EQ(Writes(), 2) << "nothing changed in the full dialog";
}

// A new requisite under a definition's name asks first: no stores nothing,
// yes stores it and leaves the definition alone. Renaming asks nothing.
TEST_F(NamedValueTest, NewRecordUnderAnExistingNameAsksFirst) {
  for (int answer : {IDNO, IDYES}) {
    db_test::BoxAnswers.push_back(answer);
    DialogAnswer dialog(IDOK, [](TDialog& d) {
      auto fields = InputFields(d);
      ASSERT_EQ(fields.size(), 3u);
      fields[0]->SetText(ShortStr("RATE"));
      fields[2]->SetText(ShortStr("20"));
    });
    PressKey(view, VK_F7);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_NE(db_test::Boxes[0].Text.find("RATE"), std::string::npos);
    EXPECT_TRUE(db_test::Boxes[0].DefaultsToSecond()) << "Enter keeps the definition";
    db_test::Boxes.clear();
    EXPECT_EQ(Requisite("RATE") != nullptr, answer == IDYES);
  }
  EXPECT_EQ(Requisite("RATE")->Value.Str(), "20");
  EXPECT_TRUE(definitions->FindByName("RATE"));

  ASSERT_TRUE(SetDefinition("TAX", "", ValueBuffer{}, 0));
  TableViewGoTo(view, 0, RowOf("BOSS"));
  DialogAnswer rename(IDOK, [](TDialog& d) { InputFields(d)[0]->SetText(ShortStr("TAX")); });
  PressKey(view, VK_F4);
  for (const auto& box : db_test::Boxes) ADD_FAILURE() << box.Text;
  EXPECT_FALSE(Requisite("BOSS"));
  EXPECT_TRUE(Requisite("TAX"));
}

// Deleting asks with the name, Enter (No) keeps the record, Yes deletes it.
TEST_F(NamedValueTest, DeletingAsksWithTheNameAndNoIsTheDefault) {
  for (int answer : {IDNO, IDYES}) {
    TableViewGoTo(view, 0, RowOf("BOSS"));
    db_test::BoxAnswers.push_back(answer);
    uint16_t command = cmDeleteSelection;
    view->DoCommand(command);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text.rfind(LoadResString(14541).Str() + " BOSS", 0), 0u) << db_test::Boxes[0].Text;
    EXPECT_TRUE(db_test::Boxes[0].DefaultsToSecond());
    db_test::Boxes.clear();
    EXPECT_EQ(Requisite("BOSS") == nullptr, answer == IDYES);
  }
}

// An empty name is refused in the dialog itself, which stays open.
TEST_F(NamedValueTest, EmptyNameIsRefused) {
  DialogAnswer dialog(IDCANCEL, [](TDialog& d) {
    InputFields(d)[0]->SetText(ShortStr("   "));
    SendMessageA(d.HWnd, WM_COMMAND, IDOK, 0);
  });
  PressKey(view, VK_F7);
  ASSERT_EQ(db_test::Boxes.size(), 1u);
  EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(15075).Str());
  db_test::Boxes.clear();
  EXPECT_EQ(view->RowCount(), 2);
}

TEST_F(NamedValueTest, LongValueKeepsTheColumnNarrow) {
  ASSERT_TRUE(SetRequisite("LONG", std::string(120, 'W'), ""));
  TableViewReload(view);
  EXPECT_LE(view->ValueWidth, TableViewColumnWidthFor(view, 40));
  EXPECT_GT(view->ValueWidth, TableViewTextWidth(view, ShortStr(std::string(20, 'W'))));
}

// Exported and imported back through the window's commands, the set comes
// out equal; deleting asks first.
TEST_F(NamedValueTest, ExchangeFileRoundTrip) {
  g_exchangeFile = folder + "\\OUT.REK";
  const NamedValueFileAsker saved = AskNamedValueFile;
  AskNamedValueFile = AskTestFile;
  auto snapshot = [&] {
    std::vector<std::string> rows;
    for (int row = 0; row < view->RowCount(); ++row) {
      std::unique_ptr<TRequisiteRecord> r(view->RecordAt(row));
      rows.push_back(r ? r->Name.Str() + "|" + r->Value.Str() + "|" + r->Comment.Str() : "no record");
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  const auto before = snapshot();
  EXPECT_TRUE(ExecuteCommand(view, cmNamedExport, false));
  TableViewGoTo(view, 0, RowOf("BOSS"));
  db_test::BoxAnswers.push_back(IDYES);
  PressKey(view, VK_DELETE);
  ASSERT_EQ(db_test::Boxes.size(), 1u);
  db_test::Boxes.clear();
  EXPECT_EQ(view->RowCount(), 1);
  db_test::BoxAnswers.push_back(IDYES);  // the store is emptied first
  EXPECT_TRUE(ExecuteCommand(view, cmNamedImport, false));
  ASSERT_EQ(db_test::Boxes.size(), 1u);
  db_test::Boxes.clear();
  EXPECT_EQ(snapshot(), before);
  AskNamedValueFile = saved;
}

// Types the text into the cell editor's open text cell.
void TypeInCell(TTableView* view, const std::string& text) {
  auto* cell = dynamic_cast<TTextOverlayEditor*>(view->CellEditor->Editor);
  ASSERT_TRUE(cell && cell->Edit);
  SendMessageA(cell->Edit->HWnd, EM_SETSEL, 0, -1);
  for (char c : text) SendMessageA(cell->Edit->HWnd, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
}

// In place by default the value alone is edited; F4 opens the whole row and
// a changed value is written; with the requisites' bit of the switch word
// F4 opens the dialog there while the definitions still edit in place.
TEST_F(NamedValueTest, ValueEditedInPlaceUnlessTheSwitchWordSaysNo) {
  TableEditingOptions() = 0;
  auto* editor = static_cast<TNamedValueCellEditor*>(view->CellEditor);
  ASSERT_NE(editor, nullptr);
  TableViewGoTo(view, 1, RowOf("INN"));
  editor->Row = view->CurRow;
  editor->BuildRecordEdit();
  int line = 0;
  EXPECT_EQ(editor->CheckCell(view->CurRow, 0, true, line), ccNoEditor) << "the name waits for F4";
  EXPECT_EQ(editor->CheckCell(view->CurRow, 1, true, line), ccEditable);
  DisposeObject(editor->RecordEdit);  // the record is unlocked for F4
  editor->RecordEdit = nullptr;

  PressKey(view, VK_F4);
  ASSERT_NE(editor->Editor, nullptr);
  EXPECT_EQ(editor->Column, 1);
  TypeInCell(view, "7711111111");
  editor->Commit(false);
  ASSERT_TRUE(Requisite("INN"));
  EXPECT_EQ(Requisite("INN")->Value.Str(), "7711111111");
  EXPECT_EQ(Requisite("INN")->Comment.Str(), Utf8ToAnsi("ИНН"));
  EXPECT_EQ(Writes(), 1);
  editor->Row = view->CurRow;
  editor->BuildRecordEdit();
  EXPECT_EQ(editor->CheckCell(view->CurRow, 0, true, line), ccEditable) << "after F4 the whole row";
  DisposeObject(editor->RecordEdit);
  editor->RecordEdit = nullptr;

  TableEditingOptions() = kNoInPlaceRequisites;
  {
    DialogAnswer answer(IDCANCEL, nullptr);
    PressKey(view, VK_F4);
    EXPECT_TRUE(answer.Seen) << "the requisites' bit";
  }
  EXPECT_EQ(editor->Editor, nullptr);
  auto* definitionsView = new TNamedValueView(host, false);
  definitionsView->W = 580;
  definitionsView->H = 260;
  ASSERT_TRUE(definitionsView->CreateHandle());
  TableViewReload(definitionsView);
  PressKey(definitionsView, VK_F4);
  EXPECT_NE(definitionsView->CellEditor->Editor, nullptr) << "the definitions still edit in place";
  definitionsView->CellEditor->End();
}

// F7 in place appends a row; its name of a definition asks the duplicate
// question before the requisite is stored.
TEST_F(NamedValueTest, NewRowInPlaceAsksTheDuplicateQuestion) {
  TableEditingOptions() = 0;
  TViewCellEditor* editor = view->CellEditor;
  PressKey(view, VK_F7);
  ASSERT_NE(editor->Editor, nullptr);
  EXPECT_TRUE(editor->IsAppending());
  EXPECT_EQ(editor->Column, 0);
  EXPECT_EQ(view->RowCount(), 3) << "the appended row counts";
  TypeInCell(view, "RATE");
  editor->NextCell(false);
  ASSERT_EQ(editor->Column, 1);
  TypeInCell(view, "20");
  db_test::BoxAnswers.push_back(IDYES);
  editor->Commit(false);
  ASSERT_EQ(db_test::Boxes.size(), 1u);
  EXPECT_NE(db_test::Boxes[0].Text.find("RATE"), std::string::npos);
  db_test::Boxes.clear();
  ASSERT_TRUE(Requisite("RATE"));
  EXPECT_EQ(Requisite("RATE")->Value.Str(), "20");
  EXPECT_TRUE(definitions->FindByName("RATE")) << "only the window's own table loses a record";
  EXPECT_EQ(view->RowCount(), 3);
}

// Taking over other work places' changes is offered while there are any.
TEST_F(NamedValueTest, RefreshOfferedWhileOthersChangedData) {
  static bool pending = false;
  ChartSharedChangesPending = [] { return pending; };
  EXPECT_FALSE(view->CommandEnabled(cmNamedRefresh));
  pending = true;
  EXPECT_TRUE(view->CommandEnabled(cmNamedRefresh));
  char buffer[kHintBufferSize] = {};
  view->HintText(cmNamedRefresh, buffer);
  EXPECT_EQ(std::string(buffer), LoadResString(14895).Str());
  ChartSharedChangesPending = nullptr;
}
