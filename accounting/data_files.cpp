// Work file names and the loading and saving of the accounting data files.
#include "accounting/data_files.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "accounting/chart_exchange.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/data_load_note.h"
#include "accounting/chart_operations.h"
#include "accounting/journal_exchange.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/export_options_dialog.h"
#include "accounting/shp_exchange.h"
#include "accounting/turnover_data.h"
#include "accounting/user_table.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "db/tables/table_lock_hold.h"

namespace {

constexpr uint16_t kTextReplaceData = 14421;
constexpr uint16_t kTextEmptyJournal = 14244;
constexpr uint16_t kTextKeptCopies = 14430;
constexpr uint16_t kTextLoadNeedsRight = 24890;
constexpr uint16_t kTextLoadRestricted = 24891;
constexpr uint16_t kTextLoadTablesInUse = 24892;
constexpr uint16_t kTextPutBack = 24893;
constexpr uint16_t kTextPutBackLater = 24894;
// The user's right to empty the journal: a load empties it, and the chart.
constexpr std::int32_t kUserMayEmptyData = 0x4;

ShortStr LastDataFileName;

bool AnyFileMatches(const std::string& pattern) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

bool ConfirmReplaceData() {
  const bool holds = (PlScetTable && PlScetTable->GetRecordCount() > 0) || (HozOpTable && HozOpTable->GetRecordCount() > 0);
  return !holds || AskYesNo(nullptr, LoadResString(kTextReplaceData).View(), BoxWarning | BoxDefaultSecond);
}

// A load replaces every work place's chart and journal: only a user who
// may empty the journal, and who sees all of it, may do it.
bool DataLoadAllowed() {
  // Without a users table every work place has every right.
  if (UsersTable && !CurrentUserHasFlag(kUserMayEmptyData)) {
    ShowErrorBox(nullptr, LoadResString(kTextLoadNeedsRight).View());
    return false;
  }
  if (JournalRestricted()) {
    ShowErrorBox(nullptr, LoadResString(kTextLoadRestricted).View());
    return false;
  }
  return true;
}

// The tables a load replaces, kept from every other work place while it
// runs: in exclusive use (dBASE tables too: a work place that had them open
// would go on writing into a load that ended half way, and the put-back at
// the next start would take its writes away), and write-locked; the write
// locks go first when it ends.
struct TDataLoadExclusiveUse {
  // Null when every table was taken, else the first one refused.
  TDbTable* Take() {
    const std::vector<TDbTable*> tables{PlScetTable, PlOstTable, HozOpTable, HozOpTable->Postings.get()};
    TDbTable* refused = nullptr;
    return Exclusive.Take(tables, true, &refused) && Writes.Take(tables, true, &refused) ? nullptr : refused;
  }

