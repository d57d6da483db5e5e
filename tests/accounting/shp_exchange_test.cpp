// Older exchange files between the file and the program's tables: loaded
// whole or not at all, written through ".NXT" and ".BAK", the length
// checks of the older versions, the password of a protected file.
#include <windows.h>

#include <fstream>
#include <map>
#include <set>
#include <utility>
#include <random>

#include "accounting/account_dialogs.h"
#include "accounting/account_replacement_dialog.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/data_files.h"
#include "accounting/export_options_dialog.h"
#include "accounting/journal_batch.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/password_dialogs.h"
#include "accounting/program_tables.h"
#include "accounting/shp_exchange.h"
#include "accounting/user_password.h"
#include "core/password_transform.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_session.h"
#include "db/events/server_event_table.h"
#include "tests/failing_statements.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/accounting/server_books.h"
#include "tests/accounting/shp_files.h"
#include "tests/accounting/waiter_totals.h"
#include "tests/db/test_processes.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/window_picture.h"
#include "ui/dialog.h"
#include "ui/input_fields.h"

using namespace journal_test;
using namespace shp_test;

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
std::string Text(std::uint16_t id, std::string_view a, std::string_view b = {}) {
  return FormatShort2(LoadResString(id), ShortStr(a), ShortStr(b)).Str();
}

