/*
 * Builds the journal tests' surroundings: a journal table on the test database, optionally with a
 * chart and balances, and helpers that make transactions or read rows back. Record IDs come from a
 * counter in global state, which InstallIdCounter resets in each SetUp before the journal is
 * constructed. Derived fixtures call the base SetUp first and the base TearDown last, so the
 * tables are destroyed before the database fixture is taken down.
 */
#include "tests/accounting/journal_fixture.h"

#include "core/day_number.h"
#include "core/global_memory_stream.h"
#include "db/engine/bde_fields.h"

namespace journal_test {

int32_t NextId = 1;
std::vector<TSavedOutcome> Outcomes;

namespace {

// Hands out a block of IDs and returns its first: with NextId at 1, a request for 3 returns 1 and
// leaves NextId at 4.
int32_t CountIds(const ShortStr&, int32_t count)
{
    const int32_t id = NextId;
    NextId += count;
    return id;
}

bool RecordOutcome(const ShortStr& table, int32_t id, uint16_t result)
{
    Outcomes.push_back({table.Str(), id, result});
    return true;
}

}  // namespace

StreamPtr StreamOf(const std::string& bytes)
{
    StreamPtr stream(TGlobalMemoryStream::Init(0, 256));
    // Write is given a 16-bit count, so the bytes go in pieces of at most 32768: 70000 bytes
    // become 32768, 32768 and 4464. Empty input writes nothing.
    for (size_t at = 0; at < bytes.size(); at += 0x8000)
        stream->Write(bytes.data() + at, static_cast<uint16_t>(std::min<size_t>(0x8000, bytes.size() - at)));
    stream->Seek(0);
    return stream;
}

std::string Contents(TBaseStream& stream)
{
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    stream.Seek(0);
    stream.Read(bytes.data(), static_cast<uint16_t>(bytes.size()));
    return bytes;
}

void InstallIdCounter()
{
    NextId = 1;
    Outcomes.clear();
    // Assigning a fresh object first drops whatever services an earlier test had set.
    TableIdServices = TTableIdServices{};
    TableIdServices.AllocateEventId = &CountIds;
    TableIdServices.SaveEventResult = &RecordOutcome;
}

void JournalTest::SetUp()
{
    DbTest::SetUp();
    InstallIdCounter();
    journal = std::make_unique<THozOpTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(journal->Construct());
    day = Today();
}

void JournalTest::TearDown()
{
    journal.reset();
    DbTest::TearDown();
}

void ChartJournalTest::SetUp()
{
    JournalTest::SetUp();
    chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(chart->Construct());
    balances = std::make_unique<TPlOstTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(balances->Construct());
}

void ChartJournalTest::TearDown()
{
    balances.reset();
    chart.reset();
    JournalTest::TearDown();
}

std::unique_ptr<TTransactionRecord> JournalTest::Make(
    DayNumber date, std::vector<std::tuple<const char*, const char*, Money>> postings, const char* comment)
{
    // The transaction is not stored here; the caller changes it as needed and appends it to a
    // journal.
    auto transaction = std::make_unique<TTransactionRecord>(date);
    transaction->Comment = comment;
    for (auto& [debit, credit, sum] : postings)
        AddPosting(*transaction, debit, credit, sum);
    return transaction;
}

std::vector<std::string> JournalTest::Order()
{
    return Rows("SELECT OPER_NUMB, NUMINDATE, MDATE FROM HOZOP ORDER BY MDATE, NUMINDATE");
}

std::vector<std::string> JournalTest::PostingRows(int32_t number)
{
    return Rows("SELECT NUMINHOZ, NUMINDATE, DEBIT, CREDIT, MSUM FROM PROVOD WHERE OPER_NUMB=" + std::to_string(number) +
                " ORDER BY NUMINHOZ");
}

void JournalTest::OccupyPostingKey(DayNumber date, int numberInDate, int position, int32_t transaction)
{
    ShortStr text;
    BdeDatePicture(date, text);
    // Plain SQL goes around the journal's own append, so no ID is drawn from the counter.
    ASSERT_EQ(Sql("INSERT INTO PROVOD (MDATE, NUMINDATE, NUMINHOZ, OPER_NUMB, PROVID, DEBIT, CREDIT, MSUM, MVALUE, "
                  "PROVFLAGS) VALUES ('" + text.Str() + "', " + std::to_string(numberInDate) + ", " +
                  std::to_string(position) + ", " + std::to_string(transaction) + ", 999999, 'X', 'Y', 0, 0, 0)"),
              BDE_OK);
}

}  // namespace journal_test
