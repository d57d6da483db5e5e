// The posting filter as SQL over the journal: the condition text over HOZOP
// (alias h) and PROVOD (alias p), the journal selection statement and the
// statement of the postings view. Every mask and value enters as a quoted
// literal with its quotes doubled; in a pattern only "*" is a wildcard.
#pragma once

#include <cstdint>
#include <string>

#include "accounting/posting_filter.h"
#include "core/day_number.h"

class THozOpTable;

// The last day a day number holds (31.12.2078).
constexpr DayNumber kLastDay = 65378;

struct TJournalLimits {
  DayNumber Start = 0;
  DayNumber End = kLastDay;
  DayNumber FromDate = kNoDate;
  DayNumber ToDate = kNoDate;
  int16_t FromNumber = 0;
  int16_t ToNumber = 0;
};

// The period and row-number limits of the filter; true when anything
// restricts the journal.
bool JournalPeriodLimits(THozOpTable& table, const TPostingFilter& filter, TJournalLimits& limits);
// Appends the condition (no WHERE). needsPostings when a posting-level
// condition exists; notExpressible (with no text) when it meets the inverse
// flag. False when the filter is off or a date mask cannot be read.
bool JournalFilterConditions(THozOpTable& table, const TPostingFilter& filter, std::string& out, bool& needsPostings,
                             bool& notExpressible);
// The journal's selection statement; false when none was built.
bool JournalSelectSql(THozOpTable& table, const TPostingFilter& filter, std::string& statement, bool& notExpressible);
// The postings view's statement, ordered by the sort column (2 to 5 are
// the content, debit, credit and sum) and then by the journal's order.
std::string PostingsViewSql(THozOpTable& table, int sortColumn, bool descending);