const char* g_typedPassword = nullptr;
TDialog* g_passwordDialog = nullptr;
int g_passwordDialogs = 0;
void CALLBACK TypePassword(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (!g_typedPassword) {
    PostMessageA(g_passwordDialog->HWnd, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  for (HWND child = GetWindow(g_passwordDialog->HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (auto* field = dynamic_cast<TInputField*>(WindowObjectFromHandle(child))) field->SetText(ShortStr(g_typedPassword));
  SendMessageA(g_passwordDialog->HWnd, WM_COMMAND, IDOK, 0);
}

class ShpExchange : public ChartJournalTest {
 protected:
  void SetUp() override {
    ChartJournalTest::SetUp();
    PlScetTable = chart.get();
    HozOpTable = journal.get();
    PlOstTable = balances.get();
    ShpHost.WorkingDate = [this] { return DayNumber(day + 5); };
    ShpHost.ExchangePassword = [] { return ShortStr("abc"); };
    g_typedPassword = nullptr;
    g_passwordDialogs = 0;
    PasswordDialogShownHook = [](TDialog& dialog) {
      g_passwordDialog = &dialog;
      ++g_passwordDialogs;
      SetTimer(nullptr, 0, 20, &TypePassword);
    };
  }
  void TearDown() override {
    PasswordDialogShownHook = nullptr;
    AccountDialogShownHook = nullptr;
    ShpHost = TShpHost();
    PlScetTable = nullptr;
    HozOpTable = nullptr;
    PlOstTable = nullptr;
    ChartJournalTest::TearDown();
  }
  std::string Path(const char* name) { return folder + "\\" + name; }
  void Fill() {
    for (const char* code : {"50", "60/1"}) {
      TAccountRecord account(code, 3, code);
      ASSERT_TRUE(AddAccountWithParents(*chart, account));
    }
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("50"), 1234, 0, false));
    auto t = Make(day, {{"50", "60/1", 700}}, "kept");
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
  }
  // Accounts with balances, then each transaction with its postings.
  std::string State() {
    std::string text;
    chart->ScanRecords([&](TDbRecord& record) {
      auto& account = static_cast<TAccountRecord&>(record);
      auto balance = FindBalanceRecord(*balances, account.Code.View());
      text += account.Code.Str() + ":" + account.Name.Str() + ":" + std::to_string(account.Flags & 0x57) + ":" +
              std::to_string(balance ? balance->Sum : 0) + ";";
      return false;
    });
    journal->ScanRecords([&](TDbRecord& record) {
      auto& transaction = static_cast<TTransactionRecord&>(record);
      journal->LoadTransactionPostings(transaction);
      text += "|" + transaction.Comment + "@" + std::to_string(transaction.Date - day) + "#" +
              TransactionGetDocument(transaction);
      for (const auto& posting : transaction.Postings)
        text += " " + posting->Debit.Str() + ">" + posting->Credit.Str() + "=" + std::to_string(posting->Sum) + "/" +
                std::to_string(posting->Quantity);
      return false;
    });
    return text;
  }
  // The chart's codes by ID; an ID given twice fails the test.
  std::map<std::int32_t, std::string> AccountsById() {
    std::map<std::int32_t, std::string> ids;
    chart->ScanRecords([&](TDbRecord& record) {
      auto& account = static_cast<TAccountRecord&>(record);
      EXPECT_TRUE(ids.emplace(account.Id, account.Code.Str()).second) << account.Id << " given twice";
      return false;
    });
    return ids;
  }
  bool Load(const char* name, const std::string& bytes) {
    Write(Path(name), bytes);
    return LoadDataFile(ShortStr(Path(name)), kDataOlderFile, true);
  }
  bool Save(TShpVersion version, const char* name, const TExportOptions& options = {}) {
    return WriteExchangeFile(version, *chart, *balances, *journal, ShortStr(Path(name)), false, options);
  }
  // The file I.SHP of the bytes imported quietly.
  bool Import(const std::string& bytes) {
    Write(Path("I.SHP"), bytes);
    return ImportExchangeFile(*chart, *balances, journal.get(), ShortStr(Path("I.SHP")), true);
  }
};

// A 3.0 file with transactions on the fixture's days.
std::string File30On(DayNumber day, std::uint32_t announced, int held) {
  TBytes bytes;
  bytes.Short(ShpHeader(TShpVersion::V30)).Head(0).U32(2);
  bytes.Short("Cash").Short("50").U16(12).U16(1).I64(100).U16(2);
  bytes.Short("Supplier").Short("60").U16(12).U16(2).I64(0).U16(2);
  bytes.U32(announced);
  for (int i = 0; i < held; ++i)
    bytes.Short("t" + std::to_string(i)).U16(std::uint16_t(day + i)).Short("").U16(3).U8(1).U16(1).I32(1).I32(2).I64(
        100 * (i + 1)).U16(2);
  return bytes.Bytes;
}

}  // namespace

TEST_F(ShpExchange, AnImportedFileFillsTheChartAndTheJournal) {
  Fill();
  ASSERT_TRUE(Load("A.SHP", File30On(day, 3, 3)));
  EXPECT_EQ(State(), "50:Cash:1:100;60:Supplier:2:0;|t0@0# 50>60=100/0.000000|t1@1# 50>60=200/0.000000"
                     "|t2@2# 50>60=300/0.000000");
}

// Under a main window each pass over the accounts and the transactions
// counts its items in a waiter: reading a file, then writing it as 2.0
// (with its check of the chart first) and as 3.0.
TEST_F(ShpExchange, EachPassCountsItsItemsInAWaiter) {
  TWaiterTotals waiters;
  ASSERT_TRUE(waiters.Ready);
  EXPECT_TRUE(Import(File30On(day, 3, 3)));
  EXPECT_TRUE(Save(TShpVersion::V20, "OUT20.SHP"));
  EXPECT_TRUE(Save(TShpVersion::V30, "OUT30.SHP"));
  // transactions 3, accounts 2 | checked 2, accounts 2, transactions 3 |
  // accounts 2, transactions 3
  EXPECT_EQ(waiters.Totals(), (std::vector<int32_t>{3, 2, 2, 2, 3, 2, 3}));
  EXPECT_TRUE(waiters.NoneLeft());
}

TEST_F(ShpExchange, AFileNotReadToItsEndLeavesTheTablesAsTheyWere) {
  Fill();
  const std::string before = State();
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> boxes;
  };
  std::string badNumber = File30On(day, 1, 1);
  badNumber[badNumber.size() - 18] = 9;  // the debit account number
  const std::string path = Path("B.SHP");
  const Case cases[] = {
      {"7 of 10", File30On(day, 10, 7), {Text(14369, "7", "10"), Text(14356, path)}},
      {"no exchange file", "Ledvik", {Text(14351, path), Text(14726, path) + " ?"}},
      {"bad account number, not replaced", badNumber, {Text(14350, path) + " ?", Text(14356, path)}},
      {"accounts cut", File30().substr(0, 120), {Text(14356, path)}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Load("B.SHP", c.bytes)) << c.name;
    EXPECT_EQ(State(), before) << c.name;
    std::vector<std::string> shown;
    for (const auto& box : db_test::Boxes) shown.push_back(box.Text);
    EXPECT_EQ(shown, c.boxes) << c.name;
    db_test::Boxes.clear();
  }
}

