// db_peer.exe: the second work place of the database layer's two-process
// tests. It starts its session through the same layer as the program (its
// private folder is the temporary folder named on its command line), opens
// the data folder and carries out one command per input line, answering
// each with one line "<result> <text>":
//   private            the private folder the session took
//   open TABLE         opens the sample table (SQL writes)
//   lock TABLE ID      reads the record and locks it (text: the holder)
//   unlock TABLE ID    releases it
//   insert TABLE ID N  inserts a record with ID and name N by SQL
//   locktable TABLE    takes the table's write lock (unlocktable gives it back)
//   sql STATEMENT      runs the statement (text: none; result: the engine's code)
//   readlocktable TABLE   takes the table's read lock (readunlocktable gives
//                      it back)
//   count TABLE        the number of records
//   hold TABLE         opens any table by name and keeps it open
//   holddbase TABLE    the same, as a dBASE table whatever its name
//   lockheld           takes the write lock of the table held last
//                      (unlockheld gives it back)
//   unhold             closes the table held last
//   events             opens the event table and takes IDs through it
//   server PORT VER    takes IDs and locks from the server (VER 1: socket
//                      requests through lvsock.dll, else ledsrvcl.dll)
//   ids N FILE         takes N IDs (event table or server) and writes them,
//                      one a line, to FILE
//   add TABLE N        inserts a record named N with an ID of the service
//   serverlock TABLE ID   locks the key on the server (serverunlock gives it back)
//   servertable TABLE  opens the sample table as a server table (its changes,
//                      IDs and locks go through the server)
//   serversql STATEMENT   runs the statement through the server (result:
//                      the server's code; text: the holder of a table lock
//                      that refused it)
//   beginunit          opens a unit of work of the table layer that the
//                      statements after it join (endunit keep|back ends it;
//                      a kill ends the peer half way through it)
//   expect ANSWER ID   a box whose text holds text ID of the string table
//                      (up to its first "%") is expected, any number of
//                      times, and answered ANSWER (yes, no or ok)
//   expectstatements ANSWER   a box showing a statement that failed (its
//                      text "INSERT INTO ", "UPDATE " or "DELETE FROM " on)
//                      is expected, any number of times
//   boxes              0 when every box so far was expected, else 1 and
//                      the texts of the others joined by " | " (takeboxes:
//                      the same, and they are forgotten)
//   transaction D C1 C2   appends a transaction of two postings (D to C1 and
//                      D to C2) through the journal table, IDs from the
//                      event table, or through the server after "server"
//                      (text: its number)
//   locktransaction ID locks the journal's transaction (text: the holder)
//   journalkind KIND   the journal verbs below work on a dBASE (KIND dbase)
//                      or Paradox-kind journal
//   numberwait MS      how long the journal's numbering lock is waited for
//                      before the peer asks (the box, as any other)
//   append DAY TEXT    appends a transaction of one posting of 1.00 on the
//                      day through the journal (text: its number in the date)
//   edit ID TEXT       an edit as the windows make it: the transaction read,
//                      locked and read again under the lock, its content set
//                      to TEXT, written, unlocked (text: "asread" or
//                      "refreshed"; result 1 refused, with the holder)
//   soak DAY ROUNDS TAG FILE   ROUNDS of posting, inserting in front,
//                      editing (the count after the content's "#" and the
//                      first posting's sum one hundredth up) and moving
//                      between DAY and DAY+1; each transaction
//                      written goes to FILE as "append ID", each edit as
//                      "edit ID" (text: the counts of both)
//   meddle DAY ROUNDS FILE   ROUNDS of the journal's other writers on the
//                      transactions of DAY and DAY+1, as the windows make
//                      them: a mark set or cleared, a replacement in the
//                      document, the postings of account 51 moved to 52 and
//                      back; each done goes to FILE as "mark ID", "document
//                      ID TEXT" or "move 0" (text: how many were done)
//   lockaccount CODE   locks the chart's account (text: the holder)
//   keepcopy FILE TEXT keeps TEXT as the unsaved copy of FILE (text: the
//                      copy's name)
//   savefile FILE TEXT saves TEXT as FILE, written beside and swapped in
//                      (result 1 when not saved; text: where it was kept)
//   countids N         the journal verbs take record IDs from a counter
//                      from N (no event table: nothing but the journal's
//                      own writes)
//   changecode OLD NEW changes the account's code in the chart, the
//                      balances and the postings (tables of the journal's
//                      kind), as one unit
//   loadjournal FILE N [pause]   loads the DBF journal file into the
//                      journal of the kind set (with a chart and balances
//                      beside it), as the program's load does, quietly; the
//                      process ends as a crash would at the Nth record ID
//                      the load takes (0: never); with "pause" it answers
//                      "2 paused" there first and ends at the next line read
//   quit               ends
// A box nobody expected is answered "No"/"OK" and kept for "boxes"; every
// box's text goes to standard error.
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "accounting/account_operations.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/data_files.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/journal_numbering_lock.h"
#include "accounting/journal_table.h"
#include "accounting/transaction_lock.h"
#include "accounting/transaction_records.h"
#include "core/file_swap.h"
#include "core/message_box.h"
#include "core/save_result.h"
#include "core/res_text.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "db/events/server_client.h"
#include "db/events/server_event_table.h"
#include "db/events/server_operations.h"
#include "db/tables/table_undo_log.h"
#include "tests/db/test_tables.h"

