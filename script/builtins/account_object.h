// The account object of scripts (value type 9): an account of the chart
// with its opening balance, read by code, changed as properties, stored
// back with its missing parent levels or edited in the account dialog.
#pragma once

#include <memory>

#include "accounting/chart_of_accounts.h"
#include "accounting/opening_balances.h"
#include "script/runtime/object_variable.h"

class TAccountObject : public TObjectVariable {
public:
    std::unique_ptr<TAccountRecord> Account;
    std::unique_ptr<TBalanceRecord> Balance;

    bool RegisterProperties() override;
    bool Clear() override;
    // The account of the code the block names (method 1).
    bool Load(TScriptContext* run, void* block, int mode) override;

    bool FillFromRecords();
    // The properties into the records (made when missing); false after the
    // message when one cannot be made.
    bool CopyToRecords();
};

bool InstallAccountObject();
