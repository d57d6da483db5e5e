// In-place editing in the chart-of-accounts window: the accounts themselves
// in the chart (code, name, type, quantity kind and unit, stored as the
// account dialog stores them) and the opening balances (an active
// account's in its debit cell, a passive one's in its credit cell, saved as
// the balance dialog saves them).
#pragma once

#include "reports/view_cell_editor.h"

class TChartOfAccountsView;

class TAccountCellEditor : public TViewCellEditor {
 public:
  explicit TAccountCellEditor(TChartOfAccountsView* view);
  TChartOfAccountsView* Chart;
  void BuildRecordEdit() override;
  void AfterControlCreated() override;
};

// The balance page of the row's account, embedded in the view's cell
// editor; nil when the row holds no account.
TDialogLink* AttachBalancePage(TChartOfAccountsView* view, int row);
TViewCellEditor* CreateBalanceCellEditor(TChartOfAccountsView* view);

// The editor that fits the view's mode (none for the closing balances).
TViewCellEditor* CreateChartCellEditor(TChartOfAccountsView* view);
// Opens the current row's editor at the column (the row's first editable
// cell when the column has none).
void EditChartCell(TChartOfAccountsView* view, int column);
