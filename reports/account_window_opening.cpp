/*
 * Turns an account and a choice, asked for or given as a letter, into an open window. The letter
 * path finds the account, settles the choice, takes the working period and then hands a request to
 * OpenAccountWindowOfChoice, the one place that maps choices to openers. The choice dialog may
 * rewrite the request's codes, so it has to run before the request is used. Request periods end
 * exclusively.
 */
#include "reports/account_window_opening.h"

#include <string>

#include "accounting/account_codes.h"
#include "accounting/account_dialogs.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_services.h"
#include "accounting/program_tables.h"
#include "accounting/statement_services.h"
#include "reports/account_window_shell.h"
#include "reports/record_window.h"
#include "reports/statement_view.h"

namespace {

// Empty for a top-level code.
ShortStr ParentCode(const ShortStr& code) {
  // The test keeps the prefix length from going below zero.
  const int levels = CodeLevelCount(code.View());
  return levels > 0 ? ShortStr(CodeLevelPrefix(code.View(), levels - 1)) : ShortStr();
}

}  // namespace

int ChooseAccountWindow(TWindowBase* owner, ShortStr& code, bool analytic, ShortStr& second) {
  if (PlScetTable == nullptr) return awCancelled;
  std::string chosen, source;
  const int answer = AccountListChoiceDialog(owner, *PlScetTable, code.View(), analytic, chosen, source);
  // Whatever lies outside 0 to 6 becomes awCancelled, so callers have a single value to test. The
  // caller's codes are still untouched at this point.
  if (answer < awFundsMovement || answer >= awCancelled) return awCancelled;
  // The analytic item instead of the account: the account filters it.
  if (!chosen.empty() && chosen != code.Str()) {
    second = ShortStr(source);
    code = ShortStr(chosen);
  }
  return answer;
}

TWindowBase* OpenAccountWindowOfChoice(int choice, const TAccountWindowRequest& request) {
  switch (choice) {
    case awFundsMovement:
      // The opener takes an inclusive last day, the request an exclusive end: End 101 is passed as
      // 100.
      return OpenFundsMovementWindow(request.Code, ShortStr(), request.Second, request.Start,
                                     DayNumber(request.End - 1), request.RestoreFilter ? 1 : 0, 0);
    case awRecordKind0:
    case awRecordKind0 + 1:
    case awRecordKind0 + 2:
    case awRecordKind0 + 3:
      // Answers 1 to 4 become record window kinds 0 to 3.
      return OpenRecordWindowByKind(request.Code, request.Second, request.Start, request.End, choice - awRecordKind0,
                                    false, request.RestoreFilter, request.KeepOnRefresh);
    case awTurnoverStatement:
    case awBalanceStatement: {
      // A leaf is a row of its parent's level, and the current one.
      ShortStr level = request.Code;
      // A group keeps its own code, and so does a code that is not found in the chart; only an
      // existing leaf moves up to its parent.
      if (!request.Code.Empty() && PlScetTable != nullptr)
        if (auto account = FindAccountInTable(*PlScetTable, request.Code.View()); account && !AccountIsGroup(*account))
          level = ParentCode(request.Code);
      TStatementOptions options;
      options.Code = level;
      options.AtTop = level.Empty();
      options.Kind = choice == awBalanceStatement ? 1 : 0;
      options.SecondCode = request.Second;
      options.ShowAll = request.ShowAll;
      options.RestoreFilter = request.RestoreFilter;
      options.KeepOnRefresh = request.KeepOnRefresh;
      TWindowBase* window = OpenStatementWindow(options, true);
      // The codes differ only when a leaf was replaced by its parent, and then the cursor has to
      // be put on that leaf's row.
      if (window != nullptr && !(level == request.Code)) AccountWindowGoTo(window, request.Code);
      return window;
    }
    default:
      return nullptr;
  }
}

int AccountWindowLetterChoice(std::string_view letter) {
  if (letter.empty()) return awCancelled;
  // Unsigned, because a plain char may be negative above 0x7F and would then match none of the
  // Cyrillic cases.
  unsigned char first = static_cast<unsigned char>(letter.front());
  // Code page 1251: Cyrillic lower case lies 0x20 above upper case.
  if (first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - 0x20);
  // Lower case 0xE4 becomes 0xC4 and so opens the same window as the capital.
  if (first >= 0xE0) first = static_cast<unsigned char>(first - 0x20);
  switch (first) {
    case 'D': case 0xC4: return awFundsMovement;      // Д
    case 'J': case 0xC6: return awRecordKind0;        // Ж
    case 'V': case 0xC2: return awRecordKind0 + 1;    // В
    case 'G': case 0xC3: return awRecordKind0 + 2;    // Г
    case 'M': case 0xCC: return awRecordKind0 + 3;    // М
    case 'O': case 0xCE: return awTurnoverStatement;  // О
    case 'S': case 0xD1: return awBalanceStatement;   // С
    default: return awCancelled;
  }
}

bool OpenAccountWindowByLetter(TWindowBase* host, const ShortStr& code, std::string_view letter) {
  // An unset hook counts as an enabled main window.
  if (AccountWindowShell.MainWindowEnabled && !AccountWindowShell.MainWindowEnabled()) return false;
  if (PlScetTable == nullptr) return false;
  std::unique_ptr<TAccountRecord> account = FindAccountInTable(*PlScetTable, code.View());
  if (account == nullptr) return false;
  TAccountWindowRequest request;
  request.Code = code;
  int choice = AccountWindowLetterChoice(letter);
  // An unknown or empty letter asks the user. The analytic form of the question needs both an
  // analytic account and the option bit.
  if (choice == awCancelled) {
    const bool analytic = AccountIsAnalytic(*account) && AccountWindowOption(kOptionAnalyticChoice);
    choice = ChooseAccountWindow(host, request.Code, analytic, request.Second);
    if (choice == awCancelled) return false;
  }
  // Fills the request's period; with no hook, or when it answers false, no window opens.
  if (!StatementWorkingPeriod || !StatementWorkingPeriod(request.Start, request.End)) return false;
  request.KeepOnRefresh = true;
  request.ShowAll = true;
  return OpenAccountWindowOfChoice(choice, request) != nullptr;
}