namespace {

hBdeDb g_db = 0;
std::map<std::string, std::unique_ptr<TSampleTable>> g_tables;
std::vector<hBdeCur> g_held;
std::map<int32_t, std::unique_ptr<TDbRecord>> g_locked;
// The journal and chart whose records the peer holds locked, and those records.
std::unique_ptr<THozOpTable> g_journal;
std::unique_ptr<TPlScetTable> g_chart;
std::vector<std::unique_ptr<TDbRecord>> g_lockedRecords;
struct ExpectedBox {
  std::string Text;
  int Answer = IDOK;
};
std::vector<ExpectedBox> g_expected;
std::vector<std::string> g_unexpected;
bool g_useServer = false;
std::unique_ptr<TTableUndoLog> g_unit;
uint16_t g_journalKind = 0;
int32_t g_countIdsFrom = 0;  // 0: the event table's IDs
constexpr uint16_t kJournalMark = 0x0001;  // the journal window's mark of a transaction
// The ID the load's crash comes at, and the counter it wraps.
int g_idsBeforeCrash = 0;
bool g_pauseBeforeCrash = false;
int32_t (*g_countedIds)(const ShortStr&, int32_t) = nullptr;
void Answer(int result, const std::string& text = "");
bool ReadLine(std::string& line);
int32_t CrashingIds(const ShortStr& table, int32_t count) {
  if (--g_idsBeforeCrash == 0) {
    if (g_pauseBeforeCrash) {
      Answer(2, "paused");
      std::string line;
      ReadLine(line);
    }
    TerminateProcess(GetCurrentProcess(), 9);
  }
  return g_countedIds(table, count);
}

int WINAPI QuietBox(HWND, LPCSTR text, LPCSTR, UINT style) {
  const std::string shown = text ? text : "";
  fprintf(stderr, "peer box: %s\n", shown.c_str());
  for (const ExpectedBox& e : g_expected)
    if (shown.find(e.Text) != std::string::npos) return e.Answer;
  g_unexpected.push_back(shown);
  UINT buttons = style & 0x0F;
  return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
}

void Answer(int result, const std::string& text) {
  std::string line = std::to_string(result) + " " + text + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
}

bool ReadLine(std::string& line) {
  line.clear();
  char c;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') return true;
    if (c != '\r') line += c;
  }
  return !line.empty();
}

