// A fresh journal (and chart) on the test database, with record IDs from a
// counter standing in for the shared event services, which also records
// every outcome it is given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "core/stream_base.h"
#include "db/tables/event_ids.h"
#include "tests/db/db_fixture.h"

namespace journal_test {

struct TSavedOutcome {
  std::string Table;
  int32_t Id;
  uint16_t Result;
};
// Memory streams of the stream-form tests.
struct StreamDeleter {
  void operator()(TBaseStream* stream) const { DisposeObject(stream); }
};
using StreamPtr = std::unique_ptr<TBaseStream, StreamDeleter>;
// A new memory stream holding the bytes, positioned at its start.
StreamPtr StreamOf(const std::string& bytes);
// Everything the stream holds.
std::string Contents(TBaseStream& stream);

extern int32_t NextId;
extern std::vector<TSavedOutcome> Outcomes;
void InstallIdCounter();

class JournalTest : public db_test::DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A transaction on the day with postings (debit, credit, sum) appended.
  std::unique_ptr<TTransactionRecord> Make(DayNumber day, std::vector<std::tuple<const char*, const char*, Money>> postings,
                                           const char* comment = "");
  // "number:date-index" of every transaction in journal order.
  std::vector<std::string> Order();
  std::vector<std::string> PostingRows(int32_t number);
  // A PROVOD row put straight into the table at the key (date, number in
  // date, position, transaction), so that the posting written there next is
  // refused as a duplicate key.
  void OccupyPostingKey(DayNumber date, int numberInDate, int position, int32_t transaction);

  std::unique_ptr<THozOpTable> journal;
  DayNumber day = 0;
};

// The journal with a chart of accounts and opening balances beside it.
class ChartJournalTest : public JournalTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<TPlScetTable> chart;
  std::unique_ptr<TPlOstTable> balances;
};

}  // namespace journal_test
