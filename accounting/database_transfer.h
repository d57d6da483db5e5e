// The copy behind the transfer of the database from a date: into the
// tables of another database, the chart of accounts with every account's
// balance before the date as its opening balance, the business
// transactions from the date on with their postings, the requisites and the
// definitions. New rows are numbered by their tables from 1, or keep the
// IDs they had.
//
// Not here: the dialog, the folder choice and the switch to the new
// database (app/database_transfer_command.cpp).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/day_number.h"
#include "db/engine/bde_engine.h"

struct TTransferCounts {
  int32_t Accounts = 0;
  int32_t Balances = 0;
  int32_t Transactions = 0;
  int32_t Requisites = 0;
  int32_t Definitions = 0;
};

// Why a copy did not run or stopped.
enum class TTransferResult { Done, Restricted, Locked, WalkFailed, TablesFailed, CopyFailed, TargetHoldsTables };

// Copies the program's open data into the database of the handle. Refused
// (Restricted) while the journal shows only part of the postings: the
// balances would come from part of the journal. The chart, the balances and
// the journal are read under their read locks, so that the balances and the
// journal copied are of one moment (Locked when another work place keeps
// them locked and the user does not wait); so are the requisites and the
// definitions.
TTransferResult CopyDatabaseFrom(DayNumber date, bool keepKeys, hBdeDb target, TTransferCounts& counts);

// The whole transfer into the folder: the copy into the tables made there,
// then the folder marked as a database (its LVW.DCF holding the name). A
// folder that already holds tables is refused (TargetHoldsTables) before
// anything is written: the copy would go into them, and a failure could
// not take it out again. The folder's files are listed first; a transfer
// that fails at any step removes every file it made, so the folder is left
// as it was, never marked as a database that holds part of the data.
TTransferResult TransferIntoFolder(const std::string& folder, const std::string& databaseName, DayNumber date,
                                   bool keepKeys, TTransferCounts& counts);

// The names of the files in the folder.
std::set<std::string> FolderFiles(const std::string& folder);
// True for the files of a Paradox or dBASE table (".DB", ".DBF").
bool IsTableFile(const std::string& name);
// Deletes the files of the folder that are not among those it held before.
void RemoveFilesNotAmong(const std::string& folder, const std::set<std::string>& before);

// True when an account text names several accounts rather than one: empty,
// longer than 50 characters, or holding "*" or ";".
bool IsAccountSet(const std::string& text);
