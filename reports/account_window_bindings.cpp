#include "reports/account_window_bindings.h"

#include "accounting/journal_services.h"
#include "reports/account_chooser.h"
#include "reports/named_value_view.h"
#include "ui/dialog.h"
#include "ui/field_services.h"

namespace {

bool SelectAccountForField(TDialog* dialog, const ShortStr& title, ShortStr& code, bool requireLeaf) {
  return SelectAccountDialog(dialog, title, code, 0, requireLeaf);
}

}  // namespace

void BindAccountWindows() {
  FieldHelpers.SelectAccount = SelectAccountForField;
  FieldHelpers.FindAccount = FindAccountForField;
  AccountingWindowHooks.OpenRequisites = [] { OpenNamedValueWindow(true); };
  AccountingWindowHooks.OpenDefinitions = [] { OpenNamedValueWindow(false); };
}
