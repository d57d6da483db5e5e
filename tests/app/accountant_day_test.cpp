// The accountant's day through the running program, by keyboard: a new
// transaction with two postings typed into its dialog and found in the
// journal, the stored tables and the turnover statement; a new transaction
// on the working date set under "Рабочий период", saved by OK with the
// grid's empty row open.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "accounting/journal_table.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "core/day_number.h"
#include "app/main_window.h"
#include "app/working_period_dialog.h"
#include "keyboard_program.h"
#include "reports/table_view.h"
#include "reports/funds_movement_view.h"
#include "reports/journal_view.h"
#include "reports/journal_window.h"
#include "reports/postings_view.h"
#include "reports/statement_view.h"
#include "reports/table_window.h"
#include "reports/transaction_dialog.h"
#include "reports/view_cell_editor.h"
#include "tests/reports/table_row_text.h"
#include "ui/input_fields.h"
#include "ui/overlay_editors.h"
#include "ui/value_fields.h"
#include "ui/window_base.h"

using namespace keyboard_test;
using menu_test::A;

namespace {

class AccountantsDay : public KeyboardProgram {
 protected:
  const char* FolderName() const override { return "lv_accountants_day"; }
  void TearDown() override {
    TransactionDialogShownHook = nullptr;
    KeyboardProgram::TearDown();
  }
};

}  // namespace

