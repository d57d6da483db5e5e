// The balance cache: leaves stored as met, one roll-up node per parent code,
// summed deepest level first.
#include "accounting/balance_cache.h"

#include <map>

#include "accounting/account_codes.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "ui/waiter.h"

TBalanceCache StatementBalanceCache;
TBalanceCache BuiltinBalanceCache;

namespace {

constexpr uint16_t kTextCheckingChart = 14018;
constexpr uint16_t kLoadWaiterFlags = 0x2000;

// Parent points into the map that holds the nodes. Inserting into a std::map moves no element, so
// the pointers last while the list grows.
struct TBalanceRollupNode {
  int Level = -1;
  TBalanceRollupNode* Parent = nullptr;
  bool Netted = false;
  TAccountPeriodTotals Totals;
};

// The nodes by code; the highest level inserted.
struct TRollupList {
  std::map<std::string, TBalanceRollupNode> Nodes;
  int HighestLevel = 0;
};

// Stores the account and adds it to its parent's node, making the nodes of
// the levels above; false only when storing failed.
bool BalanceCacheAddAccount(TPlScetTable& chart, const TAccountRecord& account, TCodeRecordArray<TAccountPeriodTotals>& entries,
                            TRollupList& list) {
  // A group's figures come from the roll-up, so its own record is passed over; true lets the scan
  // go on.
  if (AccountIsGroup(account)) return true;
  const std::string_view code = account.Code.View();
  TAccountMovement movement;
  GetAccountMovement(code, movement, 0);
  if (!MovementHasValues(movement, AccountIsQuantityLeaf(account))) return true;
  TAccountPeriodTotals totals;
  TurnoverRecordFromMovement(account, movement, totals);
  if (!entries.Put(code, totals)) return false;
  const int levels = CodeLevelCount(code);
  const bool untyped = AccountType(account) == 0;
  TBalanceRollupNode* deeper = nullptr;
  // Climbs from the nearest parent level to level 0; with a level count of 2 it visits 1, then 0.
  for (int k = levels - 1; k >= 0; --k) {
    const std::string parent = CodeLevelPrefix(code, k).substr(0, kAccountCodeMax);
    std::unique_ptr<TAccountRecord> parentAccount;
    // An account of type 0 climbs only through existing parents that are also type 0; the first
    // absent or typed one ends its climb.
    if (untyped) {
      parentAccount = FindAccountInTable(chart, parent);
      if (!parentAccount || AccountType(*parentAccount) != 0) break;
    }
    auto found = list.Nodes.find(parent);
    if (found == list.Nodes.end()) {
      if (!parentAccount) parentAccount = FindAccountInTable(chart, parent);
      if (!parentAccount) break;
      TBalanceRollupNode node;
      node.Level = k;
      node.Netted = (parentAccount->Flags & kAccountNetting) != 0;
      found = list.Nodes.emplace(parent, node).first;
      if (k > list.HighestLevel) list.HighestLevel = k;
    }
    TBalanceRollupNode& node = found->second;
    // Only the nearest parent takes the leaf's amounts. Higher nodes get them through Parent in
    // CodeTreeRollUp; adding them here as well would count them twice.
    if (k == levels - 1) AddPeriodTotals(node.Totals, totals);
    if (deeper) deeper->Parent = &node;
    deeper = &node;
  }
  return true;
}

// Deepest level first: a node is complete before it is netted and passed on.
void CodeTreeRollUp(TRollupList& list) {
  for (int level = list.HighestLevel; level >= 0; --level)
    for (auto& [code, node] : list.Nodes) {
      if (node.Level != level) continue;
      // With debit 100 and credit 30 on a closing pair, a netted node keeps debit 70 and hands
      // that up; without netting both sides go up.
      if (node.Netted) NetPeriodTotals(node.Totals);
      if (node.Parent) AddPeriodTotals(node.Parent->Totals, node.Totals);
    }
}

}  // namespace

void NetPeriodTotals(TAccountPeriodTotals& totals) { NetTurnoverRecordBalances(totals); }
void AddPeriodTotals(TAccountPeriodTotals& target, const TAccountPeriodTotals& source) {
  AddTurnoverRecords(target, source);
}

bool BalanceCacheBuild(TPlScetTable& chart, TBalanceCache& cache) {
  // A loaded cache is returned as it is, whatever chart is passed; after the turnover data change,
  // BalanceCacheReset must run first.
  if (cache.Loaded) return true;
  // Emptied before refilling, so no code from an earlier load survives.
  if (cache.Entries)
    cache.Entries->Clear();
  else
    cache.Entries = std::make_unique<TCodeRecordArray<TAccountPeriodTotals>>();
  ++cache.Builds;
  TRollupList list;
  TWaiter* waiter = ShowWaiter(1, kTextCheckingChart, kLoadWaiterFlags);
  const bool held = ChartCacheAcquire(chart);
  bool stored = true;
  // The callback answers true to stop at the first failed store; both stored and the scan result
  // must then confirm a complete pass.
  const int32_t scanned = chart.ScanRecords([&](TDbRecord& record) {
    stored = BalanceCacheAddAccount(chart, static_cast<TAccountRecord&>(record), *cache.Entries, list);
    return !stored;
  });
  if (held) ChartCacheRelease(chart);
  bool done = stored && scanned == kVisitedAll;
  if (done) {
    CodeTreeRollUp(list);
    // The group totals go in only after the roll-up, when each node is final.
    for (const auto& [code, node] : list.Nodes)
      if (!cache.Entries->Put(code, node.Totals)) {
        done = false;
        break;
      }
  }
  if (waiter) DisposeObject(waiter);
  // A failed load stays unloaded, so the next call clears the array and starts over.
  cache.Loaded = done;
  return done;
}

bool BalanceCacheLoad(TPlScetTable& chart) { return BalanceCacheBuild(chart, StatementBalanceCache); }
bool BuiltinBalanceCacheLoad(TPlScetTable& chart) { return BalanceCacheBuild(chart, BuiltinBalanceCache); }

bool BalanceCacheGetCode(const TBalanceCache& cache, std::string_view code, TAccountPeriodTotals& out) {
  out = TAccountPeriodTotals{};
  // Reads the array without looking at Loaded: after BalanceCacheReset the old figures still come
  // back until the next build, so load first.
  if (cache.Entries) cache.Entries->Get(code, out);
  return true;
}

bool BalanceCacheGet(const TBalanceCache& cache, const TAccountRecord* account, TAccountPeriodTotals& out) {
  if (!account) {
    out = TAccountPeriodTotals{};
    return true;
  }
  return BalanceCacheGetCode(cache, account->Code.View(), out);
}

bool BalanceCacheLookup(const TAccountRecord* account, TAccountPeriodTotals& out) {
  return BalanceCacheGet(StatementBalanceCache, account, out);
}

bool BuiltinBalanceCacheLookup(const TAccountRecord* account, TAccountPeriodTotals& out) {
  return BalanceCacheGet(BuiltinBalanceCache, account, out);
}

void BalanceCacheReset() {
  StatementBalanceCache.Loaded = false;
  BuiltinBalanceCache.Loaded = false;
}

void BalanceCacheFree() {
  BalanceCacheReset();
  StatementBalanceCache.Entries.reset();
  BuiltinBalanceCache.Entries.reset();
}
