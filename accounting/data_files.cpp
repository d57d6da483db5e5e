// Work file names and the loading and saving of the accounting data files.
#include "accounting/data_files.h"

#include <windows.h>

#include <string>
#include <vector>

#include "accounting/chart_exchange.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/journal_exchange.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/shp_exchange.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"

namespace {

constexpr uint16_t kTextReplaceData = 14421;
constexpr uint16_t kTextEmptyJournal = 14244;
// Where the tables emptied by a load are kept until it succeeded.
constexpr const char* kChartKeep = "LDCHARTK";
constexpr const char* kJournalKeep = "LDJOURNK";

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

bool EmptyTable(TDbTable& table, bool quiet) { return quiet ? table.Empty() : table.EmptyAsk(); }

void DeleteExchangeFile(hBdeDb database, const char* name) {
  TExchangeTable table(database, name, TExchangeTable::kCreateWhenMissing);
  ShortStr path;
  table.TableFileName(path);
  table.Close();
  DeleteFileA((path.Str() + ".DBF").c_str());
  DeleteFileA(path.Str().c_str());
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

bool LoadDataFile(const ShortStr& givenName, int kind, bool quiet) {
  const ShortStr fileName = FullName(givenName);
  LastDataFileName = fileName;
  ShortStr extension;
  GetFileExt(fileName, extension);
  const bool older = !SameExtension(extension, "DBF") || (kind != kDataChart && kind != kDataJournal);
  if (!PlScetTable || !HozOpTable || !PlOstTable) return false;
  const hBdeDb database = PlScetTable->Database;
  bool loaded = false;
  if (older || kind == kDataChart) {
    if (!quiet && !ConfirmReplaceData()) return false;
    // What the load replaces is kept aside first: a file that cannot be
    // read must not leave the data set empty.
    if (!ExportChartToTable(kChartKeep, *PlScetTable, *PlOstTable) ||
        !ExportJournalToTable(kJournalKeep, *HozOpTable, true, false, true))
      return false;
    if (!EmptyTable(*HozOpTable, quiet) || !EmptyTable(*PlScetTable, quiet) || !EmptyTable(*PlOstTable, quiet))
      return false;
    std::vector<std::string> failed;
    loaded = older ? ImportExchangeFile(*PlScetTable, *PlOstTable, HozOpTable, fileName, quiet)
                   : ImportChartFromTable(fileName, *PlScetTable, *PlOstTable, failed);
    if (!loaded) {
      if (!failed.empty()) {
        std::string codes;
        for (const std::string& code : failed) codes += (codes.empty() ? "" : ", ") + code;
        ShowErrorBox(nullptr, codes);
      }
      std::vector<std::string> ignored;
      HozOpTable->Empty();
      PlScetTable->Empty();
      PlOstTable->Empty();
      ImportChartFromTable(kChartKeep, *PlScetTable, *PlOstTable, ignored);
      ImportJournalFromTable(kJournalKeep, *PlScetTable, *HozOpTable);
    }
    DeleteExchangeFile(database, kJournalKeep);
    DeleteExchangeFile(database, kChartKeep);
  } else {
    if (HozOpTable->GetRecordCount() > 0 && !quiet &&
        !AskYesNo(nullptr, LoadResString(kTextEmptyJournal).View(), BoxWarning | BoxDefaultSecond))
      return false;
    if (!ExportJournalToTable(kJournalKeep, *HozOpTable, true, false, true)) return false;
    if (!EmptyTable(*HozOpTable, true)) return false;
    loaded = ImportJournalFromTable(fileName, *PlScetTable, *HozOpTable);
    if (!loaded) {
      HozOpTable->Empty();
      ImportJournalFromTable(kJournalKeep, *PlScetTable, *HozOpTable);
    }
    DeleteExchangeFile(database, kJournalKeep);
  }
  NotifyChartOfAccountsChanged();
  return loaded;
}
