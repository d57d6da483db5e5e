// Opening a window for an account by the user's choice or by a letter:
// the funds movement, a record window of kinds 0 to 3, the turnover or the
// balance statement.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/day_number.h"
#include "core/short_str.h"

class TWindowBase;

// The answers of the window choice.
enum : int {
  awFundsMovement = 0,
  awRecordKind0 = 1,  // to 4: record window kinds 0 to 3
  awTurnoverStatement = 5,
  awBalanceStatement = 6,
  awCancelled = 7,
};

// Asks which window to open for the code; in analytic mode the answer may
// put the analytic item into code and the account into second.
int ChooseAccountWindow(TWindowBase* owner, ShortStr& code, bool analytic, ShortStr& second);

struct TAccountWindowRequest {
  ShortStr Code;
  ShortStr Second;
  DayNumber Start = 0, End = 0;  // end exclusive
  bool RestoreFilter = false;    // the new window gives the filter back
  bool KeepOnRefresh = false;
  bool ShowAll = true;
};
// Opens the window of the answer; a statement lists the code's level below
// the request's code (which the caller chose). Nil when none opened.
TWindowBase* OpenAccountWindowOfChoice(int choice, const TAccountWindowRequest& request);

// The letter's window for the account over the working period: D/Д funds
// movement, J/Ж, V/В, G/Г, M/М record window kinds 0 to 3, O/О turnover and
// S/С balance statement with the account as a row; any other letter asks.
// False when the main window is disabled, the account does not exist or
// the choice is cancelled.
bool OpenAccountWindowByLetter(TWindowBase* host, const ShortStr& code, std::string_view letter);
// The answer a letter stands for, awCancelled for none (the user is asked).
int AccountWindowLetterChoice(std::string_view letter);
