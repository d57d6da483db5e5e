// What the application shell asks of the accounting data model: the
// windows of the chart of accounts, the opening balances,
// requisites and definitions, the funds movement and moving transactions.
// Until their windows are built they are not available (nil, with a notice
// to the user).
#pragma once

#include <cstdint>

#include "core/day_number.h"
#include "core/short_str.h"

class TWindowBase;

TWindowBase* OpenChartOfAccountsWindow(const ShortStr& text, bool flag1, bool flag2);
TWindowBase* OpenOpeningBalancesWindow(const ShortStr& text, bool flag1, bool flag2);
void OpenRequisitesWindow();
void OpenDefinitionsWindow();
TWindowBase* FundsMovementCommand();
// The funds movement of an account (or of the account and a correspondent
// branch, the second code) over [first, last]; ownFilter: the window gives
// the posting filter its preset back when it closes. Nil when it did not
// open.
TWindowBase* OpenFundsMovementWindow(const ShortStr& account, const ShortStr& title, const ShortStr& second,
                                     DayNumber first, DayNumber last, uint8_t ownFilter, uint8_t flag2);
// The postings of one account moved to another, both named by the user in
// the account-pair dialog; true when moved.
bool MoveTransactionsDialog();
// Takes the chart of accounts and the opening balances (with the journal,
// the journal too) over from another database folder the user chooses.
void CopyChartFromDatabase(bool withJournal);

// The windows above the model fill these at start-up; an empty entry shows
// the notice that the window is not part of this build.
struct TAccountingWindowHooks {
  void (*OpenRequisites)() = nullptr;
  void (*OpenDefinitions)() = nullptr;
  TWindowBase* (*AskFundsMovement)() = nullptr;
  // mode 0 the chart, 1 the opening balances.
  TWindowBase* (*OpenChart)(const ShortStr& root, uint8_t mode) = nullptr;
  // The account (or, without one, the correspondent) over [first, last].
  TWindowBase* (*OpenFundsMovement)(const ShortStr& account, const ShortStr& correspondent, DayNumber first,
                                    DayNumber last, uint8_t ownFilter, uint8_t ignoreJournalNotice) = nullptr;
  // kind 0 the turnover statement, 1 the balance statement, below the code.
  TWindowBase* (*OpenStatement)(const ShortStr& code, uint8_t kind, bool atTop) = nullptr;
  void (*CopyChartFromDatabase)(bool withJournal) = nullptr;
  bool (*MoveTransactions)() = nullptr;
  // A new transaction by typical operation: true when one ran (or its run
  // failed); false without a cancel means a plain transaction.
  bool (*AddTransactionByTypicalOperation)(TWindowBase* window, bool& cancelled) = nullptr;
};
extern TAccountingWindowHooks AccountingWindowHooks;
