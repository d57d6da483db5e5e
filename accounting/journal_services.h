// What the application shell asks of the accounting data model and journal:
// the windows of the journal, the chart of accounts, the opening balances,
// requisites and definitions, the funds movement, moving transactions and
// the logged-in user. Until the model is built the windows are not
// available (nil, with a notice to the user) and nobody is logged in.
#pragma once

#include "core/short_str.h"

class TWindowBase;

TWindowBase* OpenJournalWindow();
TWindowBase* OpenChartOfAccountsWindow(const ShortStr& text, bool flag1, bool flag2);
TWindowBase* OpenOpeningBalancesWindow(const ShortStr& text, bool flag1, bool flag2);
void OpenRequisitesWindow();
void OpenDefinitionsWindow();
TWindowBase* FundsMovementCommand();
bool MoveTransactionsDialog();
// The logged-in user's name; empty when nobody is logged in.
void CurrentUserName(ShortStr& out);
