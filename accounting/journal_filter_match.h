// The posting filter's test of one transaction in memory: what the journal
// falls back on when the filter cannot be put as SQL (an inverted filter
// with conditions on postings). The journal's answer is then built by
// testing every transaction with it.
#pragma once

#include <cstdint>

#include "db/tables/bde_table.h"

struct TPostingFilter;
class TTransactionRecord;

// Whether the transaction at the position (from 0) of the unfiltered
// journal passes the filter: period, position, work place, date, document
// and content masks, posting state, then at least one posting within the
// account masks and the sum range; the outcome inverted when asked.
bool PostingFilterMatches(const TPostingFilter& filter, TTransactionRecord& transaction, int32_t position);

// The journal's filter object: the posting filter the journal follows,
// kept to the work places the current user sees.
class TJournalRecordFilter : public TRecordFilter {
 public:
  explicit TJournalRecordFilter(const TPostingFilter* const& filter) : Filter(filter) {}
  bool IsReady() const override { return Filter != nullptr; }
  bool Passes(TDbRecord& record, int32_t number) override;

 private:
  const TPostingFilter* const& Filter;
};
