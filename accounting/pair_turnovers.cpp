// Pair turnovers: the grouped query, the walk's fallback and the caches.
#include "accounting/pair_turnovers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "accounting/account_codes.h"
#include "accounting/filter_sql.h"
#include "accounting/journal_table.h"
#include "accounting/program_tables.h"
#include "accounting/turnover_data.h"
#include "accounting/posting_filter.h"
#include "accounting/work_place_filter.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"
#include "core/text_ops.h"

// Answers how much moved from one account branch to another in a period. GetPairTurnover first
// looks for a kept table of totals by debit and credit code, then tries one grouped query, and
// falls back on ComputeMovements when the query cannot give the answer. It then adds up the rows
// whose two codes lie in the branches asked for. The kept tables are found by start and end alone,
// so FreePairCaches has to be called when the postings or the journal's filter change.
uint32_t PairQueries = 0;

namespace {

// Held by pointer, so a table stays at its address while the list grows or drops others.
std::vector<std::unique_ptr<TPairCache>> Caches;
uint32_t UseCounter = 0;

// A sum the answer gives as a float in currency units, back in exact
// hundredths: the engine sums the stored hundredths exactly and divides
// once, so the nearest count of hundredths is the sum while it lies below
// 2^52 (where a double still tells neighbouring hundredths apart).
constexpr long double kExactHundredthsLimit = 4503599627370496.0L;

// Rounds to the nearest hundredth: 12.34 units become 1234. A value that is not finite, or reaches
// the limit (45035996273704.96 units), is refused, which makes the whole answer unreadable and
// sends GetPairTurnover to the walk.
bool HundredthsFromUnits(double units, Money& out) {
  if (!std::isfinite(units)) return false;
  long double hundredths = std::roundl(static_cast<long double>(units) * 100.0L);
  if (std::fabs(hundredths) >= kExactHundredthsLimit) return false;
  out = static_cast<Money>(hundredths);
  return true;
}

std::string QuotedDate(DayNumber day) {
  ShortStr text;
  BdeDatePicture(day, text);
  return "\"" + text.Str() + "\"";
}

// The rows of the answer into the cache; false on anything unreadable.
bool ReadPairAnswer(hBdeCur cursor, TPairCache& cache) {
  BdeCursorProps props{};
  // The columns are read by position, so an answer without exactly the four that PairTurnoverSql
  // selects is refused.
  if (BdeGuarded([&] { return Bde().BdeGetCursorProps(cursor, &props); }) != BDE_OK || props.fieldCount != 4)
    return false;
  std::vector<BdeFieldDesc> fields(props.fieldCount);
  if (BdeGuarded([&] { return Bde().BdeGetFieldDescs(cursor, fields.data()); }) != BDE_OK) return false;
  std::vector<uint8_t> buffer(props.recordSize ? props.recordSize : 1);
  auto text = [&](uint16_t field, std::string& out) {
    char value[512] = {};
    uint8_t blank = 0;
    // The engine numbers fields from 1, the descriptions are indexed from 0.
    if (fields[field - 1].fieldType != BDE_FLD_STRING ||
        BdeGuarded([&] { return Bde().BdeGetField(cursor, field, buffer.data(), value, &blank); }) != BDE_OK)
      return false;
    value[sizeof value - 1] = 0;
    out = blank ? std::string() : std::string(value, strnlen(value, kAccountCodeMax));
    return true;
  };
  auto number = [&](uint16_t field, double& out) {
    uint8_t value[16] = {};
    uint8_t blank = 0;
    if (BdeGuarded([&] { return Bde().BdeGetField(cursor, field, buffer.data(), value, &blank); }) != BDE_OK)
      return false;
    out = 0;
    // A blank number counts as 0, not as a failure.
    if (blank) return true;
    switch (fields[field - 1].fieldType) {
      case BDE_FLD_FLOAT: std::memcpy(&out, value, 8); return true;
      case BDE_FLD_INT32: {
        int32_t whole;
        std::memcpy(&whole, value, 4);
        out = whole;
        return true;
      }
      case BDE_FLD_INT16: {
        int16_t whole;
        std::memcpy(&whole, value, 2);
        out = whole;
        return true;
      }
      // A number of another type is not converted; it fails the read.
      default: return false;
    }
  };
  for (;;) {
    uint16_t rc = BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); });
    // Only the end of the answer is success; any other code discards the rows read so far.
    if (rc == BDE_EOF) return true;
    if (rc != BDE_OK) return false;
    std::string debit, credit;
    double units = 0, quantity = 0;
    Money sum = 0;
    if (!text(1, debit) || !text(2, credit) || !number(3, units) || !number(4, quantity) ||
        !HundredthsFromUnits(units, sum))
      return false;
    // The key has the same form as in TPairCache::Add. Amounts are added, not assigned, because
    // codes cut to kAccountCodeMax can meet in one row.
    TPairTotal& row = cache.Rows[debit + char(1) + credit];
    row.Sum += sum;
    row.Quantity += quantity;
  }
}

// Adds the cache to the list, dropping first a period never asked for again,
// else the least recently asked one.
void Keep(std::unique_ptr<TPairCache> cache) {
  if (Caches.size() >= kPairCacheLimit) {
    // Among equal stamps the table added first is dropped.
    auto lowest = std::min_element(Caches.begin(), Caches.end(),
                                   [](const auto& a, const auto& b) { return a->Stamp < b->Stamp; });
    Caches.erase(lowest);
  }
  Caches.push_back(std::move(cache));
}

}  // namespace

