// The journal view's further commands in a real window: extension actions
// (the row number, the accelerator first), replacing in the document and
// content cells, the frozen column's modes, the enabling of the take-over
// and data-file commands, the hints of find and replace and the legal
// reference look-up of the journal and its postings pane.
#include <gtest/gtest.h>

#include <windows.h>

#include "accounting/chart_of_accounts.h"
#include "accounting/journal_cells.h"
#include "accounting/money.h"
#include "accounting/record_clipboard.h"
#include "accounting/user_table.h"
#include "accounting/transaction_exchange.h"
#include "accounting/transaction_records.h"
#include "accounting/program_tables.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/account_window_shell.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/ext_action_hooks.h"
#include "reports/table_view.h"
#include "reports/journal_view.h"
#include "reports/journal_window.h"
#include "reports/postings_view.h"
#include "reports/table_editing_options.h"
#include "ui/doc_window.h"
#include "ui/message.h"
#include "ui/view_commands.h"
#include "tests/accounting/journal_fixture.h"

namespace {

struct TRanAction {
  int Kind;
  std::uint16_t Command;
  std::string Arguments;
};
std::vector<TRanAction> g_ran;
std::vector<std::uint16_t> g_keys;

class JournalCommands : public journal_test::JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    HozOpTable = journal.get();
    g_ran.clear();
    g_keys.clear();
    ReportExtActions.Run = [](int kind, std::uint16_t command, const std::string& arguments) {
      g_ran.push_back({kind, command, arguments});
      return true;
    };
    ReportExtActions.Shortcut = [](HWND, int, std::uint16_t key) {
      g_keys.push_back(key);
      return key == VK_F11;
    };
    host = new TWindow(nullptr, "host");
    host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    host->W = 700;
    host->H = 360;
    ASSERT_TRUE(host->CreateHandle());
  }
  void TearDown() override {
    DisposeObject(host);
    ReportExtActions = TReportExtActions{};
    JournalFrozenColumnMode() = kFrozenColumnAuto;
    HozOpTable = nullptr;
    PlScetTable = nullptr;
    JournalTest::TearDown();
  }
  // paneRows: the postings pane's rows, none with -1.
  TJournalView* Open(int paneRows = -1) {
    window = TTableWindow::Create<TJournalWindow>(host, twSplit, nullptr, "journal", paneRows);
    EXPECT_TRUE(window && window->CreateHandle());
    MoveWindow(window->HWnd, 0, 0, 680, 320, TRUE);
    ShowWindow(window->HWnd, SW_SHOW);
    TJournalView* view = window->JournalView();
    TableViewReload(view);
    return view;
  }
  void Add(const char* comment, const char* document) {
    auto transaction = Make(day, {{"50", "51", 100}}, comment);
    TransactionSetDocument(*transaction, document);
    ASSERT_EQ(journal->AppendRecord(transaction.get()), kInsertOk);
  }
  TWindow* host = nullptr;
  TJournalWindow* window = nullptr;
};

}  // namespace