// A bad account number: the user names an existing account for the bad
// side (the dialog stays until it does), the good side stays as it was.
TEST_F(ShpExchange, ABadAccountNumberIsReplacedByTheUsersAccount) {
  std::string bytes = File30On(day, 2, 2);
  bytes[bytes.size() - 14] = 9;  // the second transaction's credit
  std::vector<std::string> seen;
  ReplacementDialogShownHook = [&](TDialog& dialog) {
    SaveDialogPictureIfAsked(dialog.HWnd, "account-replacement.bmp");
    std::vector<TInputField*> fields;
    for (HWND child = GetWindow(dialog.HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (auto* field = dynamic_cast<TInputField*>(WindowObjectFromHandle(child))) fields.push_back(field);
    ASSERT_EQ(fields.size(), 2u);
    seen.push_back(fields[0]->GetText().Str() + (IsWindowEnabled(fields[0]->HWnd) ? "+" : "-") + " " +
                   fields[1]->GetText().Str() + (IsWindowEnabled(fields[1]->HWnd) ? "+" : "-"));
    fields[1]->SetText(ShortStr("99"));  // no such account: the dialog stays
    SendMessageA(dialog.HWnd, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(dialog.HWnd));
    fields[1]->SetText(ShortStr("50"));
    SendMessageA(dialog.HWnd, WM_COMMAND, IDOK, 0);
  };
  db_test::BoxAnswers.push_back(IDYES);
  const bool loaded = Load("R.SHP", bytes);
  ReplacementDialogShownHook = nullptr;
  ASSERT_TRUE(loaded);
  EXPECT_EQ(seen, std::vector<std::string>{"50- ???+"});
  ASSERT_EQ(db_test::Boxes.size(), 1u);
  EXPECT_EQ(db_test::Boxes[0].Text, Text(14350, Path("R.SHP")) + " ?");
  EXPECT_NE(State().find("|t1@1# 50>50=200/"), std::string::npos) << State();
}

// A damaged 2.0 file (a quantity flag its postings do not follow): No to
// the tolerant reading keeps the tables; Yes reads the file as it was meant,
// and the posting on the group level 41 then goes to the account the user
// names.
TEST_F(ShpExchange, ADamagedOldFileIsReadTolerantlyWhenTheUserAgrees) {
  Fill();
  const std::string before = State();
  const std::string path = Path("D.SHP");
  const std::string bytes = Damaged20(0, true);
  EXPECT_FALSE(Load("D.SHP", bytes));
  EXPECT_EQ(State(), before);
  std::vector<std::string> shown;
  for (const auto& box : db_test::Boxes) shown.push_back(box.Text);
  EXPECT_EQ(shown, (std::vector<std::string>{Text(14369, "1", "3"), Text(14726, path) + " ?", Text(14356, path)}));
  db_test::Boxes.clear();

  using Steps = TDialogSteps<TDialog>;
  std::string offered;
  Steps::Start({[&](TDialog& d) {
    auto& pair = static_cast<TAccountPairDialog&>(d);
    offered = pair.Destination->GetText().Str();
    pair.Destination->SetText(ShortStr("41/1"));
    SendMessageA(GetDlgItem(d.HWnd, IDOK), BM_CLICK, 0, 0);
  }});
  AccountDialogShownHook = Steps::Shown;
  db_test::BoxAnswers = {IDOK, IDYES};  // the short count, then the question
  const bool loaded = Load("D.SHP", bytes);
  AccountDialogShownHook = nullptr;
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Steps::Next, 1u);
  EXPECT_EQ(offered, "41/");
  const std::string state = State();
  for (const char* part : {"#N1 50>41/1=700/0.000000", "# 41/1>50=500/2.500000", "# 41/1>41/1=9/0.000000"})
    EXPECT_NE(state.find(part), std::string::npos) << part << " in " << state;
  db_test::Boxes.clear();
}

// The other work place of the test below tries its changes when the export
// reads its first block of records.
namespace changes_meanwhile {
db_test::Peer* peer = nullptr;
std::vector<std::string> answers;
std::string verb = "sql";  // "serversql": through the server
decltype(bde::EngineEntries::BdeReadBlock) realRead = nullptr;
uint16_t BDEAPI Read(hBdeCur cur, uint32_t* count, void* buf) {
  if (answers.empty())
    for (const char* table : {"PLSCET", "PLOST", "HOZOP", "PROVOD"})
      answers.push_back(peer->Ask(verb + " DELETE FROM " + table));
  return realRead(cur, count, buf);
}
}  // namespace changes_meanwhile

// While the export reads, another work place can change none of the tables
// it writes from (chart, balances, journal and its postings): the file is
// of one moment and the tables stay as they were.
TEST_F(ShpExchange, TheExportKeepsOtherWorkPlacesChangesOut) {
  Fill();
  const std::string before = State();
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("shp_peer_tmp")), "0 ready");
  changes_meanwhile::peer = &peer;
  changes_meanwhile::answers.clear();
  changes_meanwhile::realRead = Bde().BdeReadBlock;
  Bde().BdeReadBlock = &changes_meanwhile::Read;
  const bool saved = Save(TShpVersion::V85, "OUT.SHP");
  Bde().BdeReadBlock = changes_meanwhile::realRead;
  ASSERT_TRUE(saved);
  const std::string refused = std::to_string(BDE_LOCKED) + " ";
  EXPECT_EQ(changes_meanwhile::answers, std::vector<std::string>(4, refused));
  EXPECT_EQ(State(), before);
  EXPECT_EQ(peer.Ask("sql DELETE FROM PROVOD"), "0 ") << "free again after the export";
}

