// The accounts of a posting whose account numbers in an exchange file are
// bad: the user names an existing account for each bad side.
#pragma once

#include <functional>
#include <string>

class TDialog;
class TPlScetTable;

struct TReplacementAccounts {
  std::string Debit, Credit;     // the codes; a bad side's is given by the user
  bool DebitBad = false, CreditBad = false;
  bool Quantities = false;       // out: an entered account keeps quantities
  // The last codes given for each side ("???" at the start of a transaction).
  std::string LastDebit = "???", LastCredit = "???";
  // Accounts not in the chart yet that are written with the postings (an
  // exchange file's own): their flags by code, -1 for a code not among them.
  std::function<int(const std::string& code)> PendingAccount;
};

// 1 when the user cancelled, 0 when every bad side names an account (the
// dialog stays until it does); the given codes become the last ones.
int AskReplacementAccounts(const std::string& title, TPlScetTable& chart, TReplacementAccounts& accounts);
// Runs once the dialog is shown (tests answer it here).
extern std::function<void(TDialog&)> ReplacementDialogShownHook;