TEST_F(AccountantsDay, ATransactionTypedByKeyboardReachesTheJournalTheTablesAndTheTurnoverStatement) {
  // The working period of November 2026.
  ShellSettings.JournalOptions.PeriodFirst = EncodeDayNumber(1, 11, 2026);
  ShellSettings.JournalOptions.PeriodAfter = EncodeDayNumber(1, 12, 2026);
  ShellSettings.WorkingDate = EncodeDayNumber(16, 11, 2026);
  PostMessageA(MainWindowHandle(), WM_COMMAND, 12101, 0);

  TTransactionDialogLink* dialog = nullptr;
  TransactionDialogShownHook = [&](TDialog& d) { dialog = static_cast<TTransactionDialogLink*>(&d); };
  auto journal = [] { return static_cast<TJournalWindow*>(Window(kJournalWindowKind)); };
  Typist typist;
  typist.Then("the journal", [&] { return journal() && FocusIn(journal()->HWnd); });
  typist.Do("F7", [] { Press(VK_F7); });
  typist.Then("the new transaction's dialog", [&] { return dialog && dialog->Date && FocusIn(dialog->Date->HWnd); },
              [] {
                Press(VK_HOME);
                Type("16.11.2026");
              });
  auto tabTo = [&](const char* what, std::function<HWND()> target) {
    typist.Then(what, [=] {
      if (FocusIn(target())) return true;
      if (!InputWaiting()) Press(VK_TAB);
      return false;
    });
  };
  tabTo("the document", [&] { return dialog->Document->HWnd; });
  typist.Do("the document", [] { Type("ПКО-7"); });
  tabTo("the content", [&] { return dialog->Content->HWnd; });
  typist.Do("the content", [] { Type("Выручка в кассу"); });
  tabTo("the postings", [&] { return dialog->Postings->HWnd; });
  typist.Do("F7 in the postings", [] { Press(VK_F7); });
  // Each posting: debit, credit, sum and the frozen mark (left as it is);
  // the row moves on to a new one.
  const char* postings[2][4] = {{"50", "60", "150.00", ""}, {"51", "60", "25.50", ""}};
  const int columns[4] = {0, 1, 3, 4};
  for (auto& posting : postings) {
    for (int i = 0; i < 4; ++i) {
      const char* text = posting[i];
      const int column = columns[i];
      typist.Then(std::string("the cell editor in column ") + std::to_string(column) + " for " + text,
                  [&typist, &dialog, column] {
                    TViewCellEditor* editor = dialog->Postings->CellEditor;
                    typist.Seen = editor ? "column " + std::to_string(editor->Column) +
                                               (editor->Editor ? " open" : " closed")
                                         : "no editor";
                    return editor && editor->Editor && editor->Column == column && FocusIn(editor->Editor->HWnd);
                  },
                  [text] {
                    Type(text);
                    Press(VK_RETURN);
                  });
    }
  }
  typist.Then("the two postings", [&] { return dialog->Transaction->Postings.size() == 2; }, [&] {
    SavePictureIfAsked(dialog->HWnd, "new_transaction_typed.bmp");
    Press(VK_ESCAPE);
  });
  tabTo("OK", [&] { return dialog->BarButtonWithCommand(IDOK)->HWnd; });
  typist.Do("OK", [] { Press(VK_RETURN); });
  typist.Then("back in the journal", [&] { return journal() && FocusIn(journal()->HWnd); });
  Run(typist);
  TransactionDialogShownHook = nullptr;
  ASSERT_NE(journal(), nullptr);

  // The journal shows it, its pane the postings.
  TJournalView* view = journal()->JournalView();
  EXPECT_EQ(view->RowCount(), 2);
  const std::string row = Row(view, view->CurRow);
  EXPECT_NE(row.find(A("Выручка в кассу")), std::string::npos) << row;
  EXPECT_NE(row.find(A("16.11.2026")), std::string::npos) << row;

  // The tables hold it as typed.
  std::unique_ptr<TTransactionRecord> stored;
  for (std::int32_t number = 0; number < 10 && !stored; ++number) {
    auto t = HozOpTable->FindTransaction(number);
    if (t && t->Comment == A("Выручка в кассу")) stored = std::move(t);
  }
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Date, EncodeDayNumber(16, 11, 2026));
  EXPECT_EQ(TransactionGetDocument(*stored), A("ПКО-7"));
  ASSERT_EQ(stored->Postings.size(), 2u);
  EXPECT_EQ(stored->Postings[0]->Debit.Str() + "/" + stored->Postings[0]->Credit.Str(), "50/60");
  EXPECT_EQ(stored->Postings[0]->Sum, 15000);
  EXPECT_EQ(stored->Postings[1]->Debit.Str() + "/" + stored->Postings[1]->Credit.Str(), "51/60");
  EXPECT_EQ(stored->Postings[1]->Sum, 2550);

  // The turnover statement of the period counts it.
  PostMessageA(MainWindowHandle(), WM_COMMAND, 12401, 0);
  Typist opening;
  opening.Then("the turnover statement", [&] { return Window(kKindTurnoverStatement) != nullptr; });
  Run(opening);
  auto* statement = dynamic_cast<TTableWindow*>(Window(kKindTurnoverStatement));
  ASSERT_NE(statement, nullptr) << Boxes();
  SavePictureIfAsked(MainWindowHandle(), "turnover_statement.bmp");
  std::string rows;
  for (int r = 0; r < statement->View->RowCount(); ++r) rows += Row(statement->View, r) + "\n";
  // Opening balances from the demo transaction of February 2025, the two
  // postings as turnovers of November 2026.
  // (Thousands are grouped with a no-break space.)
  EXPECT_EQ(rows, "50|1\xA0" "010.00||150.00|-|1\xA0" "160.00|\n"
                  "51|20.00||25.50|-|45.50|\n"
                  "60|-30.00||-|175.50|-205.50|\n" +
                      A("Итого") + "|1\xA0" "000.00|-|175.50|175.50|1\xA0" "000.00|-\n");

  // The journal beside the statement, which is active: a right click on the
  // pane's first row brings the journal forward with the keyboard in the
  // pane and opens the Edit popup; after it a digit starts the pane's own
  // row search, its edit and add commands are on, and F4 opens the
  // posting's dialog.
  RECT area{};
  SendMessageA(GetParent(statement->HWnd), WM_MDIRESTORE, WPARAM(statement->HWnd), 0);
  GetClientRect(GetParent(statement->HWnd), &area);
  MoveWindow(journal()->HWnd, 0, 0, area.right / 2, area.bottom, TRUE);
  MoveWindow(statement->HWnd, area.right / 2, 0, area.right / 2, area.bottom, TRUE);
  auto* pane = static_cast<TPostingsView*>(journal()->LowerView);
  ASSERT_NE(pane, nullptr);
  auto activeTitle = [] {
    char title[128] = {};
    GetWindowTextA(GetActiveWindow(), title, sizeof title);
    return std::string(title);
  };
  Typist inPane;
  inPane.Then("the pane's first posting", [&] { return pane->RowCount() == 2; }, [&] {
    int column = 0, row = 0;
    RECT cell{};
    TableViewCellToDisplay(pane, 0, 0, column, row);
    TableViewCellRect(pane, column, row, cell);
    ClickAt(pane->HWnd, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}, true);
  });
  inPane.Then("the Edit popup", MenuOpen, [] { Press(VK_ESCAPE); });
  inPane.Then("the focus in the pane", [&] { return !MenuOpen() && FocusIn(pane->HWnd); }, [] { Type("5"); });
  inPane.Then("the pane's search", [&] { return !pane->SearchText.Empty(); }, [&] {
    HWND target = static_cast<TMainWindow*>(Application->MainWindow)->FocusedDocWindow();
    EXPECT_EQ(target, pane->HWnd);
    for (uint16_t command : {130, 131}) EXPECT_NE(SendMessageA(target, kMsgCommandEnabled, command, 0), 0) << command;
    Press(VK_ESCAPE);
    Press(VK_F4);
  });
  inPane.Then("the posting's dialog", [&] { return activeTitle() == A("Изменение проводки"); },
              [] { Press(VK_ESCAPE); });
  inPane.Then("the pane again", [&] { return FocusIn(pane->HWnd); });
  Run(inPane);
  EXPECT_TRUE(view->SearchText.Empty()) << view->SearchText.Str();

  // "Движение средств" asks for the account and the period, which starts as
  // the reporting period; Enter walks the fields and confirms.
  PostMessageA(MainWindowHandle(), WM_COMMAND, 12420, 0);
  TFundsMovementView* funds = nullptr;
  auto fundsWindow = [&] {
    auto* main = static_cast<TMainWindow*>(Application->MainWindow);
    auto* window = dynamic_cast<TTableWindow*>(WindowObjectFromHandle(main->ClientWnd->ActiveChildHandle()));
    funds = window ? dynamic_cast<TFundsMovementView*>(window->View) : nullptr;
    return funds != nullptr;
  };
  Typist asking;
  asking.Then("the funds movement's question", [&] { return activeTitle() == A("Движение средств"); }, [] {
    Press(VK_END);
    for (int i = 0; i < 8; ++i) Press(VK_BACK);
    Type("60");
  });
  asking.Then("the funds movement window", [&] {
    if (fundsWindow()) return true;
    if (!InputWaiting() && activeTitle() == A("Движение средств")) Press(VK_RETURN);
    return false;
  });
  Run(asking);
  ASSERT_NE(funds, nullptr) << Boxes();
  const std::string caption = funds->GetCaption().Str();
  EXPECT_NE(caption.find("01.11.2026"), std::string::npos) << caption;
  EXPECT_NE(caption.find("30.11.2026"), std::string::npos) << caption;
  EXPECT_EQ(funds->RowCount(), 4);  // the opening row, two postings, the total
}