// The other work place of the test below adds an account when the reading
// asks for its first table lock.
namespace numbering_before_locks {
db_test::Peer* peer = nullptr;
std::string answer;
decltype(bde::EngineEntries::BdeAcqTableLock) realLock = nullptr;
uint16_t BDEAPI Lock(hBdeCur cur, uint16_t kind) {
  if (answer.empty())
    answer = peer->Ask("sql INSERT INTO PLSCET (SCETID, MCOD, MNAME, MFLAGS) "
                       "SELECT COALESCE(MAX(SCETID), 0) + 1, '99', 'peer', 1 FROM PLSCET");
  return realLock(cur, kind);
}
}  // namespace numbering_before_locks

// A reading that numbers its new records itself goes on from the largest ID
// the tables hold once they are locked: an account another work place adds
// just before keeps its ID, and the file's accounts take the next ones. The
// reading is called as the load calls it on emptied tables (the load itself
// holds the tables to itself from before the emptying, so no other work
// place comes in between there).
TEST_F(ShpExchange, OwnNumberingCountsOnFromTheTablesAsLocked) {
  Write(Path("A.SHP"), File30On(day, 0, 0));
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("shp_numbering_peer")), "0 ready");
  numbering_before_locks::peer = &peer;
  numbering_before_locks::answer.clear();
  numbering_before_locks::realLock = Bde().BdeAcqTableLock;
  Bde().BdeAcqTableLock = &numbering_before_locks::Lock;
  const bool loaded = ImportExchangeFile(*chart, *balances, journal.get(), ShortStr(Path("A.SHP")), true);
  Bde().BdeAcqTableLock = numbering_before_locks::realLock;
  EXPECT_EQ(numbering_before_locks::answer, "0 ");
  EXPECT_TRUE(loaded);
  const std::map<std::int32_t, std::string> ids = AccountsById();
  std::set<std::string> codes;
  for (const auto& [id, code] : ids) codes.insert(code);
  EXPECT_EQ(codes, (std::set<std::string>{"50", "60", "99"}));
}

// The other work place of the test below saves a transaction when the
// reading counts the shared numbering past its own numbers.
namespace save_at_the_count {
db_test::Peer* peer = nullptr;
std::string command, answer;
bool (*realCount)() = nullptr;
bool Count() {
  if (answer.empty()) answer = peer->Ask(command);
  return realCount();
}
}  // namespace save_at_the_count

// A reading that numbered its records itself counts the shared numbering
// past them while its table locks still keep the other work places out: a
// transaction the peer saves meanwhile waits for the locks (here: told no),
// and the one it saves after the reading takes a number of its own.
TEST_F(ShpExchange, APeersSaveAfterAReadingTakesNoNumberTheReadingGave) {
  EventTable = TServerEventTable::Create(db, false);
  ASSERT_TRUE(EventTable);
  InstallEventTableServices();
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("shp_count_peer")), "0 ready");
  ASSERT_EQ(peer.Ask("events"), "0 ");
  ASSERT_EQ(peer.Ask("numberwait 0"), "0 ");
  namespace meanwhile = save_at_the_count;
  meanwhile::peer = &peer;
  meanwhile::command = "append " + std::to_string(day) + " between";
  meanwhile::answer.clear();
  meanwhile::realCount = TableIdServices.CountPastTableIds;
  TableIdServices.CountPastTableIds = &meanwhile::Count;
  const bool imported = Import(File30On(day, 2, 2));
  TableIdServices.CountPastTableIds = meanwhile::realCount;
  EXPECT_TRUE(imported);
  EXPECT_NE(meanwhile::answer.substr(0, 2), "0 ") << "saved while the reading held the tables";
  // refused by this work place's lock, which is named (the statement
  // shown after)
  const std::string told = peer.Ask("takeboxes");
  EXPECT_NE(told.find("MAIN"), std::string::npos) << told;
  EXPECT_EQ(peer.Ask("append " + std::to_string(day) + " after").substr(0, 2), "0 ");
  std::set<std::int32_t> ids;
  int rows = 0;
  journal->ScanRecords([&](TDbRecord& record) {
    ids.insert(record.Id);
    ++rows;
    return false;
  });
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(ids.size(), 3u) << "a number given twice";
  for (const db_test::RecordedBox& box : db_test::Boxes) ADD_FAILURE() << box.Text;
  peer.Stop();
  EventTable.reset();
  TableIdServices = TTableIdServices{};
}

