/*
 * Plugs the account windows into function pointers that lower layers call without knowing the
 * windows. BindAccountWindows does the assigning; the helpers above it adapt a hook's plain
 * arguments to the parameter or options record that the window opener takes. Until it has run, the
 * hooks do not lead to these windows, so it belongs to start-up.
 */
#include "reports/account_window_bindings.h"

#include "accounting/account_dialogs.h"
#include "accounting/journal_services.h"
#include "reports/account_chooser.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/funds_movement_view.h"
#include "reports/journal_actions.h"
#include "reports/named_value_view.h"
#include "reports/statement_view.h"
#include "reports/zo_form.h"
#include "reports/zo_form_window.h"
#include "ui/dialog.h"
#include "ui/field_services.h"

namespace {

bool SelectAccountForField(TDialog* dialog, const ShortStr& title, ShortStr& code, bool requireLeaf) {
  return SelectAccountDialog(dialog, title, code, 0, requireLeaf);
}

TWindowBase* OpenFundsMovement(const ShortStr& account, const ShortStr& correspondent, DayNumber first,
                               DayNumber last, uint8_t ownFilter, uint8_t ignoreJournalNotice) {
  TFundsMovementParams params;
  params.Account = account;
  params.Correspondent = correspondent;
  params.First = first;
  // The caller's last day is inclusive, while After is the first day past the period: a period
  // ending on day 100 passes 101.
  params.After = DayNumber(last + 1);
  params.OwnFilter = ownFilter;
  params.IgnoreJournalNotice = ignoreJournalNotice;
  return OpenFundsMovementView(params);
}

// The account list dialog's form button: the kind's default form, edited
// over the list's accounts; the form changes only on OK.
bool EditDefaultFormOverAccounts(TWindowBase* parent, int kind, std::string_view accounts) {
  // Without the hook, or without a default form for the kind, there is nothing to edit and the
  // answer is false.
  TZOForm* form = ZOFormShellHooks.DefaultForm ? ZOFormShellHooks.DefaultForm(kind) : nullptr;
  if (form == nullptr) return false;
  // The dialog works on a copy that already carries the list's accounts, so cancelling leaves both
  // the old accounts and the other settings in place.
  TZOForm edited = *form;
  edited.Accounts = ShortStr(std::string(accounts));
  if (!EditObjectByKind(parent, &edited, kind, true)) return false;
  *form = edited;
  return true;
}

TWindowBase* OpenStatement(const ShortStr& code, uint8_t kind, bool atTop) {
  TStatementOptions options;
  options.Code = code;
  // An empty code can only mean the top level, whatever the caller's flag says.
  options.AtTop = atTop || code.Empty();
  options.Kind = kind;
  return OpenStatementWindow(options);
}

}  // namespace

void BindAccountWindows() {
  EditDefaultAccountForm = EditDefaultFormOverAccounts;
  FieldHelpers.SelectAccount = SelectAccountForField;
  FieldHelpers.FindAccount = FindAccountForField;
  AccountingWindowHooks.OpenRequisites = [] { OpenNamedValueWindow(true); };
  AccountingWindowHooks.OpenDefinitions = [] { OpenNamedValueWindow(false); };
  AccountingWindowHooks.OpenFundsMovement = OpenFundsMovement;
  AccountingWindowHooks.OpenChart = [](const ShortStr& root, uint8_t mode) { return OpenChartWindow(root, mode); };
  AccountingWindowHooks.OpenStatement = OpenStatement;
  AccountingWindowHooks.MoveTransactions = [] { return ReplaceAccountInJournal(nullptr); };
}
