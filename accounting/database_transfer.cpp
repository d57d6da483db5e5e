// Copying the data into a new database from a date.
#include "accounting/database_transfer.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "accounting/account_codes.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/requisites.h"
#include "accounting/transaction_records.h"
#include "accounting/turnover_data.h"
#include "core/app_ini.h"
#include "core/file_swap.h"
#include "db/engine/bde_session.h"
#include "db/tables/table_lock_hold.h"
#include "accounting/counting_waiter.h"

// Copies the chart, the balances before a date, the journal from that date on and the named texts
// into another database. TransferIntoFolder notes the folder's files, opens it as a database, lets
// CopyDatabaseFrom fill the tables, closes it and names it in LVW.DCF last; if the copy or the
// naming fails, files that were not there before are deleted. CopyDatabaseFrom reads the program's
// own open tables and must compute the balances before it asks for them. IsAccountSet stands
// apart: it takes text that is empty, too long for one code or holds * or ; as a set.
bool IsAccountSet(const std::string& text) {
  return text.empty() || text.size() > kAccountCodeMax || text.find('*') != std::string::npos ||
         text.find(';') != std::string::npos;
}

namespace {

// A copy of a named text for another table.
std::unique_ptr<TRequisiteRecord> NamedTextCopy(const TRequisiteRecord& source, uint8_t kind) {
  // Definitions need their own record class. The id is not copied; the caller decides whether to
  // keep it.
  std::unique_ptr<TRequisiteRecord> copy;
  if (kind == kKindDefinition)
    copy = std::make_unique<TDefinitionRecord>();
  else
    copy = std::make_unique<TRequisiteRecord>();
  copy->Name = source.Name;
  copy->Value = source.Value;
  copy->Comment = source.Comment;
  return copy;
}

constexpr uint16_t kTextTransferWaiter = 14017;

// The waiter of the copy, stepped per record read; it ends after the
// tables it outlives.
class TCopyWaiter : public TCountingWaiter {
 public:
  // max keeps a negative count from becoming a huge unsigned total.
  explicit TCopyWaiter(int32_t total) : TCountingWaiter(std::size_t(std::max(total, 0)), kTextTransferWaiter, 2) {}
};

int32_t RecordCountOf(TDbTable* table) { return table ? int32_t(table->GetRecordCount()) : 0; }

}  // namespace

TTransferResult CopyDatabaseFrom(DayNumber date, bool keepKeys, hBdeDb target, TTransferCounts& counts) {
  // Cleared first, so that each early return leaves zero counts.
  counts = TTransferCounts{};
  if (!PlScetTable || !HozOpTable) return TTransferResult::TablesFailed;
  if (JournalRestricted()) return TTransferResult::Restricted;
  // The source's chart, balances and journal locked for reading while the
  // copy reads them: no other work place changes them between the balances
  // and the journal.
  TTableLockHold hold(TTableLockHold::TKind::Read);
  if (!hold.Take({PlScetTable, TurnoverSettings.Balances, HozOpTable, HozOpTable->Postings.get(), RequisitesTable,
                  DefinitionsTable},
                 false))
    return TTransferResult::Locked;
  // Every account's balance before the date.
  if (!ComputeMovements(date, date, kMovementBalances)) return TTransferResult::WalkFailed;

  // Declared ahead of the tables but filled only once they are open: locals are destroyed in
  // reverse order, so the waiter goes last.
  std::unique_ptr<TCopyWaiter> waiter;
  auto chart = std::make_unique<TPlScetTable>(target, kTableCreateIfMissing);
  auto balances = std::make_unique<TPlOstTable>(target, kTableCreateIfMissing);
  auto journal = std::make_unique<THozOpTable>(target, kTableCreateIfMissing);
  auto requisites = std::make_unique<TRekvisitTable>(target, kTableCreateIfMissing);
  auto definitions = std::make_unique<TOpredelTable>(target, kTableCreateIfMissing);
  // Postings is tested only after Construct succeeded, and the list of tables below relies on it
  // being there.
  if (!chart->Construct() || !balances->Construct() || !journal->Construct() || !journal->Postings ||
      !requisites->Construct() || !definitions->Construct())
    return TTransferResult::TablesFailed;
  TDbTable* tables[] = {chart.get(), balances.get(), journal.get(), journal->Postings.get(), requisites.get(),
                        definitions.get()};
  for (TDbTable* table : tables) {
    table->SetOwnNumbering(true);
    // Balance rows are made new from computed figures and never given a source id, so there is
    // none to keep.
    if (keepKeys && table != balances.get()) table->SetKeepGivenIds(true);
  }

  // The total covers whole tables, as transactions before the date are stepped over too.
  waiter = std::make_unique<TCopyWaiter>(RecordCountOf(PlScetTable) + RecordCountOf(HozOpTable) +
                                         RecordCountOf(RequisitesTable) + RecordCountOf(DefinitionsTable));
  bool failed = false;
  PlScetTable->ScanRecords([&](TDbRecord& record) {
    waiter->Step();
    auto& account = static_cast<TAccountRecord&>(record);
    TAccountRecord copy;
    copy.CopyContentFrom(account);
    copy.Id = keepKeys ? account.Id : kNewRecordId;
    // Returning true ends the scan, and failed carries the reason out of the callback.
    if (chart->AppendRecord(&copy) != kInsertOk) return failed = true;
    ++counts.Accounts;
    // A group is copied without a balance; its sub-accounts bring their own.
    if (AccountIsGroup(account)) return false;
    TAccountMovement movement;
    if (!GetAccountMovement(account.Code.View(), movement, 0)) return false;
    // A balance row is written only when the sum or the quantity is not zero.
    if (movement.OpeningSum == 0 && movement.OpeningQuantity == 0) return false;
    if (!SetAccountBalanceIn(*balances, copy, movement.OpeningSum, movement.OpeningQuantity, false)) return failed = true;
    ++counts.Balances;
    return false;
  });
  if (!failed) {
    HozOpTable->ScanRecords([&](TDbRecord& record) {
      waiter->Step();
      auto& transaction = static_cast<TTransactionRecord&>(record);
      // Earlier transactions already count in the opening balances, and copying them would count
      // them twice. With 1 March as the date, one of 28 February is left out and one of 1 March is
      // copied.
      if (transaction.Date < date) return false;
      TTransactionRecord copy(transaction.Date);
      copy.Comment = transaction.Comment;
      TransactionSetDocument(copy, TransactionGetDocument(transaction));
      copy.Flags = transaction.Flags;
      copy.WorkPlace = transaction.WorkPlace;
      copy.Frozen = transaction.Frozen;
      copy.Id = keepKeys ? transaction.Id : kNewRecordId;
      // The postings are added to the copy first, so the transaction and its postings go in with
      // one append.
      for (const auto& posting : transaction.Postings) {
        TPostingRecord& made = AddPosting(copy, posting->Debit.View(), posting->Credit.View(), posting->Sum,
                                          posting->Quantity);
        made.Flags = posting->Flags;
        made.Id = keepKeys ? posting->Id : kNewRecordId;
      }
      if (journal->AppendRecord(&copy) != kInsertOk) return failed = true;
      ++counts.Transactions;
      return false;
    });
  }
  auto copyTexts = [&](TNamedTextTable* from, TNamedTextTable& to, uint8_t kind, int32_t& count) {
    // After a failure the remaining texts are skipped; a source table that is not there simply
    // leaves its count at 0.
    if (failed || !from) return;
    from->ScanRecords([&](TDbRecord& record) {
      waiter->Step();
      auto& source = static_cast<TRequisiteRecord&>(record);
      std::unique_ptr<TRequisiteRecord> copy = NamedTextCopy(source, kind);
      copy->Id = keepKeys ? source.Id : kNewRecordId;
      if (to.AppendRecord(copy.get()) != kInsertOk) return failed = true;
      ++count;
      return false;
    });
  };
  copyTexts(RequisitesTable, *requisites, kKindRequisite, counts.Requisites);
  copyTexts(DefinitionsTable, *definitions, kKindDefinition, counts.Definitions);
  // Rows written before a failure stay in the target; TransferIntoFolder removes the files.
  return failed ? TTransferResult::CopyFailed : TTransferResult::Done;
}