// After a reading numbered the accounts itself, the shared numbering goes on
// past them, also while another work place has the event table open (it
// cannot be emptied then): an account added afterwards takes a number of
// its own.
TEST_F(ShpExchange, SharedNumberingGoesOnPastAReadingWhileOthersHoldTheEventTable) {
  EventTable = TServerEventTable::Create(db, false);
  ASSERT_TRUE(EventTable);
  InstallEventTableServices();
  hBdeSession second = 0;
  ASSERT_EQ(Bde().BdeStartSession("Other", &second, nullptr), BDE_OK);
  ASSERT_EQ(Bde().BdeSetNetUserName("OTHER"), BDE_OK);
  hBdeDb otherDb = 0;
  ASSERT_TRUE(OpenDatabaseHandle(otherDb, ShortStr(folder), false));
  std::unique_ptr<TServerEventTable> othersEvents = TServerEventTable::Create(otherDb, false);
  ASSERT_EQ(Bde().BdeSetCurrSession(BdeSessionHandle), BDE_OK);
  ASSERT_TRUE(othersEvents);

  TAccountRecord cash("50", 1, "Cash");
  ASSERT_TRUE(AddAccountWithParents(*chart, cash));  // numbered through the event table
  // more accounts than the event table handed out IDs meanwhile
  constexpr int kFileAccounts = 20;
  TBytes bytes;
  bytes.Short(ShpHeader(TShpVersion::V30)).Head(0).U32(kFileAccounts);
  for (int i = 0; i < kFileAccounts; ++i) {
    const std::string code = std::to_string(60 + i);
    bytes.Short(code).Short(code).U16(12).U16(1).I64(0).U16(2);
  }
  bytes.U32(0);
  ASSERT_TRUE(Load("MANY.SHP", bytes.Bytes));
  TAccountRecord bank("90", 1, "Bank");
  EXPECT_TRUE(AddAccountWithParents(*chart, bank));
  const std::map<std::int32_t, std::string> ids = AccountsById();
  EXPECT_EQ(ids.size(), size_t(kFileAccounts + 1));
  for (const db_test::RecordedBox& box : db_test::Boxes) ADD_FAILURE() << box.Text;

  othersEvents.reset();
  CloseDatabaseHandle(otherDb);
  ASSERT_EQ(Bde().BdeSetCurrSession(second), BDE_OK);
  Bde().BdeCloseSession(second);
  ASSERT_EQ(Bde().BdeSetCurrSession(BdeSessionHandle), BDE_OK);
  EventTable.reset();
  TableIdServices = TTableIdServices{};
}

// The same with the books on the server: the export's table locks are the
// server's, and the other work place's changes through the server are
// refused with this work place named, until the export is done.
TEST_F(ShpExchange, TheExportKeepsChangesThroughTheServerOut) {
  Fill();
  const std::string before = State();
  ServerBooks books(db, folder, {chart.get(), balances.get(), journal.get(), journal->Postings.get()});
  ASSERT_NE(books.Port, 0);
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("shp_peer_tmp")), "0 ready");
  ASSERT_EQ(peer.Ask(books.PeerCommand()), "0 ");
  changes_meanwhile::peer = &peer;
  changes_meanwhile::answers.clear();
  changes_meanwhile::verb = "serversql";
  changes_meanwhile::realRead = Bde().BdeReadBlock;
  Bde().BdeReadBlock = &changes_meanwhile::Read;
  const bool saved = Save(TShpVersion::V85, "OUT.SHP");
  Bde().BdeReadBlock = changes_meanwhile::realRead;
  changes_meanwhile::verb = "sql";
  ASSERT_TRUE(saved);
  EXPECT_EQ(changes_meanwhile::answers, std::vector<std::string>(4, std::to_string(BDE_LOCKED) + " MAIN"));
  EXPECT_EQ(State(), before);
  EXPECT_EQ(peer.Ask("serversql DELETE FROM PROVOD"), "0 ") << "free again after the export";
}

// The other work place of the test below tries its changes through the
// server at the import's first write, whichever way that write goes.
namespace import_meanwhile {
db_test::Peer* peer = nullptr;
std::vector<std::string> answers;
decltype(bde::EngineEntries::BdeInsertRecord) realInsert = nullptr;
decltype(TTableIdServices::ServerExecSql) realExec = nullptr;
void TryChanges() {
  if (!answers.empty()) return;
  answers.push_back(peer->Ask("serversql INSERT INTO PLSCET (SCETID, MCOD, MNAME, MFLAGS) VALUES (900, '97', 'peer', 1)"));
  for (const char* table : {"PLOST", "HOZOP", "PROVOD"}) answers.push_back(peer->Ask(std::string("serversql DELETE FROM ") + table));
}
uint16_t BDEAPI Insert(hBdeCur cur, uint16_t lock, void* buf) {
  TryChanges();
  return realInsert(cur, lock, buf);
}
uint16_t Exec(const ShortStr& table, int32_t id, const char* sql, ShortStr* holder) {
  TryChanges();
  return realExec(table, id, sql, holder);
}
}  // namespace import_meanwhile