// An action runs with the current row's number, never without a row; an
// accelerator the actions know takes the key before the view.
TEST_F(JournalCommands, ExtensionActionsGetTheRowNumberAndTheirKeysFirst) {
  Add("a", "");
  Add("b", "");
  TJournalView* view = Open();
  TableViewGoTo(view, 0, 1);
  EXPECT_TRUE(view->CommandEnabled(47450));
  EXPECT_TRUE(view->CommandEnabled(47500));
  ExecuteCommand(view, 47451, true);
  ASSERT_EQ(g_ran.size(), 1u);
  EXPECT_EQ(g_ran[0].Kind, 0);
  EXPECT_EQ(g_ran[0].Command, 47451);
  EXPECT_EQ(g_ran[0].Arguments, "2");

  SendMessageA(view->HWnd, WM_KEYDOWN, VK_F11, 0);
  SendMessageA(view->HWnd, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(g_keys, (std::vector<std::uint16_t>{VK_F11, VK_UP}));
  EXPECT_EQ(view->CurRow, 0);  // Up reached the view; F11 went to the action

  // The append row holds no transaction: nothing runs.
  TableViewGoTo(view, 0, view->RowCount());
  if (view->CurRow >= 2) {
    ExecuteCommand(view, 47450, true);
    EXPECT_EQ(g_ran.size(), 1u);
  }
}

// Replace works on the whole document number (column 1) and the content
// (column 2) of the current transaction and stores them; other columns and
// texts that do not occur change nothing.
TEST_F(JournalCommands, ReplaceStoresTheDocumentAndTheContent) {
  Add("оплата счёта 5", "A-17");
  TJournalView* view = Open();
  TableViewGoTo(view, 0, 0);
  struct Case {
    int column;
    const char* find;
    const char* replace;
    bool done;
    const char* stored;
  } cases[] = {
      {2, "счёта", "накладной", true, "A-17|оплата накладной 5"},
      {1, "A-", "Б/", true, "Б/17|оплата накладной 5"},
      {1, "нет", "да", false, "Б/17|оплата накладной 5"},
      {0, "1", "2", false, "Б/17|оплата накладной 5"},
  };
  for (const Case& c : cases) {
    view->FindColumn = c.column;
    view->BeginReplace();
    const bool done = view->ReplaceInCurrent(ShortStr(c.find), ShortStr(c.replace), false);
    view->EndReplace(done);
    EXPECT_EQ(done, c.done) << c.find;
    auto stored = journal->FindTransaction(view->TransactionAt(0)->Id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(TransactionGetDocument(*stored) + "|" + stored->Comment, c.stored) << c.find;
  }
  // Enabled, and hinted, on those two find columns only.
  char hint[kHintBufferSize] = {};
  for (int column : {0, 1, 2}) {
    view->FindColumn = column;
    EXPECT_EQ(view->CommandEnabled(cmReplace), column != 0) << column;
    if (column == 0) continue;
    SendMessageA(view->HWnd, kMsgHintText, cmReplace, LPARAM(hint));
    EXPECT_EQ(std::string(hint), LoadResString(std::uint16_t(14800 + column)).Str());
  }
  SendMessageA(view->HWnd, kMsgHintText, cmFind, LPARAM(hint));
  EXPECT_EQ(std::string(hint), LoadResString(14800).Str());
}

// In postings mode the debit and credit codes of the row's posting are
// replaced too: the new code must name an ordinary account, and a code the
// chart does not know is left as it is.
TEST_F(JournalCommands, ReplaceInPostingsModeMovesTheRowsPostingToAnotherAccount) {
  TPlScetTable chart(db, kTableCreateIfMissing);
  ASSERT_TRUE(chart.Construct());
  for (const char* code : {"50/1", "50/2", "51", "60/1"}) {
    TAccountRecord account(code, 1, code);
    ASSERT_TRUE(AddAccountWithParents(chart, account)) << code;
  }
  PlScetTable = &chart;
  ASSERT_EQ(journal->AppendRecord(Make(day, {{"50/1", "51", 100}, {"51", "50/1", 7}, {"77", "51", 1}}, "t").get()),
            kInsertOk);
  const std::uint16_t saved = JournalDisplayOptions();
  JournalDisplayOptions() = std::uint16_t(JournalDisplayOptions() | kJournalPostingsMode);
  TJournalView* view = Open();
  JournalDisplayOptions() = saved;
  ASSERT_TRUE(view->PostingsMode);
  ASSERT_EQ(view->RowCount(), 3);
  auto stored = [&] {
    std::string sides;
    if (auto transaction = journal->FindTransaction(view->PostingRowTransaction(0)))
      for (const auto& posting : transaction->Postings) sides += posting->Debit.Str() + ">" + posting->Credit.Str() + ";";
    return sides;
  };
  const std::string unknown = FormatAccountCaption("99").Str();
  const std::string group = FormatShort1(LoadResString(14254), ShortStr("60")).Str();
  struct Case {
    int row, column;
    const char* find;
    const char* replace;
    bool done;
    std::string box;
    const char* stored;
  } cases[] = {
      {0, 3, "/1", "/2", true, "", "50/2>51;51>50/1;77>51;"},
      {1, 4, "50/1", "99", false, unknown, "50/2>51;51>50/1;77>51;"},
      {1, 4, "50/1", "60", false, group, "50/2>51;51>50/1;77>51;"},
      {1, 3, "51", "60/1", true, "", "50/2>51;60/1>50/1;77>51;"},
      {2, 3, "77", "51", false, "", "50/2>51;60/1>50/1;77>51;"},
  };
  for (const Case& c : cases) {
    TableViewGoTo(view, c.column, c.row);
    view->FindColumn = c.column;
    EXPECT_TRUE(view->CommandEnabled(cmReplace)) << c.column;
    view->BeginReplace();
    const bool done = view->ReplaceInCurrent(ShortStr(c.find), ShortStr(c.replace), false);
    view->EndReplace(done);
    EXPECT_EQ(done, c.done) << c.row << " " << c.find;
    EXPECT_EQ(stored(), c.stored) << c.row << " " << c.find;
    if (c.box.empty()) {
      EXPECT_TRUE(db_test::Boxes.Untaken().empty()) << c.find;
    } else {
      ASSERT_EQ(db_test::Boxes.Untaken().size(), 1u) << c.find;
      EXPECT_EQ(db_test::Boxes.back().Text, c.box);
    }
  }
}

// Mode 0 shows the frozen column only while the journal holds a frozen
// posting, 1 never, 2 always.
TEST_F(JournalCommands, TheFrozenColumnFollowsItsMode) {
  Add("a", "");
  TJournalView* view = Open();
  auto columns = [&] {
    TableViewReload(view);
    int count = 0;
    for (int column = 0; column < 8; ++column)
      if (!TableViewShownCellText(view, column, kHeaderRow).Empty()) count = column + 1;
    return count;
  };
  const int plain = columns();
  const struct {
    std::uint8_t mode;
    bool frozenInJournal;
    bool shown;
  } cases[] = {{kFrozenColumnAuto, false, false}, {kFrozenColumnAuto, true, true},
               {kFrozenColumnNever, true, false}, {kFrozenColumnAlways, false, true}};
  for (const auto& c : cases) {
    JournalFrozenColumnMode() = c.mode;
    journal->SetHasFrozen(c.frozenInJournal);
    EXPECT_EQ(columns(), plain + (c.shown ? 1 : 0)) << int(c.mode) << c.frozenInJournal;
  }
}

// The postings pane: its frozen column shows by the journal's mode, while
// postings are edited in place, or for a frozen posting, but never with the
// mode "never"; the code and sum columns widen to what they show.
TEST_F(JournalCommands, ThePanesColumnsFollowTheModeTheEditingAndTheirTexts) {
  const std::string longCode = "60/1234567/89012/345";
  auto wide = Make(day, {{"50", longCode.c_str(), 123456789012}, {"51", "50", -5}}, "wide");
  ASSERT_EQ(journal->AppendRecord(wide.get()), kInsertOk);
  auto frozen = Make(day, {{"50", "51", 100}}, "frozen");
  frozen->Postings[0]->Flags |= kPostingFrozen;
  ASSERT_EQ(journal->AppendRecord(frozen.get()), kInsertOk);
  TJournalView* view = Open(3);
  auto* pane = static_cast<TPostingsView*>(window->LowerView);
  ASSERT_NE(pane, nullptr);
  const std::uint16_t savedEditing = TableEditingOptions();
  auto columnsAt = [&](int row) {
    TableViewGoTo(view, 0, row);
    TableViewReload(pane);
    return pane->ColumnCount();
  };
  const struct {
    std::uint8_t Mode;
    bool InPlace, HasFrozen;
    int Row;  // 0 the plain transaction, 1 the one with a frozen posting
    bool Shown;
  } cases[] = {{kFrozenColumnAuto, false, false, 0, false}, {kFrozenColumnAuto, true, false, 0, true},
               {kFrozenColumnAuto, false, false, 1, true},  {kFrozenColumnAuto, false, true, 0, true},
               {kFrozenColumnAlways, false, false, 0, true}, {kFrozenColumnNever, true, false, 1, false}};
  for (const auto& c : cases) {
    JournalFrozenColumnMode() = c.Mode;
    journal->SetHasFrozen(c.HasFrozen);
    TableEditingOptions() = std::uint16_t(c.InPlace ? 0 : kNoInPlacePostings);
    EXPECT_EQ(columnsAt(c.Row), c.Shown ? 5 : 4) << int(c.Mode) << c.InPlace << c.HasFrozen << c.Row;
  }
  TableEditingOptions() = savedEditing;
  JournalFrozenColumnMode() = kFrozenColumnAlways;
  columnsAt(0);
  TStringValueNode* header = pane->RowItems(kHeaderRow);
  ASSERT_NE(header, nullptr);
  std::vector<std::uint32_t> widths;
  for (TListNode* node = header; node; node = node->Next) widths.push_back(static_cast<TStringValueNode*>(node)->Value & 0xFFFF);
  TListNode* all = header;
  ListFreeAll(all);
  ASSERT_EQ(widths.size(), 5u);
  EXPECT_EQ(widths[0], longCode.size());
  EXPECT_EQ(widths[1], longCode.size());
  EXPECT_EQ(int(widths[3]), std::max(15, FormatMoney(123456789012).Length()));
  EXPECT_EQ(int(widths[4]), std::max(LoadResString(14924).Length(), LoadResString(14926).Length()));
}

// Copying postings needs the right to change both accounts of each (15078
// otherwise, and nothing reaches the clipboard).
TEST_F(JournalCommands, PostingsOfAccountsTheUserMayNotChangeAreNotCopied) {
  RegisterRecordClipboardFormats();
  auto t = Make(day, {{"60", "51", 100}, {"50", "50/1", 200}}, "two");
  ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
  TJournalView* view = Open(3);
  (void)view;
  auto* pane = static_cast<TPostingsView*>(window->LowerView);
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->RowCount(), 2);
  TUserTable users(db, kTableCreateIfMissing);
  ASSERT_TRUE(users.Construct());
  UsersTable = &users;
  users.CurrentUser = std::make_unique<TUserRecord>("Petrov");
  users.CurrentUser->WriteMask = ShortStr("50");
  for (const int row : {0, 1}) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    db_test::Boxes.clear();
    TableViewGoTo(pane, 0, row);
    ExecuteCommand(pane, cmCopy, true);
    EXPECT_EQ(ClipboardHasPostings(), row == 1) << row;
    ASSERT_EQ(db_test::Boxes.size(), row == 0 ? 1u : 0u) << row;
    if (row == 0 && !db_test::Boxes.empty()) EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(15078).Str());
  }
  UsersTable = nullptr;
}

