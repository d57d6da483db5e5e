// When an account's fixed price changes, its postings may disagree with it:
// the user chooses whether their sums follow the quantities or their
// quantities follow the sums. The question comes before any write; the
// recomputation belongs to the writing unit of the caller.
#pragma once

class TAccountRecord;
class THozOpTable;
class TPlScetTable;
class TRootObject;

struct TPostingRecalculation {
  bool Refused = false;
  // -1 nothing to recompute, 0 sums from quantities, 1 quantities from sums
  int Mode = -1;
};

// Only for an account kept in quantities with a fixed price (the record
// carries the new price); otherwise nothing to recompute.
TPostingRecalculation AskPostingRecalculation(TRootObject* owner, TPlScetTable& chart, THozOpTable& journal,
                                              const TAccountRecord& account);
// True when nothing was to do or the postings were recomputed.
bool ApplyPostingRecalculation(THozOpTable& journal, const TAccountRecord& account,
                               const TPostingRecalculation& recalculation);
// Both; false when refused or failed.
bool OfferPostingRecalculation(TRootObject* owner, TPlScetTable& chart, THozOpTable& journal,
                               const TAccountRecord& account);
