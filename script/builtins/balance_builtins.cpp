// The balance and turnover built-ins over the turnover data, the pair
// turnovers and the built-ins' balance cache.
#include "script/builtins/balance_builtins.h"

#include <string>

#include "accounting/balance_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "accounting/pair_turnovers.h"
#include "accounting/program_tables.h"
#include "accounting/turnover_data.h"
#include "core/date_text.h"
#include "core/res_text.h"
#include "script/builtins/accounting_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/runtime/diagnostics_logs.h"

namespace {

// Answers one of six sums or six quantities for an account, or a pair of accounts, over a period.
// The twelve small built-ins pass a fixed index and a quantity flag to FnBalanceValue, which has
// BalanceValue compute the number, frees the block's arguments and converts the result.
// BalanceValue reads pair turnovers when there is a correspondent, otherwise the account's
// turnover record, and the balance cache for the money balances of a group. The index order here,
// in QuantityAt and in the name texts has to stay the same.
Money SumAt(const TTurnoverRecord& t, int index)
{
    const Money sums[] = {t.OpeningDebit,   t.OpeningCredit, t.DebitTurnover,
                          t.CreditTurnover, t.ClosingDebit,  t.ClosingCredit};
    return sums[index];
}

double QuantityAt(const TTurnoverRecord& t, int index)
{
    // Same order as in SumAt. The index is not checked here; FnBalanceValue lets only 0 to 5
    // through.
    const double quantities[] = {t.OpeningDebitQuantity,   t.OpeningCreditQuantity, t.DebitTurnoverQuantity,
                                 t.CreditTurnoverQuantity, t.ClosingDebitQuantity,  t.ClosingCreditQuantity};
    return quantities[index];
}

std::string ShortDate(DayNumber day)
{
    ShortStr text;
    DayNumberToShortText(day, text);
    return text.Str();
}

// Writes the call as a script would show it: name, quoted account, quoted correspondent if there
// is one, then both dates. Index 2 with quantities takes name text 17000 + 2 + 6 = 17008.
void TraceBalanceCall(TScriptContext* run, int index, bool quantities, const TAccountRecord& account,
                      const TAccountRecord* correspondent, DayNumber start, DayNumber end)
{
    std::string line = LoadResString(BalanceBuiltinNameId(index, quantities)).Str() + "(\"" +
                       std::string(account.Code.View()) + "\", ";
    if (correspondent != nullptr)
        line += "\"" + std::string(correspondent->Code.View()) + "\", ";
    line += ShortDate(start) + ", " + ShortDate(end) + ")";
    TraceText(run, line);
}

// The value for the block's accounts and period; 0 for every miss.
long double BalanceValue(TScriptContext* run, const TBlock& b, int index, bool quantities)
{
    // Block layout: account pointer at 0, correspondent pointer at 4, start at 8, end at 10 and,
    // at 12, the flag that a correspondent was named.
    const auto* account = static_cast<const TAccountRecord*>(b.Pointer(0));
    const auto* correspondent = static_cast<const TAccountRecord*>(b.Pointer(4));
    DayNumber start = b.Date(8), end = b.Date(10);
    // The mark stands for the reporting period's own limit. A period without a first day starts at
    // day 0.
    if (start == PeriodDateMark)
        start = ReportingPeriodFirstDay() == kNoDate ? DayNumber(0) : ReportingPeriodFirstDay();
    if (end == PeriodDateMark)
        end = ReportingPeriodEndDay();
    // Has to come before the trace, which dereferences the account.
    if (account == nullptr)
        return 0;
    // Traced after the marks are replaced, so the log shows the real dates.
    if (TraceAccount())
        TraceBalanceCall(run, index, quantities, *account, correspondent, start, end);

    if (correspondent != nullptr) {
        // The credit turnover of a pair is the debit turnover the other way.
        const TAccountRecord* debit = index == 3 ? correspondent : account;
        // For index 3 with account A and correspondent B, the pair asked for is debit B, credit A;
        // for index 2 it is debit A, credit B.
        const TAccountRecord* credit = index == 3 ? account : correspondent;
        Money sum = 0;
        double quantity = 0;
        if (!GetPairTurnover(debit->Code.View(), credit->Code.View(), start, end, sum, quantity))
            return 0;
        return quantities ? quantity : MoneyToFloat(sum);
    }
    // A correspondent named but not in the chart: nothing turned over.
    if (b.Byte(12) != 0)
        return 0;
    TTurnoverRecord totals;
    if (!GetAccountTurnover(account->Code.View(), start, end, &totals))
        return 0;
    // A group's balances are its sub-accounts' debit and credit sides summed
    // apart (netted only where a level asks for it), not its own netted sum.
    const bool balance = index != 2 && index != 3;
    // Only money balances (0, 1, 4 and 5) of a group go to the cache. Its turnovers and all its
    // quantities still come from the record read above.
    if (!quantities && balance && AccountIsGroup(*account)) {
        if (PlScetTable == nullptr || !BuiltinBalanceCacheLoad(*PlScetTable))
            return 0;
        // Cleared so that the group's own netted figures cannot remain if the lookup fills nothing
        // in.
        totals = TTurnoverRecord{};
        BuiltinBalanceCacheLookup(account, totals);
    }
    return quantities ? QuantityAt(totals, index) : MoneyToFloat(SumAt(totals, index));
}

}  // namespace

bool FnBalanceValue(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type, int index,
                    bool quantities)
{
    const TBlock b(block, BalanceArgsSize);
    // An index outside 0 to 5 answers 0 and never reaches the arrays of six.
    const long double result = index >= 0 && index <= 5 ? BalanceValue(run, b, index, quantities) : 0;
    // Freed only after the value is computed, because BalanceValue reads the block, and freed for
    // a bad index as well.
    FreeBalanceArgs(block);
    return AnswerNumber(value, type, result);
}

// Indexes 0 to 5 follow the order of SumAt; false picks sums.
LV_FUNCTION(FnOpeningDebit) { return FnBalanceValue(run, block, value, type, 0, false); }
LV_FUNCTION(FnOpeningCredit) { return FnBalanceValue(run, block, value, type, 1, false); }
LV_FUNCTION(FnDebitTurnover) { return FnBalanceValue(run, block, value, type, 2, false); }
LV_FUNCTION(FnCreditTurnover) { return FnBalanceValue(run, block, value, type, 3, false); }
LV_FUNCTION(FnClosingDebit) { return FnBalanceValue(run, block, value, type, 4, false); }
LV_FUNCTION(FnClosingCredit) { return FnBalanceValue(run, block, value, type, 5, false); }
// The same six indexes again, with true for quantities, which moves the name texts to 17006 to
// 17011.
LV_FUNCTION(FnOpeningDebitQuantity) { return FnBalanceValue(run, block, value, type, 0, true); }
LV_FUNCTION(FnOpeningCreditQuantity) { return FnBalanceValue(run, block, value, type, 1, true); }
LV_FUNCTION(FnDebitTurnoverQuantity) { return FnBalanceValue(run, block, value, type, 2, true); }
LV_FUNCTION(FnCreditTurnoverQuantity) { return FnBalanceValue(run, block, value, type, 3, true); }
LV_FUNCTION(FnClosingDebitQuantity) { return FnBalanceValue(run, block, value, type, 4, true); }
LV_FUNCTION(FnClosingCreditQuantity) { return FnBalanceValue(run, block, value, type, 5, true); }