void Expect(const std::string& answer, int textId) {
  std::string text = LoadResString(uint16_t(textId)).Str();
  text.resize(std::min(text.size(), text.find('%')));
  const int code = answer == "yes" ? IDYES : answer == "no" ? IDNO : answer == "ok" ? IDOK : 0;
  if (text.empty() || code == 0) return Answer(1, "bad expectation");
  g_expected.push_back({text, code});
  Answer(0);
}

TSampleTable* Table(const std::string& name) {
  auto it = g_tables.find(name);
  if (it != g_tables.end()) return it->second.get();
  auto table = std::make_unique<TSampleTable>(g_db, ShortStr(name), kTableNoOpen);
  if (!table->Open(false)) return nullptr;
  return (g_tables[name] = std::move(table)).get();
}

THozOpTable* Journal() {
  if (!g_journal) {
    if (g_countIdsFrom > 0) {
      InstallCountingIds(g_countIdsFrom);
    } else {
      if (!EventTable) EventTable = TServerEventTable::Create(g_db, false);
      if (!EventTable) return nullptr;
      if (!g_useServer) InstallEventTableServices();
    }
    g_journal = std::make_unique<THozOpTable>(g_db, g_journalKind);
    if (!g_journal->Construct()) g_journal.reset();
    // After "server" the journal writes and locks through the server.
    if (g_journal && g_useServer) {
      g_journal->SetServerTable(true);
      g_journal->Postings->SetServerTable(true);
    }
  }
  return g_journal.get();
}

int AppendOn(THozOpTable& journal, DayNumber day, const std::string& text, int32_t& id, int16_t& number) {
  TTransactionRecord transaction(day);
  transaction.Comment = text;
  AddPosting(transaction, "50", "51", 100);
  const int result = journal.AppendRecord(&transaction);
  id = transaction.Id;
  number = transaction.NumberInDate;
  return result;
}

// 0 written, 1 refused by the lock, 2 not read, 3 not written.
int EditAsWindowsDo(THozOpTable& journal, int32_t id, const std::function<void(TTransactionRecord&)>& change,
                    std::string& text) {
  std::unique_ptr<TTransactionRecord> transaction = journal.FindTransaction(id);
  if (!transaction) return text = "not found", 2;
  ShortStr holder;
  const TTransactionLock lock = LockTransactionAsStored(transaction, &holder, 63);
  if (lock == TTransactionLock::Refused) return text = holder.Str(), 1;
  text = lock == TTransactionLock::Refreshed ? "refreshed" : "asread";
  change(*transaction);
  const bool written = journal.UpdateRecord(*transaction);
  transaction->Unlock();
  return written ? 0 : 3;
}

void Soak(THozOpTable& journal, DayNumber day, int rounds, const std::string& tag, const std::string& file) {
  FILE* out = fopen(file.c_str(), "w");
  if (!out) return Answer(1, "no file");
  uint32_t seed = 0;
  for (char c : tag) seed = seed * 31 + uint8_t(c);
  auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return below ? (seed >> 8) % below : 0;
  };
  int appended = 0, edited = 0;
  for (int round = 0; round < rounds; ++round) {
    const DayNumber date = day + DayNumber(next(2));
    std::vector<int32_t> numbers;
    TransactionNumbersOfDate(journal, date, numbers);
    const uint32_t kind = numbers.empty() ? 0 : next(3);
    int32_t id = 0;
    if (kind == 0) {
      int16_t number = 0;
      if (AppendOn(journal, date, tag + std::to_string(round) + "#0", id, number) == kInsertOk) {
        fprintf(out, "append %d\n", int(id));
        ++appended;
      }
    } else if (kind == 1) {
      std::unique_ptr<TTransactionRecord> before = journal.FindTransaction(numbers[next(uint32_t(numbers.size()))]);
      TTransactionRecord transaction(date);
      transaction.Comment = tag + std::to_string(round) + "#0";
      AddPosting(transaction, "50", "51", 100);
      if (before && InsertTransactionBefore(journal, &transaction, before.get())) {
        fprintf(out, "append %d\n", int(transaction.Id));
        ++appended;
      }
    } else {
      const bool move = next(2) == 0;
      std::string text;
      id = numbers[next(uint32_t(numbers.size()))];
      if (EditAsWindowsDo(journal, id, [&](TTransactionRecord& t) {
            // The content counts the edits after its "#"; the first posting's
            // sum does too.
            const size_t mark = t.Comment.rfind('#');
            const int count = mark == std::string::npos ? 0 : std::atoi(t.Comment.c_str() + mark + 1);
            t.Comment = t.Comment.substr(0, mark) + "#" + std::to_string(count + 1);
            if (!t.Postings.empty()) t.Postings[0]->Sum += 1;
            if (move) t.Date = t.Date == day ? day + 1 : day;
          }, text) == 0) {
        fprintf(out, "edit %d\n", int(id));
        ++edited;
      }
    }
    fflush(out);
  }
  fclose(out);
  Answer(0, std::to_string(appended) + " " + std::to_string(edited));
}

