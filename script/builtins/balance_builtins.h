// The balance and turnover built-ins: opening balances, turnovers and
// closing balances of an account (or of a pair of accounts) for a period,
// as sums or quantities, debit and credit. A miss answers 0, never an error.
#pragma once

#include <cstdint>

#include "script/builtins/builtin_bodies.h"

// The index picks the value: 0 opening debit, 1 opening credit, 2 debit
// turnover, 3 credit turnover, 4 closing debit, 5 closing credit.
bool FnBalanceValue(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type, int index,
                    bool quantities);
// The name text of a member: 17000 + index, 6 more for quantities.
constexpr std::uint16_t BalanceBuiltinNameId(int index, bool quantities)
{
    return std::uint16_t(17000 + index + (quantities ? 6 : 0));
}

LV_FUNCTION(FnOpeningDebit);
LV_FUNCTION(FnOpeningCredit);
LV_FUNCTION(FnDebitTurnover);
LV_FUNCTION(FnCreditTurnover);
LV_FUNCTION(FnClosingDebit);
LV_FUNCTION(FnClosingCredit);
LV_FUNCTION(FnOpeningDebitQuantity);
LV_FUNCTION(FnOpeningCreditQuantity);
LV_FUNCTION(FnDebitTurnoverQuantity);
LV_FUNCTION(FnCreditTurnoverQuantity);
LV_FUNCTION(FnClosingDebitQuantity);
LV_FUNCTION(FnClosingCreditQuantity);