// The take-over needs user right bit 2 (no user here); the filtered export
// needs a filtered journal; replacing the journal from a data file and the
// whole export are always offered.
TEST_F(JournalCommands, TakeOverAndDataFileCommandsAreEnabledByTheirRules) {
  TJournalView* view = Open();
  EXPECT_FALSE(view->CommandEnabled(cmJournalTakeOver));
  EXPECT_FALSE(view->CommandEnabled(cmJournalExportFiltered));
  EXPECT_TRUE(view->CommandEnabled(cmJournalLoadDataFile));
  EXPECT_TRUE(view->CommandEnabled(cmJournalExportAll));
}

namespace {
bool g_changesPending = false;
}  // namespace

// A row number typed in the number column jumps to that transaction; other
// texts are the cells' own search. The shared-data refresh is offered, with
// its hint, only while other work places' changes wait.
TEST_F(JournalCommands, ARowNumberJumpsToItsTransactionAndTheRefreshWaitsForChanges) {
  for (const char* text : {"a", "b", "c", "d"})
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, text).get()), kInsertOk);
  TJournalView* view = Open();
  const TSearchPosition numbers{};
  EXPECT_EQ(view->SearchRows(ShortStr("3"), numbers), 2);
  EXPECT_EQ(view->SearchRows(ShortStr(" 1 "), numbers), 0);
  TableViewGoTo(view, 0, 0);
  TSearchPosition typed{};
  ASSERT_TRUE(TableViewSearchPrefix(view, ShortStr("4"), typed, true));
  EXPECT_EQ(view->CurRow, 3);
  TSearchPosition content{};
  content.Column = 2;
  EXPECT_EQ(view->SearchRows(ShortStr("3"), content), -1) << "no content holds it";

  const auto saved = ChartSharedChangesPending;
  ChartSharedChangesPending = [] { return g_changesPending; };
  g_changesPending = false;
  EXPECT_FALSE(view->CommandEnabled(50011));
  g_changesPending = true;
  EXPECT_TRUE(view->CommandEnabled(50011));
  char hint[256] = {};
  ASSERT_GT(view->HintText(50011, hint), 0);
  EXPECT_EQ(std::string(hint), LoadResString(14895).Str());
  ChartSharedChangesPending = saved;
}

