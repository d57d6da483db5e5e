// The program's chart of accounts and journal: the global table objects of
// the open data set, nil while it is closed. The database opening sets
// them and clears them again when it closes the data set; every look-up
// here answers "none" while its table is nil.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TAccountRecord;
class TPlScetTable;
class THozOpTable;
class TPlOstTable;

extern TPlScetTable* PlScetTable;
extern THozOpTable* HozOpTable;
extern TPlOstTable* PlOstTable;

// Drops the balance caches and the turnover data when the data change
// folder or close, so that the old folder's figures are never shown.
void DropScriptBalanceCache();

// The account of the code in the program's chart (the caller owns it); nil
// for an empty code, a code the chart lacks or the user may not read, and
// while the chart is closed.
std::unique_ptr<TAccountRecord> FindProgramAccount(std::string_view code);
// The codes of the accounts of the program's chart that the user may read,
// in table order; false while the chart is closed.
bool ProgramAccountCodes(std::vector<std::string>& codes);
// The record counts of the chart of accounts, the journal and the
// journal's postings; false while the chart or the journal is closed.
bool ProgramTableCounts(std::int64_t& chart, std::int64_t& journal, std::int64_t& postings);
