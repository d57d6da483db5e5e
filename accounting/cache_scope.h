// A scope that keeps the chart-of-accounts cache and the balance cache open
// for a batch of look-ups (funds movement, statements): each cache is opened
// once when the scope is made and closed when it is disposed.
//
//   TCacheScope* scope = TCacheScope::Create(true, true);
//   ... many account and balance look-ups ...
//   DisposeObject(scope);
//
// The caches are those of the program-wide account and balance tables
// (CacheScopeCaches starts with them; a table that is not open opens
// nothing). A cache whose entry is unset counts as not opened.
#pragma once

#include "core/root_object.h"

struct CacheScopeServices {
  bool (*OpenAccounts)() = nullptr;
  void (*CloseAccounts)() = nullptr;
  bool (*OpenBalances)() = nullptr;
  void (*CloseBalances)() = nullptr;
};
extern CacheScopeServices CacheScopeCaches;

class TCacheScope : public TRootObject {
 public:
  // Opens the caches asked for; remembers which really opened. Nil only
  // when memory runs out.
  static TCacheScope* Create(bool holdAccounts, bool holdBalances);
  // Closes what it holds, balances first.
  ~TCacheScope() noexcept(false) override;

  bool AccountsHeld = false;
  bool BalancesHeld = false;

 private:
  TCacheScope() = default;
};