// In postings mode the sum column and the frozen column after it are
// numbers and a debit or credit cell's hint is its account's name; hints
// are on for the journal.
TEST_F(JournalCommands, PostingsModeSumsAndNamesItsAccounts) {
  TPlScetTable chart(db, kTableCreateIfMissing);
  ASSERT_TRUE(chart.Construct());
  for (auto [code, name] : {std::pair{"50", "Cash"}, std::pair{"51", "Bank"}}) {
    TAccountRecord account(code, 1, name);
    ASSERT_TRUE(AddAccountWithParents(chart, account)) << code;
  }
  PlScetTable = &chart;
  ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}, {"51", "50", 7}}, "t").get()), kInsertOk);
  const std::uint16_t saved = JournalDisplayOptions();
  JournalDisplayOptions() = std::uint16_t(JournalDisplayOptions() | kJournalPostingsMode);
  TJournalView* view = Open();
  JournalDisplayOptions() = saved;
  ASSERT_TRUE(view->PostingsMode);
  EXPECT_TRUE(view->HintsEnabled());
  EXPECT_EQ(view->ColumnKind(5), 1);
  EXPECT_EQ(view->ColumnKind(3), 0);
  EXPECT_EQ(view->ColumnKind(6), 1) << "the frozen column after the sum";
  int line = 0;
  EXPECT_EQ(view->CellHint(0, 3, line).Str(), "Cash");
  EXPECT_EQ(view->CellHint(1, 3, line).Str(), "Bank");
  EXPECT_EQ(view->CellHint(0, 4, line).Str(), "Bank");
  EXPECT_EQ(view->CellHint(0, 2, line).Str(), "");
  // A posting row's object is its transaction.
  TableViewGoTo(view, 0, 1);
  TRootObject* object = TableViewCurrentRow(view);
  auto* transaction = dynamic_cast<TTransactionRecord*>(object);
  ASSERT_NE(transaction, nullptr);
  EXPECT_EQ(transaction->Comment, "t");
  DisposeObject(object);
  PlScetTable = nullptr;
}

