// Turnovers between two branches of the chart for a period: the totals of
// every debit/credit pair of a period, from one grouped SQL query over the
// postings or, when the query cannot answer, from the journal walk; at most
// twelve periods kept, the least useful one dropped first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "accounting/money.h"
#include "core/day_number.h"

struct TPostingFilter;
class THozOpTable;

struct TPairTotal {
  Money Sum = 0;
  double Quantity = 0;
};

// The pair totals of one period, keyed by the debit code, the character 1
// and the credit code (byte order, so a debit branch's rows lie together).
class TPairCache {
 public:
  std::map<std::string, TPairTotal> Rows;
  uint32_t Stamp = 0;  // 0: never asked for again
  DayNumber Start = DayNumber(-1);
  DayNumber End = DayNumber(-1);
  bool Computed = false;  // filled by the walk, else the query's answer

  bool Add(std::string_view debit, std::string_view credit, Money sum, double quantity);
};

inline constexpr size_t kPairCacheLimit = 12;

// The totals from the debit branch to the credit branch for [start, end);
// false when no cache could be had.
bool GetPairTurnover(std::string_view debitBranch, std::string_view creditBranch, DayNumber start, DayNumber end,
                     Money& sum, double& quantity);
// The grouped query of the period, with the condition of the filter when
// it is active; false when the filter cannot be put as SQL.
bool PairTurnoverSql(THozOpTable& journal, const TPostingFilter* filter, DayNumber start, DayNumber end,
                     std::string& statement);
// The query's answer as a cache; nil when it cannot be made or read
// exactly, or while the user has an account mask (the query does not
// follow it).
std::unique_ptr<TPairCache> QueryPairTurnovers(DayNumber start, DayNumber end);
void FreePairCaches();
// The periods kept, in the list's order (for those who watch).
size_t PairCacheCount();
const TPairCache* PairCacheAt(size_t index);
// How many grouped queries ran.
extern uint32_t PairQueries;