// The journal's writers besides the edit, each as its window does it: the
// transaction changed as stored under its lock, the move under the
// journal's and the postings' table locks.
void Meddle(THozOpTable& journal, DayNumber day, int rounds, const std::string& file) {
  FILE* out = fopen(file.c_str(), "w");
  if (!out) return Answer(1, "no file");
  uint32_t seed = 12345;
  auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return below ? (seed >> 8) % below : 0;
  };
  bool moved = false;
  int done = 0;
  for (int round = 0; round < rounds; ++round) {
    const uint32_t kind = next(3);
    if (kind == 2) {
      if (ChangeAccountCodeInPostings(journal, moved ? "52" : "51", moved ? "51" : "52", false)) {
        moved = !moved;
        fprintf(out, "move 0\n");
        ++done;
      }
      fflush(out);
      continue;
    }
    std::vector<int32_t> numbers;
    TransactionNumbersOfDate(journal, day + DayNumber(next(2)), numbers);
    if (numbers.empty()) continue;
    std::unique_ptr<TTransactionRecord> transaction = journal.FindTransaction(numbers[next(uint32_t(numbers.size()))]);
    if (!transaction) continue;
    const int32_t id = transaction->Id;
    const std::string document = "m" + std::to_string(round);
    const TStoredChange change =
        ChangeStoredTransaction(transaction, [&](TTransactionRecord& stored) {
          if (kind == 0) stored.Flags ^= kJournalMark;
          else TransactionSetDocument(stored, document);
          return true;
        }, nullptr);
    if (change == TStoredChange::Written) {
      if (kind == 0) fprintf(out, "mark %d\n", int(id));
      else fprintf(out, "document %d %s\n", int(id), document.c_str());
      ++done;
    }
    fflush(out);
  }
  // The postings end on the account they began on.
  if (moved && ChangeAccountCodeInPostings(journal, "52", "51", false)) fprintf(out, "move 0\n");
  fclose(out);
  Answer(0, std::to_string(done));
}

