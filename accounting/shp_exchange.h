// The exchange files of older program versions read into the program's
// tables and written from them.
#pragma once

#include <functional>
#include <string>

#include "accounting/shp_format.h"
#include "core/day_number.h"
#include "core/short_str.h"

class TPlScetTable;
class TPlOstTable;
class THozOpTable;
struct TExportOptions;
class TAccountRecord;

// What the exchange files take from the running program's settings.
struct TShpHost {
  std::function<DayNumber()> WorkingDate;
  // The configured exchange password in its stored form.
  std::function<ShortStr()> ExchangePassword;
};
extern TShpHost ShpHost;

// Reads the file into the tables, which the caller has emptied; true when
// the whole file was read. False after saying why: the caller then puts
// its tables back (a file is taken whole or not at all). Without a journal
// only the accounts are read.
bool ImportExchangeFile(TPlScetTable& chart, TPlOstTable& balances, THozOpTable* journal, const ShortStr& fileName,
                        bool quiet);

// Writes the chart with its opening balances and the journal (with
// selection only the transactions the journal's list shows) to a new file
// beside the target, then the target becomes its ".BAK" and the new file
// takes its name. Versions 2.0, 3.0 and 8.5.
bool WriteExchangeFile(TShpVersion version, TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal,
                       const ShortStr& fileName, bool selection, const TExportOptions& options);

// The length limits of the 2.0 and 3.0 files: a code over 20 characters
// refuses, a name over 50 asks to be cut (in what is written).
bool CheckAccountForOldFormat(std::string& code, std::string& name);

// 8.5: a code that skips a level below the code before it in code order
// (01/02 then 01/02/03/04 with no 01/02/03) is hung under the shared levels
// with the rest joined by "_" (01/02/03_04). Pairs of old and new codes.
std::vector<std::pair<std::string, std::string>> RepairSkippedLevels(std::vector<TShpAccount>& accounts);