  TTableLockHold Exclusive{TTableLockHold::TKind::Exclusive};
  TTableLockHold Writes{TTableLockHold::TKind::Write};
};

bool EmptyTable(TDbTable& table, bool quiet) { return quiet ? table.Empty() : table.EmptyAsk(); }

// The rows of the tables a load replaces, postings included.
std::vector<int32_t> DataRowCounts() {
  return {HozOpTable->GetRecordCount(), HozOpTable->Postings->GetRecordCount(), PlScetTable->GetRecordCount(),
          PlOstTable->GetRecordCount()};
}

// Empties the tables in order, each asking first unless quiet; stops at the
// first one refused. `changed` tells whether any rows went before that: a
// No to the first question leaves everything as it was.
bool EmptyTablesInOrder(std::initializer_list<TDbTable*> tables, bool quiet, bool& changed) {
  const std::vector<int32_t> before = DataRowCounts();
  for (TDbTable* table : tables) {
    if (!EmptyTable(*table, quiet)) {
      changed = DataRowCounts() != before;
      return false;
    }
  }
  changed = true;
  return true;
}

// Through the engine, which lets go of the table first and takes its
// index, memo and lock files with it.
void DeleteExchangeFile(hBdeDb database, const std::string& name) {
  BdeGuarded([&] { return Bde().BdeDeleteTable(database, name.c_str(), "DBASE"); });
}

std::string ExchangeFilePath(hBdeDb database, const std::string& name) {
  TExchangeTable table(database, ShortStr(name), TExchangeTable::kOpenExisting);
  ShortStr path;
  table.TableFileName(path);
  table.Close();
  return GetFileAttributesA(path.Str().c_str()) != INVALID_FILE_ATTRIBUTES ? path.Str() : path.Str() + ".DBF";
}

std::string KeptCopyFiles(const TDataLoadNote& note) {
  const hBdeDb database = PlScetTable->Database;
  std::string files;
  for (const std::string* name : {&note.ChartCopy(), &note.JournalCopy()})
    if (!name->empty()) files += (files.empty() ? "" : ", ") + ExchangeFilePath(database, *name);
  return files;
}

// The copies go back in place of what the tables hold now; nothing is
// emptied unless every copy is there.
bool PutBackKeptCopies(const TDataLoadNote& note) {
  if (!note.CopiesPresent() || !HozOpTable->Empty()) return false;
  std::vector<std::string> ignored;
  if (!note.ChartCopy().empty() &&
      !(PlScetTable->Empty() && PlOstTable->Empty() &&
        ImportChartFromTable(ShortStr(note.ChartCopy()), *PlScetTable, *PlOstTable, ignored, HozOpTable)))
    return false;
  return ImportJournalFromTable(ShortStr(note.JournalCopy()), *PlScetTable, *HozOpTable);
}

// The note goes first: a copy gone while its note stays would have the
// next start empty the tables for nothing to put back.
void DeleteKeptCopies(TDataLoadNote& note) {
  note.Finish();
  for (const std::string* name : {&note.JournalCopy(), &note.ChartCopy()})
    if (!name->empty()) DeleteExchangeFile(PlScetTable->Database, *name);
}

// The data a failed load emptied could not be put back: the copies kept
// aside stay where they are, with their note for the next start, and the
// user is told where (false).
bool KeptCopiesLeft(const TDataLoadNote& note) {
  ShowErrorBox(nullptr, ResTextWith(kTextKeptCopies, {KeptCopyFiles(note)}));
  NotifyChartOfAccountsChanged();
  return false;
}

}  // namespace

void UniqueTempName(const ShortStr& extension, ShortStr& out) {
  int number = 0;
  while (number < 99 && AnyFileMatches("NONAME" + std::to_string(number) + ".*")) ++number;
  std::string name = "NONAME" + std::to_string(number);
  if (!extension.Empty()) name += "." + extension.Str();
  out = ShortStr(std::string_view(name).substr(0, 12));
}