// An import into the server's tables while another work place changes them
// through the server: its changes are refused, naming this work place, and
// the tables hold the old rows and the whole file, nothing of the other
// work place's; once the import is done its changes go in.
TEST_F(ShpExchange, AnImportKeepsChangesThroughTheServerOut) {
  ServerBooks books(db, folder, {chart.get(), balances.get(), journal.get(), journal->Postings.get()});
  ASSERT_NE(books.Port, 0);
  auto import = [&] { return Import(File30On(day + 10, 3, 3)); };
  Fill();
  ASSERT_TRUE(import());
  const std::string whole = State();
  ASSERT_TRUE(journal->Empty() && chart->Empty() && balances->Empty());
  Fill();
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("shp_import_peer")), "0 ready");
  ASSERT_EQ(peer.Ask(books.PeerCommand()), "0 ");
  import_meanwhile::peer = &peer;
  import_meanwhile::answers.clear();
  import_meanwhile::realInsert = Bde().BdeInsertRecord;
  import_meanwhile::realExec = TableIdServices.ServerExecSql;
  Bde().BdeInsertRecord = &import_meanwhile::Insert;
  TableIdServices.ServerExecSql = &import_meanwhile::Exec;
  const bool imported = import();
  Bde().BdeInsertRecord = import_meanwhile::realInsert;
  TableIdServices.ServerExecSql = import_meanwhile::realExec;
  ASSERT_TRUE(imported);
  EXPECT_EQ(import_meanwhile::answers, std::vector<std::string>(4, std::to_string(BDE_LOCKED) + " MAIN"));
  EXPECT_EQ(State(), whole);
  EXPECT_EQ(peer.Ask("serversql DELETE FROM PROVOD"), "0 ") << "free again after the import";
}

// Transactions appended as one unit through the server, whose unit keeps
// its rows from this work place's reads until it ends: those of one day are
// numbered in turn all the same.
TEST_F(ShpExchange, ABatchThroughTheServerNumbersTheTransactionsOfADayInTurn) {
  Fill();
  ServerBooks books(db, folder, {chart.get(), balances.get(), journal.get(), journal->Postings.get()});
  ASSERT_NE(books.Port, 0);
  ASSERT_TRUE(ServerClientWatched());
  std::vector<std::unique_ptr<TTransactionRecord>> batch;
  for (int i = 1; i <= 3; ++i) batch.push_back(Make(day, {{"50", "60/1", 100 * i}}, "batch"));
  ASSERT_TRUE(AppendTransactionsAsOneUnit(*journal, batch));
  std::multiset<int> numbers;
  journal->ScanRecords([&](TDbRecord& record) {
    numbers.insert(static_cast<TTransactionRecord&>(record).NumberInDate);
    return false;
  });
  EXPECT_EQ(numbers, (std::multiset<int>{0, 1, 2, 3}));
}

TEST_F(ShpExchange, WrittenFilesReadBackAndKeepTheOldOneAsBak) {
  Fill();
  auto t = Make(day + 2, {{"60/1", "50", 55}}, "second");
  TransactionSetDocument(*t, "D-7");
  ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
  const std::string before = State();
  for (TShpVersion version : {TShpVersion::V20, TShpVersion::V30, TShpVersion::V85}) {
    const int v = int(version);
    ASSERT_TRUE(Save(version, "OUT.SHP")) << v;
    ASSERT_TRUE(Save(version, "OUT.SHP")) << v;
    EXPECT_TRUE(db_test::FileExists(Path("OUT.BAK"))) << v;
    EXPECT_FALSE(db_test::FileExists(Path("OUT.NXT"))) << v;
    ASSERT_TRUE(LoadDataFile(ShortStr(Path("OUT.SHP")), kDataOlderFile, true)) << v;
    EXPECT_EQ(State(), before) << v;
    EXPECT_TRUE(db_test::Boxes.empty()) << v;
  }
}

TEST_F(ShpExchange, OlderVersionsCheckCodeAndNameLengths) {
  TAccountRecord longCode(std::string(21, '1'), 1, "n");
  ASSERT_TRUE(AddAccountWithParents(*chart, longCode));
  for (TShpVersion version : {TShpVersion::V20, TShpVersion::V30}) {
    EXPECT_FALSE(Save(version, "LEN.SHP"));
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_NE(db_test::Boxes[0].Text.find(std::string(21, '1')), std::string::npos);
    EXPECT_FALSE(db_test::FileExists(Path("LEN.SHP")) || db_test::FileExists(Path("LEN.NXT")));
    db_test::Boxes.clear();
  }
  EXPECT_TRUE(Save(TShpVersion::V85, "LEN.SHP")) << "8.5 writes codes of up to 50";
  ASSERT_TRUE(chart->Empty());
  TAccountRecord fifty("50", 1, std::string(50, 'a'));
  ASSERT_TRUE(AddAccountWithParents(*chart, fifty));
  EXPECT_TRUE(Save(TShpVersion::V30, "LEN.SHP"));
  EXPECT_TRUE(db_test::Boxes.empty());
  TAccountRecord longName("51", 1, std::string(51, 'b'));
  ASSERT_TRUE(AddAccountWithParents(*chart, longName));
  EXPECT_FALSE(Save(TShpVersion::V30, "LEN.SHP")) << "No ends the writing";
  ASSERT_EQ(db_test::Boxes.size(), 1u);
  db_test::BoxAnswers.push_back(IDYES);
  ASSERT_TRUE(Save(TShpVersion::V30, "LEN.SHP"));
  ASSERT_EQ(db_test::Boxes.size(), 2u);
  TShpFile file;
  ASSERT_EQ(ParseShpFile(Read(Path("LEN.SHP")), true, file), TShpReadResult::Ok);
  EXPECT_EQ(file.Accounts[0].Name, std::string(50, 'a'));
  EXPECT_EQ(file.Accounts[1].Name, std::string(50, 'b'));
  EXPECT_EQ(chart->FindAccount("51")->Name.Str(), std::string(51, 'b')) << "the chart keeps its name";
}