void Run(const std::string& line) {
  std::istringstream in(line);
  std::string verb, name, extra;
  int32_t id = 0;
  in >> verb >> name >> id >> extra;
  if (verb == "private") return Answer(0, SessionPrivateFolder().Str());
  if (verb == "expect") return Expect(name, id);
  if (verb == "expectstatements") {
    const int code = name == "ok" ? IDOK : name == "no" ? IDNO : name == "yes" ? IDYES : 0;
    if (code == 0) return Answer(1, "bad expectation");
    for (const char* start : {"INSERT INTO ", "UPDATE ", "DELETE FROM "}) g_expected.push_back({start, code});
    return Answer(0);
  }
  if (verb == "sql") return Answer(Bde().BdeQExecDirect(g_db, line.substr(4).c_str(), nullptr));
  if (verb == "hold" || verb == "holddbase") {
    hBdeCur cursor = 0;
    const char* driver = verb == "holddbase" ? "DBASE" : nullptr;
    const uint16_t rc = BdeGuarded([&] {
      return Bde().BdeOpenTable(g_db, name.c_str(), driver, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED,
                                BDE_XLT_FIELD, 0, &cursor);
    });
    if (rc == BDE_OK) g_held.push_back(cursor);
    return Answer(rc);
  }
  if (verb == "unhold") {
    if (g_held.empty()) return Answer(1, "nothing held");
    const uint16_t rc = Bde().BdeCloseCursor(&g_held.back());
    g_held.pop_back();
    return Answer(rc);
  }
  if (verb == "lockheld" || verb == "unlockheld") {
    if (g_held.empty()) return Answer(1, "nothing held");
    return Answer(BdeGuarded([&] {
      return verb == "lockheld" ? Bde().BdeAcqTableLock(g_held.back(), BDE_WRITELOCK)
                                : Bde().BdeRelTableLock(g_held.back(), 0, BDE_WRITELOCK);
    }));
  }
  if (verb == "boxes" || verb == "takeboxes") {
    std::string texts;
    for (const std::string& t : g_unexpected) texts += (texts.empty() ? "" : " | ") + t;
    for (char& c : texts)
      if (c == '\r' || c == '\n') c = ' ';
    const int any = g_unexpected.empty() ? 0 : 1;
    if (verb == "takeboxes") g_unexpected.clear();
    return Answer(any, texts);
  }
  if (verb == "events" || verb == "server") {
    if (!EventTable) EventTable = TServerEventTable::Create(g_db, false);
    if (!EventTable) return Answer(1, "no event table");
    InstallEventTableServices();
    if (verb == "events") return Answer(0);
    ServerSettings.UseServer = true;
    ServerSettings.ServerIP = "127.0.0.1";
    ServerSettings.ServerPort = std::atoi(name.c_str());
    ServerSettings.ServerVer = id;
    StartServerClient();
    InstallServerServices();
    g_useServer = true;
    return Answer(ServerSettings.UseServer ? 0 : 1);
  }
  if (verb == "beginunit") {
    g_unit = std::make_unique<TTableUndoLog>();
    return Answer(0);
  }
  if (verb == "endunit") {
    if (!g_unit) return Answer(1, "no unit");
    const bool kept = name == "keep" ? g_unit->Keep() : true;
    g_unit.reset();
    return Answer(kept ? 0 : 1);
  }
  if (verb == "serversql") {
    ShortStr holder;
    const uint16_t rc = ServerExecSql("", 0, line.substr(10).c_str(), &holder);
    return Answer(rc, holder.Str());
  }
  if (verb == "serverlock" || verb == "serverunlock") {
    ShortStr holder = ShortStr(name);
    bool granted = ServerLock(holder, id, verb == "serverlock" ? 0 : 1);
    return Answer(granted ? 0 : 1, granted ? "" : holder.Str());
  }
  if (verb == "transaction") {
    std::istringstream again(line);
    std::string debit, credit1, credit2;
    again >> verb >> debit >> credit1 >> credit2;
    if (!EventTable) EventTable = TServerEventTable::Create(g_db, false);
    if (!EventTable) return Answer(1, "no event table");
    InstallEventTableServices();
    THozOpTable journal(g_db, 0);
    if (!journal.Construct()) return Answer(1, "no journal");
    if (g_useServer) {
      journal.SetServerTable(true);
      journal.Postings->SetServerTable(true);
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    TTransactionRecord transaction(EncodeDayNumber(now.wDay, now.wMonth, now.wYear));
    AddPosting(transaction, debit, credit1, 1500);
    AddPosting(transaction, debit, credit2, 2500);
    int result = journal.AppendRecord(&transaction);
    return Answer(result, std::to_string(journal.LastNewId()));
  }
  if (verb == "locktransaction" || verb == "lockaccount") {
    std::unique_ptr<TDbRecord> record;
    if (verb == "locktransaction") {
      if (!g_journal) {
        g_journal = std::make_unique<THozOpTable>(g_db, 0);
        if (!g_journal->Construct()) return g_journal.reset(), Answer(1, "no journal");
      }
      record = g_journal->FindTransaction(std::atoi(name.c_str()));
    } else {
      if (!g_chart) {
        g_chart = std::make_unique<TPlScetTable>(g_db, 0);
        if (!g_chart->Construct()) return g_chart.reset(), Answer(1, "no chart");
      }
      record = g_chart->FindAccountByCode(name);
    }
    if (!record) return Answer(1, "not found");
    ShortStr holder;
    if (!record->Lock(&holder, 63)) return Answer(1, holder.Str());
    g_lockedRecords.push_back(std::move(record));
    return Answer(0);
  }
  if (verb == "countids") {
    g_countIdsFrom = std::atoi(name.c_str());
    if (g_journal) InstallCountingIds(g_countIdsFrom);
    return Answer(0);
  }
  if (verb == "changecode") {
    THozOpTable* journal = Journal();
    if (!journal) return Answer(1, "no journal");
    TPlScetTable chart(g_db, kTableCreateIfMissing | g_journalKind);
    TPlOstTable balances(g_db, kTableCreateIfMissing | g_journalKind);
    if (!chart.Construct() || !balances.Construct()) return Answer(1, "no chart");
    std::istringstream again(line);
    std::string oldCode, newCode;
    again >> verb >> oldCode >> newCode;
    return Answer(ChangeAccountCode(chart, balances, *journal, oldCode, newCode) ? 0 : 1);
  }
  if (verb == "keepcopy" || verb == "savefile") {
    std::istringstream again(line);
    std::string file, text;
    again >> verb >> file >> text;
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (verb == "keepcopy") return Answer(0, KeepUnsavedCopy(file, bytes));
    const TSaveResult saved = SaveFileSwappedIn(file, bytes);
    return Answer(saved.Saved() ? 0 : 1, saved.KeptCopy);
  }
  if (verb == "loadjournal") {
    THozOpTable* journal = Journal();
    if (!journal) return Answer(1, "no journal");
    TPlScetTable chart(g_db, kTableCreateIfMissing);
    TPlOstTable balances(g_db, kTableCreateIfMissing);
    if (!chart.Construct() || !balances.Construct()) return Answer(1, "no chart");
    PlScetTable = &chart;
    PlOstTable = &balances;
    HozOpTable = journal;
    g_idsBeforeCrash = id;
    g_pauseBeforeCrash = extra == "pause";
    g_countedIds = TableIdServices.AllocateEventId;
    if (id > 0) TableIdServices.AllocateEventId = &CrashingIds;
    const bool loaded = LoadDataFile(ShortStr(name), kDataJournal, true);
    TableIdServices.AllocateEventId = g_countedIds;
    PlScetTable = nullptr;
    PlOstTable = nullptr;
    HozOpTable = nullptr;
    return Answer(loaded ? 0 : 1);
  }
  if (verb == "journalkind") {
    g_journal.reset();
    g_journalKind = name == "dbase" ? kTableDbase : 0;
    return Answer(0);
  }
  if (verb == "numberwait") {
    JournalNumberingWaitMs = uint32_t(std::atoi(name.c_str()));
    return Answer(0);
  }
  if (verb == "append" || verb == "edit" || verb == "soak" || verb == "meddle") {
    THozOpTable* journal = Journal();
    if (!journal) return Answer(1, "no journal");
    std::istringstream again(line);
    std::string text, file;
    int32_t first = 0, second = 0;
    again >> verb >> first;
    if (verb == "append") {
      again >> text;
      int32_t number = 0;
      int16_t inDate = 0;
      const int result = AppendOn(*journal, DayNumber(first), text, number, inDate);
      return Answer(result, std::to_string(inDate));
    }
    if (verb == "edit") {
      again >> text;
      std::string said;
      const int result = EditAsWindowsDo(*journal, first, [&](TTransactionRecord& t) { t.Comment = text; }, said);
      return Answer(result, said);
    }
    if (verb == "meddle") {
      again >> second >> file;
      return Meddle(*journal, DayNumber(first), second, file);
    }
    again >> second >> text >> file;
    return Soak(*journal, DayNumber(first), second, text, file);
  }
  if (verb == "ids") {
    std::istringstream again(line);
    std::string file;
    int count = 0;
    again >> verb >> count >> file;
    FILE* out = fopen(file.c_str(), "w");
    if (!out) return Answer(1, "no file");
    int32_t failures = 0;
    for (int32_t i = 0; i < count; ++i) {
      int32_t next = g_useServer ? ServerGetAutoInc("HOZOP", 1) : AllocateEventId(*EventTable, "HOZOP", true);
      if (next <= 0) ++failures;
      else fprintf(out, "%d\n", int(next));
    }
    fclose(out);
    return Answer(failures);
  }
  // a verb nobody knows opens no table (a stale caller sees it at once)
  static const char* const kTableVerbs[] = {"open", "count", "lock", "unlock", "locktable", "unlocktable", "add",
                                            "insert", "readlocktable", "readunlocktable", "servertable"};
  if (std::find(std::begin(kTableVerbs), std::end(kTableVerbs), verb) == std::end(kTableVerbs))
    return Answer(2, "unknown command");
  TSampleTable* table = Table(name);
  if (!table) return Answer(1, "no table");
  if (verb == "open") return Answer(0);
  if (verb == "servertable") {
    table->SetServerTable(true);
    return Answer(0);
  }
  if (verb == "count") return Answer(int(table->GetRecordCount()));
  if (verb == "lock") {
    std::unique_ptr<TDbRecord> record(table->FindByKey(id, 0));
    if (!record) return Answer(1, "not found");
    ShortStr holder;
    if (!record->Lock(&holder, 63)) return Answer(1, holder.Str());
    g_locked[id] = std::move(record);
    return Answer(0);
  }
  if (verb == "unlock") {
    auto it = g_locked.find(id);
    if (it == g_locked.end()) return Answer(1, "not locked");
    bool ok = it->second->Unlock();
    g_locked.erase(it);
    return Answer(ok ? 0 : 1);
  }
  if (verb == "locktable") return Answer(table->LockTable(true) ? 0 : 1);
  if (verb == "unlocktable") return Answer(table->UnlockTable() ? 0 : 1);
  if (verb == "readlocktable") return Answer(table->LockTableForReading(true) ? 0 : 1);
  if (verb == "readunlocktable") return Answer(table->UnlockTableForReading() ? 0 : 1);
  if (verb == "add") {
    TSampleRecord record;
    record.Values.Name = ShortStr(std::to_string(id));
    int result = table->AppendRecord(&record);
    return Answer(result, std::to_string(table->LastNewId()));
  }
  if (verb == "insert") {
    InstallCountingIds(id);
    TSampleRecord record;
    record.Values.Name = ShortStr(extra);
    return Answer(table->AppendRecord(&record));
  }
  Answer(2, "unknown command");
}

}  // namespace

// db_peer.exe DATAFOLDER USER PRIVATETEMP PARENTPID
int main(int argc, char** argv) {
  if (argc < 5) return 2;
  SetEnvironmentVariableA("TMP", argv[3]);
  SetEnvironmentVariableA("TEMP", argv[3]);
  BoxFunction = &QuietBox;
  if (!InitDatabaseSession()) {
    Answer(1, "no session");
    return 1;
  }
  Bde().BdeSetNetUserName(argv[2]);
  if (!OpenDatabaseHandle(g_db, ShortStr(argv[1]), false)) {
    Answer(1, "no database");
    return 1;
  }
  Answer(0, "ready");
  std::string line;
  while (ReadLine(line)) {
    if (line == "quit") break;
    Run(line);
  }
  g_unit.reset();
  g_locked.clear();
  g_lockedRecords.clear();
  g_journal.reset();
  g_chart.reset();
  g_tables.clear();
  if (g_useServer) StopServerClient();
  EventTable.reset();
  CloseDatabaseHandle(g_db);
  EndBdeSession();
  return 0;
}