namespace {

std::string JournalHint(TTableView* view, std::uint16_t command) {
  char hint[kHintBufferSize] = {};
  SendMessageA(view->HWnd, kMsgHintText, command, LPARAM(hint));
  return hint;
}

std::vector<HWND> g_lookedUp;

}  // namespace

// Find and replace name what they act on by the find column: in postings
// mode the account columns find a posting's account and replace the debit
// or credit account. The postings pane names its own commands.
TEST_F(JournalCommands, FindAndReplaceHintsFollowTheFindColumn) {
  ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "t").get()), kInsertOk);
  const struct {
    bool postings;
    int column;
    std::uint16_t command, text;
  } cases[] = {{false, 0, cmFind, 14800},    {false, 2, cmFind, 14800},   {false, 1, cmReplace, 14801},
               {false, 2, cmReplace, 14802}, {false, 3, cmReplace, 0},     {true, 2, cmFind, 14800},
               {true, 3, cmFind, 14799},     {true, 5, cmFind, 14799},    {true, 1, cmReplace, 14801},
               {true, 3, cmReplace, 14803},  {true, 4, cmReplace, 14804}, {true, 5, cmReplace, 0}};
  const std::uint16_t saved = JournalDisplayOptions();
  for (const auto& c : cases) {
    JournalDisplayOptions() = std::uint16_t(c.postings ? saved | kJournalPostingsMode : saved & ~kJournalPostingsMode);
    TJournalView* view = Open();
    ASSERT_EQ(view->PostingsMode, c.postings);
    view->FindColumn = c.column;
    EXPECT_EQ(JournalHint(view, c.command), c.text ? LoadResString(c.text).Str() : "")
        << c.postings << " " << c.column << " " << c.command;
    DestroyWindow(window->HWnd);
  }
  JournalDisplayOptions() = saved;

  TJournalView* view = Open(3);
  ASSERT_NE(view->Postings, nullptr);
  const std::pair<std::uint16_t, std::uint16_t> pane[] = {
      {cmJournalEditDialog, 14805}, {cmJournalNew, 14807}, {cmDeleteSelection, 14806}, {cmFind, 14799}};
  for (auto [command, text] : pane) EXPECT_EQ(JournalHint(view->Postings, command), LoadResString(text).Str()) << command;
}

// 50016 is always offered by the journal and its postings pane, in both
// modes, and looks up the text the view offers.
TEST_F(JournalCommands, TheLegalReferenceLooksUpTheViewsText) {
  ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "t").get()), kInsertOk);
  AccountWindowShell.LegalRefOpenWindowText = [](HWND window) {
    g_lookedUp.push_back(window);
    return false;
  };
  const std::uint16_t saved = JournalDisplayOptions();
  for (bool postings : {false, true}) {
    g_lookedUp.clear();
    JournalDisplayOptions() = std::uint16_t(postings ? saved | kJournalPostingsMode : saved);
    TJournalView* view = Open(3);
    ASSERT_NE(view->Postings, nullptr) << postings;
    std::vector<HWND> asked;
    for (TTableView* target : {static_cast<TTableView*>(view), static_cast<TTableView*>(view->Postings)}) {
      EXPECT_EQ(SendMessageA(target->HWnd, kMsgCommandEnabled, cmLegalRefSelectedText, 0), 1) << postings;
      EXPECT_TRUE(ExecuteCommand(target, cmLegalRefSelectedText, false)) << postings;
      asked.push_back(target->HWnd);
    }
    EXPECT_EQ(g_lookedUp, asked) << postings;
    DestroyWindow(window->HWnd);
  }
  JournalDisplayOptions() = saved;
  AccountWindowShell = TAccountWindowShell{};
}
