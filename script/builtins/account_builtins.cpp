// The account built-ins. The argument forms have found the account (a
// missing one has failed the call already); every body disposes it.
#include "script/builtins/account_builtins.h"

#include <string>

#include "accounting/account_codes.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/turnover_data.h"
#include "core/res_text.h"
#include "script/builtins/account_lookup.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/runtime/script_module.h"

namespace {

// Answers a script's questions about one account: its name, unit, kind, prices and opening
// balance. BlockAccount takes the record whose pointer the argument block holds and disposes it
// when the body returns, so a body calls it once and uses the record before leaving. The bodies
// that take a code as text read it from the block themselves. Results go out through value and
// type, while a false return means that the call failed, which is not the same as the answer "no".
// Balances come from PlOstTable, and the price at a date from the turnover totals.
TOwnedAccount BlockAccount(void* block) { return TOwnedAccount(static_cast<TAccountRecord*>(TBlock(block, 4).Pointer(0))); }

// A logical property of the block's account; none fails the call.
bool AnswerAccountTest(void* block, ValueBuffer& value, ValueType& type, bool (*test)(const TAccountRecord&))
{
    // The test runs while the record is still owned here. Without an account the call fails
    // instead of answering a logical false.
    const TOwnedAccount account = BlockAccount(block);
    return account != nullptr && AnswerLogical(value, type, test(*account));
}

bool FlagBit(const TAccountRecord& account, std::uint16_t bit) { return (account.Flags & bit) != 0; }

// Gives nullptr both when the balance table is not open and when the account has no balance
// record; the callers answer 0 in either case.
std::unique_ptr<TBalanceRecord> OpeningBalance(const TAccountRecord& account)
{
    return PlOstTable != nullptr ? FindBalanceRecord(*PlOstTable, account.Code.View()) : nullptr;
}

// A missing first day becomes day number 0, so that FnAccountPrice still has a start for its
// interval.
DayNumber ReportingPeriodFirst()
{
    const DayNumber first = ReportingPeriodFirstDay();
    return first == kNoDate ? DayNumber(0) : first;
}

ShortStr QuotedCode(const TAccountRecord& account) { return ShortStr("\"" + std::string(account.Code.View()) + "\""); }

}  // namespace

LV_FUNCTION(FnAccountName)
{
    const TOwnedAccount account = BlockAccount(block);
    return account != nullptr && AnswerText(value, type, account->Name);
}

LV_FUNCTION(FnAccountUnit)
{
    const TOwnedAccount account = BlockAccount(block);
    // The unit is answered with at most three characters, the same limit the account object puts
    // on it.
    return account != nullptr && AnswerText(value, type, ShortStr(account->Unit.View().substr(0, 3)));
}

// The code as written, trimmed; no "*" replacement and never a message.
LV_FUNCTION(FnAccountExists)
{
    // Blanks are removed at the end only. A text of nothing but blanks becomes empty and is
    // answered false without a lookup.
    std::string code(TBlock(block, 256).Text(0).View());
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    const TOwnedAccount account(code.empty() || BuiltinHost.AccountByCode == nullptr
                                    ? nullptr
                                    : BuiltinHost.AccountByCode(code, true));
    // A missing account is an ordinary answer here, so the call succeeds either way.
    return AnswerLogical(value, type, account != nullptr);
}

LV_FUNCTION(FnAccountIsGroup) { return AnswerAccountTest(block, value, type, AccountIsGroup); }

LV_FUNCTION(FnAccountIsActive)
{
    // This bit and the passive one are tested independently: flags 0x0003 answer true to both
    // questions, flags 0 to neither.
    return AnswerAccountTest(block, value, type, [](const TAccountRecord& a) { return FlagBit(a, 0x0001); });
}

LV_FUNCTION(FnAccountIsPassive)
{
    return AnswerAccountTest(block, value, type, [](const TAccountRecord& a) { return FlagBit(a, 0x0002); });
}

LV_FUNCTION(FnAccountKeepsQuantities)
{
    return AnswerAccountTest(block, value, type, [](const TAccountRecord& a) { return FlagBit(a, kAccountQuantities); });
}

LV_FUNCTION(FnAccountHasFixedPrice) { return AnswerAccountTest(block, value, type, AccountHasFixedPrice); }

// No lookup: the levels of the code as written.
LV_FUNCTION(FnCodeLevels)
{
    return AnswerNumber(value, type, CodeLevelCount(TBlock(block, 256).Text(0).View()) + 1);
}

LV_FUNCTION(FnAccountBalanceSum)
{
    const TOwnedAccount account = BlockAccount(block);
    if (account == nullptr)
        return false;
    // A missing account has failed the call by now, but a missing balance is just the sum 0.
    const std::unique_ptr<TBalanceRecord> balance = OpeningBalance(*account);
    return AnswerNumber(value, type, MoneyToFloat(balance ? balance->SumValue() : 0));
}

