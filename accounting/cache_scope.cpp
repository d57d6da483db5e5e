// The cache scope over the program-wide account and balance caches.
#include "accounting/cache_scope.h"

#include <new>

#include "accounting/code_hierarchy.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"

namespace {

// A table that is not open answers false, so the scope does not count the cache as held.
bool OpenChartCache() { return PlScetTable && ChartCacheAcquire(*PlScetTable); }
void CloseChartCache() {
  // Tested again, as the table pointer may have become null while the scope was alive.
  if (PlScetTable) ChartCacheRelease(*PlScetTable);
}
bool OpenBalanceCache() { return PlOstTable && BeginBalanceCache(*PlOstTable); }
void CloseBalanceCache() {
  if (PlOstTable) EndBalanceCache(*PlOstTable);
}

}  // namespace

CacheScopeServices CacheScopeCaches{&OpenChartCache, &CloseChartCache, &OpenBalanceCache, &CloseBalanceCache};

TCacheScope* TCacheScope::Create(bool holdAccounts, bool holdBalances) {
  auto* scope = new (std::nothrow) TCacheScope();
  if (!scope) return nullptr;
  // Only a true answer marks the cache as held, and the destructor goes by that mark: an open that
  // was refused is not closed.
  if (holdAccounts && CacheScopeCaches.OpenAccounts) scope->AccountsHeld = CacheScopeCaches.OpenAccounts();
  if (holdBalances && CacheScopeCaches.OpenBalances) scope->BalancesHeld = CacheScopeCaches.OpenBalances();
  return scope;
}

TCacheScope::~TCacheScope() noexcept(false) {
  // Reverse order of Create.
  if (BalancesHeld && CacheScopeCaches.CloseBalances) CacheScopeCaches.CloseBalances();
  if (AccountsHeld && CacheScopeCaches.CloseAccounts) CacheScopeCaches.CloseAccounts();
}
