// Adding an account with its opening balance from a script: directly when
// the call gives a code and a name, else through the account dialog.
#include <memory>

#include "accounting/account_dialog.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/turnover_data.h"
#include "script/builtins/accounting_forms.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_errors.h"
#include "script/runtime/script_module.h"
#include "script/runtime/window_waits.h"
#include "ui/window_base.h"

namespace {

// The fixed price completes what the call left open: a price from the sum
// and quantity, a sum from quantity and price, or a quantity from the sum.
void ApplyPrice(TAddAccountArgs& args)
{
    if (args.Quantity != 0 || args.Sum != 0) {
        if (args.Price == 0)
            args.Price = PriceFromSum(args.Sum, args.Quantity);
        else if (args.Quantity != 0)
            args.Sum = AmountFromQuantityPrice(args.Quantity, args.Price);
        else
            args.Quantity = double(args.Sum) / args.Price * 0.01;
    }
}

}  // namespace

LV_PROCEDURE(ProcAddAccount)
{
    if (PlScetTable == nullptr || PlOstTable == nullptr) {
        ReportBuiltinError(run, TextAccountNotStored);
        return false;
    }
    TAddAccountArgs args = ReadAddAccountArgs(block);
    std::uint16_t flags = args.Flags;
    if (args.QuantityAccounting)
        flags |= kAccountQuantities;
    TAccountRecord account(args.Code, flags, args.Name);
    if (args.QuantityAccounting) {
        if (args.PriceGiven) {
            ApplyPrice(args);
            account.PriceType = 1;
        }
        account.FixPrice = args.Price;
        account.Unit = ShortStr(args.Unit);
    }
    TBalanceRecord balance;
    balance.Kind = BalanceKindOfAccount(account);
    balance.Sum = args.Sum;
    balance.Quantity = args.Quantity;

    TRootObject* owner = GetRunOwner(run);
    if (args.Code.empty() || args.Name.empty()) {
        if (!EditAccountDialog(dynamic_cast<TWindowBase*>(owner), account, &balance)) {
            StopRun(run);
            return true;
        }
    }
    // Without "!" an existing account is replaced only after the question;
    // a No there is the user's choice, not a failure.
    const bool ask = !args.Force;
    const bool existed = ask && PlScetTable->AccountExists(account.Code.View());
    if (!AddAccountWithParents(*PlScetTable, account, owner, ask)) {
        if (existed)
            return true;
        ReportBuiltinError(run, TextAccountNotStored);
        return false;
    }
    const bool balanceStored = SetAccountBalanceIn(*PlOstTable, account, balance.Sum, balance.Quantity, false);
    InvalidateTurnoverCache();
    NotifyAccountsChangedNow();
    if (!balanceStored) {
        ReportBuiltinError(run, TextAccountNotStored);
        return false;
    }
    return true;
}
