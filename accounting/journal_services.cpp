// The accounting model's services to the shell while the model is not built.
#include "accounting/journal_services.h"

#include "ui/service_pending.h"

// Passes each request on to a function pointer in AccountingWindowHooks, so the callers here
// depend on no window code. When the entry is empty the user gets the pending notice, and
// functions with a result return nullptr or false. The chart and the opening balances share one
// entry, told apart by its mode argument.
TWindowBase* OpenChartOfAccountsWindow(const ShortStr& root, bool, bool) {
  if (AccountingWindowHooks.OpenChart) return AccountingWindowHooks.OpenChart(root, 0);
  ShowServicePending();
  return nullptr;
}

// Mode 1 selects the balances; both bool arguments are ignored.
TWindowBase* OpenOpeningBalancesWindow(const ShortStr& root, bool, bool) {
  if (AccountingWindowHooks.OpenChart) return AccountingWindowHooks.OpenChart(root, 1);
  ShowServicePending();
  return nullptr;
}

// Every member defaults to null, so an entry not yet filled leads to the notice rather than a call
// through a stray pointer.
TAccountingWindowHooks AccountingWindowHooks;

void OpenRequisitesWindow() {
  if (AccountingWindowHooks.OpenRequisites)
    AccountingWindowHooks.OpenRequisites();
  else
    ShowServicePending();
}

void OpenDefinitionsWindow() {
  if (AccountingWindowHooks.OpenDefinitions)
    AccountingWindowHooks.OpenDefinitions();
  else
    ShowServicePending();
}

TWindowBase* FundsMovementCommand() {
  if (AccountingWindowHooks.AskFundsMovement) return AccountingWindowHooks.AskFundsMovement();
  ShowServicePending();
  return nullptr;
}

// The window makes its own title from the account and the correspondent.
TWindowBase* OpenFundsMovementWindow(const ShortStr& account, const ShortStr&, const ShortStr& correspondent,
                                     DayNumber first, DayNumber last, uint8_t flag1, uint8_t flag2) {
  // The flags go on by position: flag1 arrives as ownFilter, flag2 as ignoreJournalNotice.
  if (AccountingWindowHooks.OpenFundsMovement)
    return AccountingWindowHooks.OpenFundsMovement(account, correspondent, first, last, flag1, flag2);
  ShowServicePending();
  return nullptr;
}

bool MoveTransactionsDialog() {
  if (AccountingWindowHooks.MoveTransactions) return AccountingWindowHooks.MoveTransactions();
  ShowServicePending();
  return false;
}


void CopyChartFromDatabase(bool withJournal) {
  if (AccountingWindowHooks.CopyChartFromDatabase)
    AccountingWindowHooks.CopyChartFromDatabase(withJournal);
  else
    ShowServicePending();
}
