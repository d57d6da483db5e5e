// The rules a posting's accounts and amounts follow while it is edited: the
// unit and fixed price the two accounts agree on, and sum, quantity and
// price kept consistent after the user changed one of them.
#pragma once

#include "accounting/money.h"
#include "core/short_str.h"

class TAccountRecord;
class TRootObject;

struct TPostingUnits {
  ShortStr Unit = "-";  // "-" while no account keeps quantities
  bool UnitKnown = false;
  bool Fixed = false;
  double FixedPrice = 0;
};

// The debit account, then the credit account: the first that keeps
// quantities gives the unit; a second unit that differs is asked about
// (14258, OK/Cancel: Cancel refuses) when questions are allowed, else the
// first stays. Two fixed prices that differ refuse (error 14257 when
// questions are allowed). Missing accounts change nothing.
bool CheckPostingUnits(TRootObject* owner, const TAccountRecord* debit, const TAccountRecord* credit, bool ask,
                       TPostingUnits& out);

enum class TPostingField { None, Sum, Quantity, Price };

struct TPostingAmounts {
  Money Sum = 0;
  double Quantity = 0;
  double Price = 0;
  bool SumEmpty = false, QuantityEmpty = false, PriceEmpty = false;
  bool SumEntered = false;  // the user typed the sum (it is not derived)
};

// Recomputes the fields the changed one drives (S sum, Q quantity, P price):
//   changed   free price                              fixed price
//   sum       P = S / Q when Q is not 0 (sum given)   Q = S / P when P is not 0
//   quantity  P = S / Q when P is 0 or S entered,     S = Q * P when P is not 0
//             else S = Q * P
//   price     S = Q * P when P and Q are not 0;       -
//             Q = S / P when Q is 0 and S is not
//   none      -                                       Q = S / P when P, S are not 0;
//                                                     S = Q * P when P is 0
// Nothing happens while the quantity is empty and the price is not.
void BalancePostingAmounts(TPostingAmounts& amounts, TPostingField changed, bool fixedPrice);
