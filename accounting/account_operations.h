// Operations that make the journal and the opening balances follow an
// account: whether postings use it, and a change of its code carried
// through the chart, the balances and the postings (with its sub-accounts
// when asked). Codes enter statements as quoted literals with their quotes
// doubled; when the engine refuses a statement the rows are changed one by
// one instead.
#pragma once

#include <string_view>

#include "accounting/money.h"

class THozOpTable;
class TAccountRecord;
class TPlScetTable;
class TPlOstTable;
class TDbTable;

// Whether a posting uses the account; with sub-accounts, for an account
// that has them, whether a posting uses an account below it.
bool AccountHasPostings(TPlScetTable& chart, THozOpTable& journal, std::string_view code, bool withSubAccounts);
// Gives every posting of the old code (and, with sub-accounts, of the codes
// below it) the new code in place of the old prefix; true when done or
// nothing was to do. The postings table is locked meanwhile.
bool ChangeAccountCodeInPostings(THozOpTable& journal, std::string_view oldCode, std::string_view newCode,
                                 bool withSubAccounts);
// The same for the code column of the opening balances or the chart.
bool ChangeAccountCodeInTable(TDbTable& table, std::string_view oldCode, std::string_view newCode, bool withSubAccounts);
// The account (with its sub-accounts) takes the new code in the chart, the
// balances and the postings. False when the new code is not valid or is
// taken, or a step failed.
bool ChangeAccountCode(TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal, std::string_view oldCode,
                       std::string_view newCode);
// Moves the balance of one account onto another (added to or replacing its
// own) and deletes the first; true also when there was nothing to move. A
// destination without a balance gets one of its account's kind (of the
// source's when the account is not given); a sum-only balance takes no
// quantity.
bool MoveBalanceToAccount(TPlOstTable& balances, std::string_view fromCode, std::string_view toCode, bool add,
                          const TAccountRecord* destination = nullptr);

// The quote character the code can stand between in a statement (the
// double quote unless the code holds one); 0, after the warning naming the
// code, when it holds both kinds. Our own statements double the quote
// inside a literal and need no such choice.
char PickQuoteCharOrWarn(std::string_view code);

// What the postings of an account with a fixed price say against that
// price (the account record carries the new one). For each posting whose
// other side has a different fixed price a notice naming the transaction
// is queued. True at once for an account without a fixed price; false when
// the user stopped the scan (the notices are shown then) or it failed.
bool CheckAccountPostingPrices(TPlScetTable& chart, THozOpTable& journal, const TAccountRecord& account,
                               bool& sumsWithoutQuantity, bool& quantitiesWithoutSum, bool& pricesDiffer);
// Recomputes the postings of an account with a fixed price P: mode 1 sets
// each quantity to sum / P (0 when P is 0), any other mode each sum to
// quantity x P. One statement; record by record when the engine refuses it.
bool RepriceAccountPostingsSql(THozOpTable& journal, const TAccountRecord& account, int mode);
// The record-by-record form of the same change.
bool RepriceAccountPostingsByRecords(THozOpTable& journal, const TAccountRecord& account, int mode);