TEST_F(ShpExchange, AnEmptyJournalWritesTheWorkingDateTwice) {
  TAccountRecord account("50", 1, "Cash");
  ASSERT_TRUE(AddAccountWithParents(*chart, account));
  int d = 0, m = 0, y = 0;
  DecodeDayNumber(DayNumber(day + 5), d, m, y);
  for (TShpVersion version : {TShpVersion::V30, TShpVersion::V85}) {
    ASSERT_TRUE(Save(version, "EMPTY.SHP"));
    TShpFile file;
    ASSERT_EQ(ParseShpFile(Read(Path("EMPTY.SHP")), true, file), TShpReadResult::Ok);
    const std::vector<std::uint16_t> dates(std::begin(file.Dates), std::end(file.Dates));
    EXPECT_EQ(dates, (std::vector<std::uint16_t>{std::uint16_t(d), std::uint16_t(m), std::uint16_t(y), std::uint16_t(d),
                                                  std::uint16_t(m), std::uint16_t(y)}));
  }
}

// The file's stored password matches the configured one, or the user types
// one whose stored form matches; three wrong tries or a cancel refuse it.
TEST_F(ShpExchange, AProtectedFileAsksForItsPassword) {
  TAccountRecord account("50", 1, "Cash");
  ASSERT_TRUE(AddAccountWithParents(*chart, account));
  TExportOptions options;
  options.HasPassword = true;
  options.Password = ShortStr("pw");
  PasswordTransform(options.Password, kExchangePasswordMax);
  ASSERT_TRUE(Save(TShpVersion::V85, "PW.SHP", options));
  const std::string bytes = Read(Path("PW.SHP"));
  EXPECT_EQ(bytes.find("pw"), std::string::npos) << "never stored as typed";
  const std::string before = State();
  ASSERT_TRUE(chart->Empty());
  EXPECT_FALSE(Load("PW.SHP", bytes)) << "cancelled";
  EXPECT_EQ(g_passwordDialogs, 1);
  g_typedPassword = "pw";
  EXPECT_TRUE(Load("PW.SHP", bytes));
  EXPECT_EQ(g_passwordDialogs, 2);
  EXPECT_EQ(State(), before);
  ShpHost.ExchangePassword = [&] { return options.Password; };
  EXPECT_TRUE(Load("PW.SHP", bytes)) << "the configured password opens it unasked";
  EXPECT_EQ(g_passwordDialogs, 2);
  // The program's default exchange password, as the configuration keeps it,
  // opens a file protected with it unasked.
  ShortStr configured("LEDVIK2000");
  PasswordTransform(configured, kExchangePasswordMax);
  ShpHost.ExchangePassword = [&] { return configured; };
  options.Password = configured;
  ASSERT_TRUE(Save(TShpVersion::V30, "DEF.SHP", options));
  EXPECT_TRUE(Load("DEF.SHP", Read(Path("DEF.SHP"))));
  EXPECT_EQ(g_passwordDialogs, 2);
  ShpHost.ExchangePassword = [] { return ShortStr("abc"); };
  g_typedPassword = "LEDVIK2000";
  EXPECT_TRUE(Load("DEF.SHP", Read(Path("DEF.SHP")))) << "typed, it matches too";
  EXPECT_EQ(g_passwordDialogs, 3);
}