bool TPairCache::Add(std::string_view debit, std::string_view credit, Money sum, double quantity) {
  std::string key(debit.substr(0, kAccountCodeMax));
  key += char(1);
  key += credit.substr(0, kAccountCodeMax);
  TPairTotal& row = Rows[key];
  row.Sum += sum;
  row.Quantity += quantity;
  return true;
}

bool PairTurnoverSql(THozOpTable& journal, const TPostingFilter* filter, DayNumber start, DayNumber end,
                     std::string& statement) {
  ShortStr postings;
  if (!journal.Postings) return false;
  journal.Postings->SqlTableName(postings);
  // ReadPairAnswer depends on this order of columns: debit, credit, sum, quantity.
  statement = "SELECT p.\"DEBIT\",p.\"CREDIT\",SUM(p.\"MSUM\"),SUM(p.\"MVALUE\") FROM " + postings.Str();
  statement += " p JOIN HOZOP h ON p.OPER_NUMB=h.OPER_NUMB";
  // The end day is exclusive while BETWEEN includes both bounds, hence the day less: start 100 and
  // end 103 cover days 100 to 102.
  statement += " WHERE p.\"PROVFLAGS\"=0 AND p.\"MDATE\" BETWEEN " + QuotedDate(start) + " AND " +
               QuotedDate(DayNumber(end - 1));
  if (filter && filter->IsSwitchedOn()) {
    std::string condition;
    bool needsPostings = false, notExpressible = false;
    // A filter that cannot be put wholly into SQL refuses the statement, as a partial condition
    // would count postings the filter excludes.
    if (!JournalFilterConditions(journal, *filter, condition, needsPostings, notExpressible) || notExpressible)
      return false;
    if (!condition.empty()) statement += " AND " + condition + " ";
  }
  statement += " GROUP BY p.\"DEBIT\",p.\"CREDIT\" ORDER BY p.\"DEBIT\",p.\"CREDIT\"";
  return true;
}

// Null means that the query could not answer and the walk must; a period without postings gives an
// empty table instead.
std::unique_ptr<TPairCache> QueryPairTurnovers(DayNumber start, DayNumber end) {
  THozOpTable* journal = HozOpTable;
  // what the user may not see is left to the walk over the journal's answer
  if (!journal || !journal->Postings || UserHasAccountMask() || WorkPlacesHidden()) return nullptr;
  std::string statement;
  if (!PairTurnoverSql(*journal, journal->Filter, start, end, statement)) return nullptr;
  ++PairQueries;
  hBdeCur cursor = 0;
  if (!journal->OpenQuery(statement.c_str(), cursor) || !cursor) return nullptr;
  auto cache = std::make_unique<TPairCache>();
  bool read = ReadPairAnswer(cursor, *cache);
  // Closed before the result is judged, so a failed read does not leave the cursor open.
  CloseCursorHandle(cursor);
  if (!read) return nullptr;
  return cache;
}

bool GetPairTurnover(std::string_view debitBranch, std::string_view creditBranch, DayNumber start, DayNumber end,
                     Money& sum, double& quantity) {
  // Cleared first, so the caller gets zeros when the function returns false.
  sum = 0;
  quantity = 0;
  TPairCache* cache = nullptr;
  for (auto& kept : Caches)
    if (kept->Start == start && kept->End == end) {
      cache = kept.get();
      // Only a repeated request raises the stamp, which is what Keep goes by when it drops a
      // table.
      cache->Stamp = ++UseCounter;
      break;
    }
  if (!cache) {
    std::unique_ptr<TPairCache> made = QueryPairTurnovers(start, end);
    if (!made) {
      made = std::make_unique<TPairCache>();
      made->Computed = true;
      // After a failure nothing is kept, so the next call tries again.
      if (!ComputeMovements(start, end, kMovementBalances | kMovementPairs, nullptr, nullptr, made.get()))
        return false;
    }
    made->Start = start;
    made->End = end;
    // Taken before the move; the pointer stays good because Keep makes room before it adds the new
    // table.
    cache = made.get();
    Keep(std::move(made));
  }
  std::string from(debitBranch);
  const ShortStr upperBranch = UpperShort(ShortStr(debitBranch));
  // The rows are sorted by debit code, so the walk can start at the first key not below the branch
  // instead of at the beginning.
  for (auto row = cache->Rows.lower_bound(from); row != cache->Rows.end(); ++row) {
    const std::string& key = row->first;
    size_t split = key.find(char(1));
    std::string_view debit = std::string_view(key).substr(0, std::min(split, kAccountCodeMax));
    std::string_view credit = split == std::string::npos ? std::string_view() : std::string_view(key).substr(split + 1);
    if (!AccountCodeInBranch(debit, debitBranch)) {
      // A debit code outside the branch ends the walk only when it no longer begins with the
      // branch's characters. One that does begin with them is skipped, since codes of the branch
      // may still follow. An empty branch never ends the walk early.
      if (!UpperShort(ShortStr(debit)).View().starts_with(upperBranch.View())) break;
      continue;
    }
    if (AccountCodeInBranch(credit, creditBranch)) {
      sum += row->second.Sum;
      quantity += row->second.Quantity;
    }
  }
  return true;
}

void FreePairCaches() { Caches.clear(); }
size_t PairCacheCount() { return Caches.size(); }
// The pointer is good until the table is dropped by Keep or FreePairCaches; an index past the end
// gives null.
const TPairCache* PairCacheAt(size_t index) { return index < Caches.size() ? Caches[index].get() : nullptr; }
