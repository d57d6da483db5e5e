// The exchange stream form of transactions: a round trip, codes read back
// through the chart, and hostile data (cut at every length, mutated bytes).
#include <gtest/gtest.h>

#include <random>

#include "accounting/transaction_exchange.h"
#include "core/global_memory_stream.h"
#include "tests/accounting/journal_fixture.h"

using journal_test::Contents;
using journal_test::JournalTest;
using journal_test::StreamOf;
using journal_test::StreamPtr;

namespace {

std::string BytesOf(const TTransactionRecord& transaction)
{
    StreamPtr stream(TGlobalMemoryStream::Init(0, 256));
    EXPECT_TRUE(SaveTransactionExchange(*stream, transaction));
    return Contents(*stream);
}

}  // namespace

TEST_F(JournalTest, ExchangeFormRoundTripsThroughTheChart)
{
    TPlScetTable chart(db, kTableCreateIfMissing);
    ASSERT_TRUE(chart.Construct());
    for (const char* code : {"50", "60/1"}) {
        TAccountRecord account(code, 1, "");
        ASSERT_TRUE(AddAccountWithParents(chart, account));
    }
    auto t = Make(day, {{"50", "60/1", 12345}, {"99", "50", 1}}, "line one\r\nline two");
    TransactionSetDocument(*t, "DOC-0123456789-ABCDEF");
    t->WorkPlace = 4;
    t->Flags = 1;
    t->Postings[0]->Quantity = 2.5;
    t->Postings[0]->Flags = kPostingFrozen;
    const std::string bytes = BytesOf(*t);
    auto read = LoadTransactionExchange(*StreamOf(bytes), &chart);
    ASSERT_TRUE(read);
    EXPECT_EQ(TransactionGetDocument(*read), "DOC-0123456789-ABCDEF");
    EXPECT_EQ(read->Comment, t->Comment);
    EXPECT_EQ(read->Date, day);
    EXPECT_EQ(read->WorkPlace, 4);
    ASSERT_EQ(read->Postings.size(), 2u);
    EXPECT_EQ(read->Postings[0]->Quantity, 2.5);
    EXPECT_TRUE(PostingIsFrozen(*read->Postings[0]));
    EXPECT_EQ(read->Postings[1]->Debit.View(), "");  // no account 99 in the chart
    read->Postings[1]->Debit = ShortStr("99");
    EXPECT_TRUE(TransactionsEqual(*read, *t));

    // Cut at every length: no transaction, never a crash.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(LoadTransactionExchange(*StreamOf(bytes.substr(0, n)), nullptr), nullptr) << n;
    // Mutated bytes: a transaction or none, every code within 50.
    std::mt19937 random(21);
    for (int round = 0; round < 2000; ++round) {
        std::string mutated = bytes;
        for (int k = 0; k < 1 + round % 4; ++k)
            mutated[random() % mutated.size()] = static_cast<char>(random());
        if (auto any = LoadTransactionExchange(*StreamOf(mutated), nullptr)) {
            for (const auto& posting : any->Postings)
                EXPECT_LE(posting->Debit.Length(), 50);
        }
    }
}
