// Short texts that describe an account beside its code: its type and how
// it keeps quantities.
#pragma once

#include "core/short_str.h"

class TAccountRecord;

// The type (none, active, passive, active-passive); empty without an account.
ShortStr AccountTypeText(const TAccountRecord* account);
// No quantities, quantities at a fixed price, or quantities.
ShortStr QuantityKindText(const TAccountRecord* account);