namespace {

// Pixels of a table view's cell, as painted now, that differ from the cell's
// background (its text); -1 when the cell is not shown.
int InkInCell(TTableView* view, int column, int row) {
  int shownColumn = 0, shownRow = 0;
  RECT cell{};
  if (!TableViewCellToDisplay(view, column, row, shownColumn, shownRow) ||
      !TableViewCellRect(view, shownColumn, shownRow, cell))
    return -1;
  UpdateWindow(view->HWnd);
  HDC dc = GetDC(view->HWnd);
  const COLORREF back = GetPixel(dc, cell.left + 1, cell.top + 1);
  int ink = 0;
  for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
    for (int x = cell.left + 1; x < cell.right - 1; ++x)
      if (GetPixel(dc, x, y) != back) ++ink;
  ReleaseDC(view->HWnd, dc);
  return ink;
}

}  // namespace

// A new transaction as a person enters it: the working date set to a
// November day under "Рабочий период", the date left as the dialog offers
// it, the posting's cells walked with Tab and ended with Enter, which opens
// an empty row, and OK clicked with that row open. The typed debit stays
// painted while the credit is typed; OK saves without a word about the
// empty row and closes the dialog.
TEST_F(AccountantsDay, ANewTransactionTakesTheWorkingDateAndOkSavesItWithTheEmptyRowOpen) {
  const DayNumber workingDate = EncodeDayNumber(16, 11, 2026);
  auto activeTitle = [] {
    char title[128] = {};
    GetWindowTextA(GetActiveWindow(), title, sizeof title);
    return std::string(title);
  };
  Typist typist;
  auto tabTo = [&](const char* what, std::function<HWND()> target) {
    typist.Then(what, [=] {
      if (FocusIn(target())) return true;
      if (!InputWaiting()) Press(VK_TAB);
      return false;
    });
  };
  typist.Do("Ctrl+L", [] { Press('L', true); });
  TWorkingPeriodDialog* period = nullptr;
  typist.Then("the working period", [&] {
    period = dynamic_cast<TWorkingPeriodDialog*>(WindowObjectFromHandle(GetActiveWindow()));
    return period && FocusIn(period->Dates[0]->HWnd);
  });
  const std::pair<int, const char*> dates[] = {{0, "01.11.2026"}, {1, "01.12.2026"}, {2, "16.11.2026"}};
  for (const auto& [index, text] : dates) {
    tabTo(text, [&period, index = index] { return period->Dates[index]->HWnd; });
    typist.Do(text, [text = text] {
      Press(VK_HOME);
      Type(text);
    });
  }
  tabTo("the working period's OK", [&] { return period->BarButtonWithCommand(IDOK)->HWnd; });
  typist.Do("OK", [] { Press(VK_RETURN); });
  typist.Then("the working period closed", [&] { return activeTitle() != A("Рабочий период"); },
              [] { PostMessageA(MainWindowHandle(), WM_COMMAND, 12101, 0); });

  TTransactionDialogLink* dialog = nullptr;
  TransactionDialogShownHook = [&](TDialog& d) { dialog = static_cast<TTransactionDialogLink*>(&d); };
  auto journal = [] { return static_cast<TJournalWindow*>(Window(kJournalWindowKind)); };
  DayNumber offered = 0;
  typist.Then("the journal", [&] { return journal() && FocusIn(journal()->HWnd); });
  typist.Do("F7", [] { Press(VK_F7); });
  typist.Then("the new transaction's dialog", [&] { return dialog && dialog->Date && FocusIn(dialog->Date->HWnd); },
              [&] { offered = dialog->Date->GetDate(); });
  tabTo("the document", [&] { return dialog->Document->HWnd; });
  typist.Do("the document", [] { Type("ПКО-8"); });
  tabTo("the content", [&] { return dialog->Content->HWnd; });
  typist.Do("the content", [] { Type("Выручка за ноябрь"); });
  tabTo("the postings", [&] { return dialog->Postings->HWnd; });
  typist.Do("F7 in the postings", [] { Press(VK_F7); });
  auto editorIn = [&](int column, int row) {
    return [&typist, &dialog, column, row] {
      TViewCellEditor* editor = dialog->Postings->CellEditor;
      typist.Seen = editor ? "row " + std::to_string(editor->Row) + " column " + std::to_string(editor->Column) +
                                 (editor->Editor ? " open" : " closed")
                           : "no editor";
      return editor && editor->Editor && editor->Row == row && editor->Column == column &&
             FocusIn(editor->Editor->HWnd);
    };
  };
  int debitInkWhileCredit = -1;
  typist.Then("the debit", editorIn(0, 0), [] {
    Type("50");
    Press(VK_TAB);
  });
  typist.Then("the credit", editorIn(1, 0), [] { Type("60"); });
  typist.Then("the credit typed", [] { return true; }, [&] {
    debitInkWhileCredit = InkInCell(dialog->Postings, 0, 0);
    SavePictureIfAsked(dialog->HWnd, "posting_row_edited.bmp");
    Press(VK_TAB);
  });
  typist.Then("the sum", editorIn(3, 0), [] {
    Type("150.00");
    Press(VK_RETURN);
  });
  // Postings edited in place show their frozen mark, the row's last field.
  typist.Then("the frozen mark", editorIn(4, 0), [] { Press(VK_RETURN); });
  typist.Then("the empty row after it", editorIn(0, 1), [&] {
    HWND ok = dialog->BarButtonWithCommand(IDOK)->HWnd;
    RECT button{};
    GetClientRect(ok, &button);
    ClickAt(ok, POINT{button.right / 2, button.bottom / 2});
  });
  typist.Then("back in the journal", [&] { return journal() && FocusIn(journal()->HWnd); });
  Run(typist);
  TransactionDialogShownHook = nullptr;

  EXPECT_EQ(ShellSettings.WorkingDate, workingDate);
  EXPECT_EQ(offered, workingDate);
  EXPECT_GT(debitInkWhileCredit, 0);
  EXPECT_TRUE(menu_test::Boxes.empty()) << Boxes().substr(0, 200);
  EXPECT_EQ(FindWindowA(nullptr, A("Новая операция").c_str()), nullptr);
  // HOZOP holds it on the working date, PROVOD its one posting.
  std::unique_ptr<TTransactionRecord> stored;
  for (std::int32_t number = 0; number < 10 && !stored; ++number) {
    auto t = HozOpTable->FindTransaction(number);
    if (t && t->Comment == A("Выручка за ноябрь")) stored = std::move(t);
  }
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Date, workingDate);
  EXPECT_EQ(TransactionGetDocument(*stored), A("ПКО-8"));
  ASSERT_EQ(stored->Postings.size(), 1u);
  EXPECT_EQ(stored->Postings[0]->Debit.Str() + "/" + stored->Postings[0]->Credit.Str(), "50/60");
  EXPECT_EQ(stored->Postings[0]->Sum, 15000);
  EXPECT_EQ(stored->Postings[0]->Flags, 0) << "not frozen";
}
