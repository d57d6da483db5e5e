// What two accounts of one posting must agree on, and the unit and price a
// posting between them suggests.
#pragma once

#include <cstddef>

#include "core/short_str.h"

class TAccountRecord;

// True when both accounts are there and may stand in one posting; false
// with the reason (cut to maxLength) when one has no type and the other
// has one, or when both have fixed prices that differ; false with an empty
// reason when an account is missing.
bool CheckAccountsCompatible(const TAccountRecord* a, const TAccountRecord* b, ShortStr& message,
                             std::size_t maxLength = 255);

// The opening balance price of an account: for a balance with quantities
// the sum over the quantity, otherwise (and while no balances are open) 0.
double AccountBalancePrice(const TAccountRecord& account);

struct TPostingPairPrice {
  ShortStr Unit;   // at most 3 characters
  ShortStr Code;   // the account whose fixed price was taken
  bool Fixed = false;
  double Price = 0;
};

// True when either account keeps quantities. The debit account is taken
// first and the credit account second, so the credit account's unit and
// fixed price win; a fixed price is never replaced by a balance price.
bool PostingPairPrice(const TAccountRecord* debit, const TAccountRecord* credit, TPostingPairPrice& out);
