// The accounting windows' services to the shell: the statements through
// the windows' hooks, the rest while those windows are not built.
#include "accounting/statement_services.h"

#include "accounting/account_list.h"
#include "accounting/journal_services.h"
#include "accounting/typical_operations.h"
#include "ui/service_pending.h"

// Every file of the typical-operations folder into the program-wide list.
void LoadTypicalOperationsList() {
  ShortStr folder;
  if (TypicalOperationHooks.Folder) TypicalOperationHooks.Folder(folder);
  LoadTypicalOperationsFromFolder(folder.Str());
}

int TypicalOperationsCount() { return TypicalOperationCount(); }

namespace {

TWindowBase* OpenStatement(const ShortStr& account, uint8_t kind, uint8_t atTop) {
  if (AccountingWindowHooks.OpenStatement) return AccountingWindowHooks.OpenStatement(account, kind, atTop != 0);
  ShowServicePending();
  return nullptr;
}

}  // namespace

TWindowBase* OpenTurnoverStatement(const ShortStr& account, uint8_t atTop) { return OpenStatement(account, 0, atTop); }

TWindowBase* OpenBalanceStatement(const ShortStr& account, uint8_t atTop) { return OpenStatement(account, 1, atTop); }

// The chart and statement windows move through their account list; an
// empty code leaves the window as it is.
bool AccountWindowGoTo(TWindowBase* window, const ShortStr& account) {
  if (account.Empty()) return false;
  TAccountListSource* list = AccountListOfWindow(window);
  return list != nullptr && list->ListGoToCode(account);
}

bool (*TypicalOperationsListHook)(const ShortStr& file) = nullptr;

bool OpenTypicalOperationsListWindow(const ShortStr& file) {
  if (TypicalOperationsListHook) return TypicalOperationsListHook(file);
  ShowServicePending();
  return false;
}