bool ReplaceFile(const ShortStr& source, const ShortStr& target) {
  if (GetFileAttributesA(target.Str().c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileA(target.Str().c_str()))
    return false;
  if (GetFileAttributesA(source.Str().c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  return MoveFileA(source.Str().c_str(), target.Str().c_str()) != 0;
}

bool RenameToBackup(const ShortStr& file) {
  ShortStr backup;
  ForceFileExt(file, "BAK", backup);
  return ReplaceFile(file, backup);
}

void TempSiblingName(const ShortStr& file, ShortStr& out) { ForceFileExt(file, "T$$", out); }

bool ReplaceWithBackup(const ShortStr& target, const ShortStr& newFile, bool keepBackup) {
  if (keepBackup && !RenameToBackup(target)) return false;
  return ReplaceFile(newFile, target);
}

bool SameExtension(const ShortStr& a, const ShortStr& b) { return UpperShort(a) == UpperShort(b); }

const ShortStr& LastDataFile() { return LastDataFileName; }

namespace {

// Names the dialogs give bare are in the current folder, not the data
// folder the engine would look in.
ShortStr FullName(const ShortStr& fileName) {
  ShortStr full;
  ExpandPath(fileName, full);
  return full;
}

}  // namespace

bool ExportDataFile(const ShortStr& givenName, int kind, bool fromView) {
  const ShortStr fileName = FullName(givenName);
  LastDataFileName = fileName;
  if (kind == kDataChart) return PlScetTable && PlOstTable && ExportChartToTable(fileName, *PlScetTable, *PlOstTable);
  if (kind == kDataJournal) return HozOpTable && ExportJournalToTable(fileName, *HozOpTable, false, fromView);
  return false;
}

bool SaveDataFileNamed(const ShortStr& givenName, int kind) {
  const ShortStr fileName = FullName(givenName);
  ShortStr extension;
  GetFileExt(fileName, extension);
  if (SameExtension(extension, "DBF")) return ExportDataFile(fileName, kind, false);
  LastDataFileName = fileName;
  return PlScetTable && PlOstTable && HozOpTable &&
         WriteExchangeFile(TShpVersion::V85, *PlScetTable, *PlOstTable, *HozOpTable, fileName, false, TExportOptions{});
}

bool LoadDataFile(const ShortStr& givenName, int kind, bool quiet) {
  const ShortStr fileName = FullName(givenName);
  LastDataFileName = fileName;
  ShortStr extension;
  GetFileExt(fileName, extension);
  const bool older = !SameExtension(extension, "DBF") || (kind != kDataChart && kind != kDataJournal);
  if (!PlScetTable || !HozOpTable || !PlOstTable) return false;
  // Every entry (menus, the command line, a dropped file, scripts) comes
  // here: the right, the restriction and the other work places are asked
  // about whichever way the load was started.
  if (!DataLoadAllowed()) return false;
  TDataLoadExclusiveUse exclusive;
  if (TDbTable* refused = exclusive.Take()) {
    ShowErrorBox(nullptr, ResTextWith(kTextLoadTablesInUse, {refused->TableName.Str()}));
    return false;
  }
  const bool withChart = older || kind == kDataChart;
  if (!quiet) {
    if (withChart && !ConfirmReplaceData()) return false;
    if (!withChart && HozOpTable->GetRecordCount() > 0 &&
        !AskYesNo(nullptr, LoadResString(kTextEmptyJournal).View(), BoxWarning | BoxDefaultSecond))
      return false;
  }
  // What the load replaces is kept aside first, under names of this load's
  // own, with a note naming the copies: a file that cannot be read must not
  // leave the data set empty, and a load that ends half way (a crash) is
  // put back at the next start.
  TDataLoadNote note;
  if (!note.Reserve(PlScetTable->Database, withChart)) return false;
  if ((withChart && !ExportChartToTable(ShortStr(note.ChartCopy()), *PlScetTable, *PlOstTable)) ||
      !ExportJournalToTable(ShortStr(note.JournalCopy()), *HozOpTable, true, false, true) ||
      !note.MarkCopiesKept()) {
    DeleteKeptCopies(note);
    return false;
  }
  bool loaded = false;
  std::vector<std::string> failed;
  // A table left half emptied (a refused write, No to a later table) is put
  // back from the copies like a failed load; No to the first table's
  // question changed nothing and ends the load as it is.
  bool changed = false;
  const bool emptied = withChart ? EmptyTablesInOrder({HozOpTable, PlScetTable, PlOstTable}, quiet, changed)
                                 : EmptyTablesInOrder({HozOpTable}, quiet, changed);
  if (emptied) {
    loaded = !withChart ? ImportJournalFromTable(fileName, *PlScetTable, *HozOpTable)
             : older    ? ImportExchangeFile(*PlScetTable, *PlOstTable, HozOpTable, fileName, quiet)
                        : ImportChartFromTable(fileName, *PlScetTable, *PlOstTable, failed, HozOpTable);
  } else if (!changed) {
    DeleteKeptCopies(note);
    return false;
  }
  if (!loaded) {
    if (!failed.empty()) {
      std::string codes;
      for (const std::string& code : failed) codes += (codes.empty() ? "" : ", ") + code;
      ShowErrorBox(nullptr, codes);
    }
    // The note stays when the copies do: the next start tries again.
    if (!PutBackKeptCopies(note)) return KeptCopiesLeft(note);
  }
  DeleteKeptCopies(note);
  NotifyChartOfAccountsChanged();
  return loaded;
}

int PutBackInterruptedDataLoads() {
  if (!PlScetTable || !HozOpTable || !PlOstTable) return 0;
  int putBack = 0;
  for (const std::string& path : DataLoadNotesIn(PlScetTable->Database)) {
    TDataLoadNote note;
    // A load still running elsewhere holds its note.
    if (!note.TakeLeft(path)) continue;
    // Ended while it was still copying: nothing was emptied, and the
    // copies may be cut short.
    if (!note.CopiesKept()) {
      DeleteKeptCopies(note);
      continue;
    }
    // Nothing to put back from: the tables stay as they are.
    if (!note.CopiesPresent()) continue;
    TDataLoadExclusiveUse exclusive;
    if (exclusive.Take()) {
      ShowErrorBox(nullptr, ResTextWith(kTextPutBackLater, {KeptCopyFiles(note)}));
      continue;
    }
    if (!PutBackKeptCopies(note)) {
      KeptCopiesLeft(note);
      continue;
    }
    ShowInfoBox(nullptr, ResTextWith(kTextPutBack, {KeptCopyFiles(note)}));
    DeleteKeptCopies(note);
    ++putBack;
  }
  if (putBack > 0) NotifyChartOfAccountsChanged();
  return putBack;
}