LV_FUNCTION(FnAccountBalanceQuantity)
{
    const TOwnedAccount account = BlockAccount(block);
    if (account == nullptr)
        return false;
    const std::unique_ptr<TBalanceRecord> balance = OpeningBalance(*account);
    return AnswerNumber(value, type, balance ? balance->QuantityValue() : 0);
}

// The fixed price; else for a quantity leaf the price of its opening
// balance (0 without one); else 1.
LV_FUNCTION(FnAccountBalancePrice)
{
    const TOwnedAccount account = BlockAccount(block);
    if (account == nullptr)
        return false;
    // The fixed price is tried first, so it is answered even for an account without quantities.
    // FnAccountPrice tests the two in the opposite order.
    if (AccountHasFixedPrice(*account))
        return AnswerNumber(value, type, AccountFixedPrice(*account));
    // A group, or an account without quantities, has no price of its own to derive from the
    // balance and answers 1.
    if (!FlagBit(*account, kAccountQuantities) || AccountIsGroup(*account))
        return AnswerNumber(value, type, 1);
    const std::unique_ptr<TBalanceRecord> balance = OpeningBalance(*account);
    return AnswerNumber(value, type, balance ? PriceFromSum(balance->SumValue(), balance->QuantityValue()) : 0);
}

// The price from the closing balance of the reporting period's first day
// up to (not including) the date.
LV_FUNCTION(FnAccountPrice)
{
    // Six bytes: the account pointer in the first four, the date at offset 4.
    const TBlock b(block, 6);
    const TOwnedAccount account = BlockAccount(block);
    if (account == nullptr)
        return false;
    // An account without quantities answers 1 before its fixed price or the turnover is looked at.
    if (!FlagBit(*account, kAccountQuantities))
        return AnswerNumber(value, type, 1);
    if (AccountHasFixedPrice(*account))
        return AnswerNumber(value, type, AccountFixedPrice(*account));
    // Filled by GetAccountTurnover and read only after it succeeded; a failure is reported with
    // the quoted code and fails the call.
    TTurnoverRecord totals;
    if (!GetAccountTurnover(account->Code.View(), ReportingPeriodFirst(), b.Date(4), &totals)) {
        ReportBuiltinError(run, TextAccountPriceFailed, QuotedCode(*account));
        return false;
    }
    // Debit minus credit, for the sum and the quantity alike, so both have the same sign for a
    // credit balance: a credit of 300 for 3 units gives -300 and -3.
    const Money sum = totals.ClosingDebit - totals.ClosingCredit;
    const double quantity = totals.ClosingDebitQuantity - totals.ClosingCreditQuantity;
    return AnswerNumber(value, type, PriceFromSum(sum, quantity));
}

// Without a level the account's own mark; with one the mark of the
// account its code has at that level (counted from 1).
LV_FUNCTION(FnAccountIsAnalytic)
{
    const TBlock b(block, 6);
    const TOwnedAccount account = BlockAccount(block);
    if (account == nullptr)
        return false;
    // A nonzero byte 4 means that the call named no level.
    if (b.Byte(4) != 0)
        return AnswerLogical(value, type, AccountIsAnalytic(*account));
    // Level 0 is taken as 1. Scripts count levels from 1 and CodeLevelPrefix is given the level
    // less one, so levels 0 and 1 both ask for prefix 0, and level 3 for prefix 2.
    const int level = b.Byte(5) == 0 ? 1 : b.Byte(5);
    const std::string prefix = CodeLevelPrefix(account->Code.View(), level - 1);
    const TOwnedAccount upper(prefix.empty() || BuiltinHost.AccountByCode == nullptr
                                  ? nullptr
                                  : BuiltinHost.AccountByCode(prefix, true));
    // An empty prefix or a level without an account in the chart answers false and does not fail
    // the call.
    return AnswerLogical(value, type, upper != nullptr && AccountIsAnalytic(*upper));
}

LV_FUNCTION(FnSelectAccount)
{
    // The block holds the starting code at 0, a flag at 256, the mark that a title was given at
    // 257 and the title at 258; two texts of 256 bytes and two single bytes make 514.
    const TBlock b(block, 514);
    ShortStr code = b.Text(0);
    // A code that is too long fails the call here, while ExpandAccountCode would cut it.
    if (code.Length() > int(kAccountCodeMax)) {
        ReportBuiltinError(run, TextSelectCodeTooLong);
        return false;
    }
    const ShortStr title = b.Byte(257) != 0 ? b.Text(258) : LoadResString(TextSelectAccountTitle);
    // The code goes in as the starting value and holds the user's choice afterwards, so it is used
    // only when the chooser returned true.
    const bool chosen = BuiltinHost.SelectAccount != nullptr &&
                        BuiltinHost.SelectAccount(GetRunOwner(run), title, code, b.Byte(256) != 0 ? 1 : 0, false);
    // Cancelling answers an empty text; the call itself succeeds.
    return AnswerText(value, type, chosen ? code : ShortStr());
}
