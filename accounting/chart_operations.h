// Operations over whole branches of the chart of accounts: the type of the
// sub-accounts, a group's code change carried to its sub-accounts and their
// balances, and the group marks recomputed from the hierarchy.
#pragma once

#include <cstdint>
#include <string_view>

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
// to 50 characters), and so does its balance record when balances are given.
bool RenameSubAccounts(TPlScetTable& table, TPlOstTable* balances, std::string_view oldPrefix,
                       std::string_view newPrefix);
// Every account is a group exactly when accounts lie below it. Nothing is
// done on a read-only table, or when the table cannot be locked and force is
// off. When a mark changed, ChartOfAccountsChangedHook runs.
bool RecomputeGroupFlags(TPlScetTable& table, bool force);

// Posts the program-wide notification 50001 (the chart of accounts changed).
void NotifyChartOfAccountsChanged();
// What RecomputeGroupFlags calls after a change: NotifyChartOfAccountsChanged
// unless a test looks on.
extern void (*ChartOfAccountsChangedHook)();
