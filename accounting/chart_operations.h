// Operations over whole branches of the chart of accounts: the type of the
// sub-accounts, a group's code change carried to its sub-accounts and their
// balances, and the group marks recomputed from the hierarchy.
#pragma once

#include <cstdint>
#include <string_view>

class TAccountRecord;
class TPlScetTable;
class TPlOstTable;
class TRootObject;

// Every account below the code gets the type bits (0 to 2); type 3 leaves
// them as they are. True when all were updated.
bool SetSubAccountsType(TPlScetTable& table, std::string_view code, std::uint16_t type);
// True when every account below the old prefix still fits in 50 characters
// with the new prefix in its place; else an error box (text 14440) names the
// prefix and the first account that would not fit.
bool CheckSubAccountsLength(TPlScetTable& table, TRootObject* owner, std::string_view oldPrefix,
                            std::string_view newPrefix);
// Every account below the old prefix takes the new prefix in its place (cut
// to 50 characters), and so does its balance record when balances are given;
// with a type (0 to 2) the accounts take its type bits in the same write.
// (A unit through the server keeps its changes from this work place's reads
// until it ends: a second pass over the accounts would read them as they
// were and write that back.)
bool RenameSubAccounts(TPlScetTable& table, TPlOstTable* balances, std::string_view oldPrefix,
                       std::string_view newPrefix, std::uint16_t type = 3);
// Every account is a group exactly when accounts lie below it. Nothing is
// done on a read-only table, or when the table cannot be locked and force is
// off. Then the program's journal is checked against the chart, and when a
// mark changed, ChartOfAccountsChangedHook runs.
bool RecomputeGroupFlags(TPlScetTable& table, bool force);
// The parent of a new account of the program's chart has just become a
// group: when postings name it, the journal's accounts are checked (they are
// moved below it); when it has an opening balance, the user may move it to
// the new account.
void AfterParentBecameGroup(TPlScetTable& table, const TAccountRecord& parent, std::string_view newCode);

// Posts the program-wide notification 50001 (the chart of accounts changed).
void NotifyChartOfAccountsChanged();
// What RecomputeGroupFlags calls after a change: NotifyChartOfAccountsChanged
// unless a test looks on.
extern void (*ChartOfAccountsChangedHook)();