TEST(ShpLevelRepair, ACodeSkippingALevelIsHungUnderTheSharedLevels) {
  struct Case {
    std::vector<std::string> codes;
    std::vector<std::string> repaired;
  };
  const Case cases[] = {
      {{"01", "01/02", "01/02/03/04"}, {"01", "01/02", "01/02/03_04"}},
      {{"01/02/03/04", "01", "01/02"}, {"01/02/03_04", "01", "01/02"}},
      {{"01", "01/02", "01/02/03", "01/02/03/04"}, {"01", "01/02", "01/02/03", "01/02/03/04"}},
      {{"01", "01/02/03/04/05"}, {"01", "01/02_03_04_05"}},
      // No shared level: nothing to hang it under, it stays.
      {{"01", "02/03/04"}, {"01", "02/03/04"}},
      {{"01", "01/02"}, {"01", "01/02"}},
  };
  for (const Case& c : cases) {
    std::vector<TShpAccount> accounts;
    for (const std::string& code : c.codes) accounts.push_back(TShpAccount{code});
    RepairSkippedLevels(accounts);
    std::vector<std::string> codes;
    for (const TShpAccount& account : accounts) codes.push_back(account.Code);
    EXPECT_EQ(codes, c.repaired) << c.codes.back();
  }
}

// The whole loading mutated: either a file read whole or the tables as
// they were, with the boxes that said why; never a crash or a hang.
TEST_F(ShpExchange, MutatedFilesLoadWholeOrNotAtAll) {
  Fill();
  const std::string before = State();
  std::mt19937 random(541);
  // A posting on a group level offers its move: declined.
  TDialogSteps<TDialog>::Start({});
  AccountDialogShownHook = TDialogSteps<TDialog>::Shown;
  // Each load is a whole round of the tables: a share of the byte-level count.
  const int mutations = std::max(1, ShpFuzzMutations() / 2500);
  for (const std::string& original : {File10("ab", "cd"), File107(), File20(), File30(), File85()}) {
    for (int i = 0; i < mutations; ++i) {
      const std::string bytes = Mutate(original, random);
      if (Load("F.SHP", bytes)) {
        // Back to the fixture's data for the next file.
        ASSERT_TRUE(journal->Empty() && chart->Empty() && balances->Empty());
        Fill();
      } else {
        ASSERT_EQ(State(), before) << i;
      }
      db_test::Boxes.clear();
    }
  }
}

// Imported into the tables as they are (not through the data-file load,
// which empties them first): No at a bad account number in the last
// transaction writes nothing, and with each changing statement refused in
// turn the tables hold the whole file or nothing of it.
TEST_F(ShpExchange, AnImportIntoTheTablesIsWholeOrNothing) {
  auto import = [&](const std::string& bytes) { return Import(bytes); };
  Fill();
  const std::string before = State();
  std::string badLast = File30On(day + 10, 3, 3);
  badLast[badLast.size() - 18] = 9;  // the last transaction's debit account number
  EXPECT_FALSE(import(badLast));
  EXPECT_EQ(State(), before);
  ASSERT_EQ(db_test::Boxes.size(), 2u);
  EXPECT_EQ(db_test::Boxes[0].Text, Text(14350, Path("I.SHP")) + " ?");
  db_test::Boxes.clear();

  auto reset = [&] {
    ASSERT_TRUE(journal->Empty() && chart->Empty() && balances->Empty());
    Fill();
  };
  ASSERT_TRUE(import(File30On(day + 10, 3, 3)));
  const std::string whole = State();
  ASSERT_NE(whole, before);
  const int changes = failing_statements::EachChangeRefusedInTurn(
      reset, [&] { return import(File30On(day + 10, 3, 3)); },
      [&](bool succeeded, bool refused) {
        EXPECT_EQ(State(), succeeded ? whole : before) << failing_statements::failed;
        EXPECT_TRUE(succeeded || refused);
        db_test::Boxes.clear();
      });
  EXPECT_GE(changes, 6);
}

// With the books on the server no engine transaction guards the import
// (its rows go in through the tables' own numbering, each at once): with
// each change refused in turn the tables hold the whole file or, every
// write taken back through the server, nothing of it.
TEST_F(ShpExchange, AnImportIntoServerTablesIsWholeOrNothing) {
  ServerBooks books(db, folder, {chart.get(), balances.get(), journal.get(), journal->Postings.get()});
  ASSERT_NE(books.Port, 0);
  auto import = [&] { return Import(File30On(day + 10, 3, 3)); };
  Fill();
  const std::string before = State();
  ASSERT_TRUE(import());
  const std::string whole = State();
  ASSERT_NE(whole, before);
  const std::string undoFailed = LoadResString(11050).Str().substr(0, 20);
  auto reset = [&] {
    ASSERT_TRUE(journal->Empty() && chart->Empty() && balances->Empty());
    Fill();
    ASSERT_EQ(State(), before);
  };
  const int changes = failing_statements::EachChangeRefusedInTurn(reset, import, [&](bool succeeded, bool refused) {
    EXPECT_EQ(State(), succeeded ? whole : before) << failing_statements::failed;
    EXPECT_TRUE(succeeded || refused);
    for (const db_test::RecordedBox& box : db_test::Boxes)
      EXPECT_EQ(box.Text.find(undoFailed), std::string::npos) << box.Text;
    db_test::Boxes.clear();
  });
  EXPECT_GE(changes, 6);
}
