// The accounting model's services to the shell while the model is not built.
#include "accounting/journal_services.h"

#include "ui/service_pending.h"

TWindowBase* OpenChartOfAccountsWindow(const ShortStr&, bool, bool) {
  ShowServicePending();
  return nullptr;
}

TWindowBase* OpenOpeningBalancesWindow(const ShortStr&, bool, bool) {
  ShowServicePending();
  return nullptr;
}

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
  ShowServicePending();
  return nullptr;
}

TWindowBase* OpenFundsMovementWindow(const ShortStr&, const ShortStr&, const ShortStr&, DayNumber, DayNumber, uint8_t,
                                     uint8_t) {
  ShowServicePending();
  return nullptr;
}

bool MoveTransactionsDialog() {
  ShowServicePending();
  return false;
}

