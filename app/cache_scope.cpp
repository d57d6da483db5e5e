// The cache scope over the program-wide account and balance caches.
#include "app/cache_scope.h"

#include <new>

CacheScopeServices CacheScopeCaches;

// Gives nullptr when memory runs out, with no cache opened. A held flag takes the opener's own
// answer, so a cache whose opener said no is not closed later.
TCacheScope* TCacheScope::Create(bool holdAccounts, bool holdBalances) {
  auto* scope = new (std::nothrow) TCacheScope();
  if (!scope) return nullptr;
  if (holdAccounts && CacheScopeCaches.OpenAccounts) scope->AccountsHeld = CacheScopeCaches.OpenAccounts();
  if (holdBalances && CacheScopeCaches.OpenBalances) scope->BalancesHeld = CacheScopeCaches.OpenBalances();
  return scope;
}

// Closes in the reverse order of opening. The closers may throw, hence noexcept(false).
TCacheScope::~TCacheScope() noexcept(false) {
  if (BalancesHeld && CacheScopeCaches.CloseBalances) CacheScopeCaches.CloseBalances();
  if (AccountsHeld && CacheScopeCaches.CloseAccounts) CacheScopeCaches.CloseAccounts();
}