std::set<std::string> FolderFiles(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  // A folder that cannot be searched gives the same empty set as an empty one.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // Subfolders are left out, so they are neither checked for tables nor removed.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

bool IsTableFile(const std::string& name) {
  for (const char* extension : {".DB", ".DBF"}) {
    const size_t length = strlen(extension);
    // The case does not matter, so chart.dbf counts; a name that is only the extension does not.
    if (name.size() > length && _stricmp(name.c_str() + name.size() - length, extension) == 0) return true;
  }
  return false;
}

void RemoveFilesNotAmong(const std::string& folder, const std::set<std::string>& before) {
  for (const std::string& name : FolderFiles(folder))
    if (!before.count(name)) DeleteFileA((folder + "\\" + name).c_str());
}

namespace {

// How long the mark waits for a reader of an older LVW.DCF to let it go.
constexpr DWORD kMarkWaitMs = 2000;

// The database options file names the database: written beside (from any
// options file the folder held) and swapped in whole.
bool MarkAsDatabase(const std::string& folder, const std::string& name) {
  const std::string options = folder + "\\LVW.DCF";
  const std::string fresh = NewFileNameBeside(options);
  std::vector<std::uint8_t> held;
  // An options file that exists but cannot be read stops the marking, since going on would lose
  // its other settings. With no such file the new one starts empty.
  if (GetFileAttributesA(options.c_str()) != INVALID_FILE_ATTRIBUTES && !ReadWholeFile(options, held)) return false;
  if (!WriteWholeFile(fresh, held)) return false;
  if (IniWriteString(ShortStr(fresh), ShortStr("Base"), ShortStr("Name"), ShortStr(name)) &&
      SwapInNewFile(fresh, options, kMarkWaitMs))
    return true;
  DeleteFileA(fresh.c_str());
  return false;
}

}  // namespace

TTransferResult TransferIntoFolder(const std::string& folder, const std::string& databaseName, DayNumber date,
                                   bool keepKeys, TTransferCounts& counts) {
  counts = TTransferCounts{};
  // What the folder held before: a failed transfer removes only what it made.
  const std::set<std::string> before = FolderFiles(folder);
  // Checked before the database is opened, so a refused folder stays exactly as it was.
  if (std::any_of(before.begin(), before.end(), IsTableFile)) return TTransferResult::TargetHoldsTables;
  hBdeDb target = 0;
  if (!OpenDatabaseHandle(target, ShortStr(folder), false)) return TTransferResult::TablesFailed;
  TTransferResult result = CopyDatabaseFrom(date, keepKeys, target, counts);
  // Closed whatever the result, before any file is removed, as Windows may refuse to delete files
  // still held open.
  CloseDatabaseHandle(target);
  // The name is written only after a full copy; if that fails, the transfer counts as failed and
  // the new tables go too.
  if (result == TTransferResult::Done && !MarkAsDatabase(folder, databaseName)) result = TTransferResult::CopyFailed;
  if (result != TTransferResult::Done) RemoveFilesNotAmong(folder, before);
  return result;
}
