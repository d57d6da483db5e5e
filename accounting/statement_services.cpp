// The accounting windows' services to the shell while those windows are
// not built.
#include "accounting/statement_services.h"

#include "accounting/account_list.h"
#include "ui/service_pending.h"

// No typical-operations files are read yet: the list stays empty.
void LoadTypicalOperationsList() {}
int TypicalOperationsCount() { return 0; }

bool SaveDataDialog() {
  ShowServicePending();
  return false;
}

TWindowBase* OpenTurnoverStatement(const ShortStr&, uint8_t) {
  ShowServicePending();
  return nullptr;
}

TWindowBase* OpenBalanceStatement(const ShortStr&, uint8_t) {
  ShowServicePending();
  return nullptr;
}

TWindowBase* OpenRecordWindowByKind(const ShortStr&, const ShortStr&, DayNumber, uint16_t, int, DayNumber) {
  ShowServicePending();
  return nullptr;
}

bool OpenTypicalOperationFile() {
  ShowServicePending();
  return false;
}

bool NewTypicalOperationFile() {
  ShowServicePending();
  return false;
}

// The chart and statement windows move through their account list; an
// empty code leaves the window as it is.
bool AccountWindowGoTo(TWindowBase* window, const ShortStr& account) {
  if (account.Empty()) return false;
  TAccountListSource* list = AccountListOfWindow(window);
  return list != nullptr && list->ListGoToCode(account);
}

bool OpenTypicalOperationsListWindow(const ShortStr&) {
  ShowServicePending();
  return false;
}
