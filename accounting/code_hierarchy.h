// Code-hierarchy queries over a table whose rows carry an account code in
// MCOD: the rows below a code, their count and the parent, by SQL (kept to
// the current user's read mask on the chart of accounts) or, while the
// chart cache is held, from the cache. Both give the same rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/short_str.h"

class TDbTable;
class TPlScetTable;
class TAccountRecord;
class TCatalogRecord;

// ForEachSubAccount modes and answers.
enum : int { kSubAccountsAll = 0, kSubAccountsDirect = 1 };
inline constexpr std::int32_t kVisitedAll = -1;
inline constexpr std::int32_t kVisitFailed = -2;

// The callback answers true to stop.
using TAccountCallback = std::function<bool(TCatalogRecord& record)>;

// The number of rows below the code at any depth (0 for a code of 50
// characters or more, and on a failure).
std::int32_t SubAccountCount(TDbTable& table, std::string_view code);
bool AccountHasSubAccounts(TDbTable& table, std::string_view code);
// Visits the rows below the code (mode 0) or its direct sub-accounts
// (mode 1; with an empty code, the first-level accounts). -1 when every row
// was visited, the ID of the row the callback stopped at, -2 on a failure.
std::int32_t ForEachSubAccount(TDbTable& table, std::string_view code, const TAccountCallback& callback, int mode);
// The number of direct sub-accounts (first-level accounts for "").
std::int32_t CountSubAccounts(TDbTable& table, std::string_view code);

// The account of the code, nil when none or not allowed by the read mask
// (the cache, while held, answers every account).
std::unique_ptr<TAccountRecord> FindAccountInTable(TPlScetTable& table, std::string_view code);
// AccountDisplayText of the account, else the code itself.
ShortStr AccountDisplayOrCode(TPlScetTable& table, std::string_view code);
// The account of the level above; nil for a top-level code.
std::unique_ptr<TAccountRecord> FindParentAccount(TPlScetTable& table, std::string_view code);

// The chart of accounts held in memory between matching calls: the first
// acquire reads the whole table (false when that fails, the count then
// unchanged), the last release drops it.
bool ChartCacheAcquire(TPlScetTable& table);
void ChartCacheRelease(TPlScetTable& table);

// One account of the cache with the lists of accounts below it (built on
// first use, for groups only).
struct TChartCacheEntry {
  std::unique_ptr<TAccountRecord> Account;
  bool ListsBuilt = false;
  std::vector<TAccountRecord*> Below;
  std::vector<TAccountRecord*> Direct;
};

class TChartCache {
 public:
  // Every account of the table, sorted by CompareAccountCodes.
  std::vector<std::unique_ptr<TChartCacheEntry>> Entries;
  TChartCacheEntry* Find(std::string_view code);
  void BuildLists(TChartCacheEntry& entry);
};
