// The chart of accounts on a fresh database: the hierarchy kept by adding
// and deleting accounts, and the record's fields round trip.
#include <gtest/gtest.h>

#include "accounting/chart_of_accounts.h"
#include "accounting/balance_totals_cache.h"
#include "accounting/opening_balances.h"
#include "core/global_memory_stream.h"
#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"
#include "db/engine/table_structure.h"
#include "db/tables/event_ids.h"
#include "tests/accounting/event_id_seams.h"
#include "tests/db/db_fixture.h"

namespace {

class ChartOfAccounts : public db_test::DbTest {
 protected:
  void SetUp() override
  {
      DbTest::SetUp();
      // Ids start again from 1 and the services are reset to their defaults, so nothing that an
      // earlier test set in them carries over.
      g_nextId = 1;
      TableIdServices = TTableIdServices{};
      TableIdServices.AllocateEventId = &NextEventId;
      TableIdServices.SaveEventResult = &KeepResult;
      chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(chart->Construct());
  }
  void TearDown() override
  {
      // The table works on the fixture's db, so it goes before the base class tears that down.
      chart.reset();
      DbTest::TearDown();
  }
  std::uint16_t FlagsOf(std::string_view code)
  {
      auto account = chart->FindAccount(code);
      // 0xFFFF stands for no account; it equals none of the flags the tests expect, so a missing
      // account fails the comparison instead of being dereferenced.
      return account ? account->Flags : 0xFFFF;
  }
  std::unique_ptr<TPlScetTable> chart;
};

}  // namespace

TEST_F(ChartOfAccounts, AddingAnAccountCreatesItsGroups)
{
    TAccountRecord account("01/02/03", 1, Utf8ToAnsi("Счёт"));
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    EXPECT_EQ(FlagsOf("01"), kAccountGroup | 1);
    EXPECT_EQ(FlagsOf("01/02"), kAccountGroup | 1);
    EXPECT_EQ(FlagsOf("01/02/03"), 1);
    TAccountRecord passive("01/04", 2, "");
    ASSERT_TRUE(AddAccountWithParents(*chart, passive));
    // The type bits of a group are the union of those below it: 1 from the first branch and 2 from
    // this one make 3.
    EXPECT_EQ(FlagsOf("01"), kAccountGroup | 3);
    EXPECT_EQ(chart->GetRecordCount(), 4u);
    // A blank inside a code is refused through the return value alone, without a message box.
    TAccountRecord bad("01/ 05", 1, "");
    EXPECT_FALSE(AddAccountWithParents(*chart, bad));
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(ChartOfAccounts, DeletingTheLastSubAccountClearsTheGroup)
{
    // 60 starts as an ordinary account and turns into a group when 60/1 is added. It is looked up
    // again after each delete, because the deletes change the stored row and not a record read
    // before.
    for (const char* code : {"60", "60/1", "60/2"}) {
        TAccountRecord account(code, 3, code);
        ASSERT_TRUE(AddAccountWithParents(*chart, account)) << code;
    }
    EXPECT_TRUE(AccountIsGroup(*chart->FindAccount("60")));
    auto first = chart->FindAccount("60/1");
    ASSERT_TRUE(first);
    ASSERT_TRUE(chart->DeleteRecord(*first, false));
    EXPECT_TRUE(AccountIsGroup(*chart->FindAccount("60")));
    auto second = chart->FindAccount("60/2");
    ASSERT_TRUE(chart->DeleteRecord(*second, false));
    EXPECT_FALSE(AccountIsGroup(*chart->FindAccount("60")));
}

TEST_F(ChartOfAccounts, FieldsRoundTrip)
{
    TAccountRecord account("41/1", kAccountQuantities | 1, Utf8ToAnsi("Товары"));
    account.Unit = ShortStr(Utf8ToAnsi("кг"));
    account.PriceType = 1;
    account.FixPrice = 12.5;
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    auto read = chart->FindAccount("41/1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Name.View(), account.Name.View());
    EXPECT_EQ(read->Unit.View(), account.Unit.View());
    EXPECT_EQ(read->PriceType, 1);
    EXPECT_EQ(AccountFixedPrice(*read), 12.5);
    EXPECT_TRUE(AccountIsQuantityLeaf(*read));
    EXPECT_FALSE(chart->AccountHasSubAccounts("41/1"));
    EXPECT_TRUE(chart->AccountHasSubAccounts("41"));
    EXPECT_FALSE(chart->AccountExists("41/2"));
}

TEST_F(ChartOfAccounts, OpeningBalancesGiveLevelTotals)
{
    TPlOstTable balances(db, kTableCreateIfMissing);
    ASSERT_TRUE(balances.Construct());
    for (const char* code : {"60/1", "60/2"}) {
        TAccountRecord account(code, 3, code);
        ASSERT_TRUE(AddAccountWithParents(*chart, account));
    }
    auto group = chart->FindAccount("60");
    // Adding an account that is already in the chart succeeds and leaves the group working, as the
    // totals below still sum its branches.
    ASSERT_TRUE(AddAccountWithParents(*chart, *group));
    ASSERT_TRUE(SetAccountBalanceIn(balances, *chart->FindAccount("60/1"), 10000, 0, false));
    ASSERT_TRUE(SetAccountBalanceIn(balances, *chart->FindAccount("60/2"), -3000, 0, false));
    auto plain = ReadBalanceTotals(*chart, balances);
    EXPECT_EQ(plain["60"].DebitSum, 10000);
    EXPECT_EQ(plain["60"].CreditSum, 3000);
    group = chart->FindAccount("60");
    group->Flags |= kAccountNetting;
    // The totals read the flags from the chart table, so the netting bit has to be stored before
    // it counts: 10000 less 3000 is then 7000 on debit.
    ASSERT_TRUE(chart->UpdateRecord(*group));
    auto netted = ReadBalanceTotals(*chart, balances);
    EXPECT_EQ(netted["60"].DebitSum, 7000);
    EXPECT_EQ(netted["60"].CreditSum, 0);
    // A balance set to nothing is deleted; its account then has no totals.
    ASSERT_TRUE(SetAccountBalanceIn(balances, *chart->FindAccount("60/2"), 0, 0, false));
    EXPECT_EQ(FindBalanceRecord(balances, "60/2"), nullptr);
    EXPECT_EQ(ReadBalanceTotals(*chart, balances).count("60/2"), 0u);
    auto kept = FindBalanceRecord(balances, "60/1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Sum, 10000);
    EXPECT_EQ(kept->Kind, kBalanceSum);
    // A zero balance kept as a record is not read; an active account's
    // negative balance stays a (negative) debit; the cache answers the same.
    ASSERT_TRUE(SetAccountBalanceIn(balances, *chart->FindAccount("60/2"), 0, 0, true));
    ASSERT_TRUE(FindBalanceRecord(balances, "60/2"));
    TAccountRecord active("50", 1, "50");
    ASSERT_TRUE(AddAccountWithParents(*chart, active));
    ASSERT_TRUE(SetAccountBalanceIn(balances, *chart->FindAccount("50"), -2500, 0, false));
    std::map<std::string, TBalanceTotals> read;
    ASSERT_TRUE(ReadBalanceTotals(*chart, balances, read));
    EXPECT_EQ(read.count("60/2"), 0u);
    EXPECT_EQ(read["50"].DebitSum, -2500);
    EXPECT_EQ(read["50"].CreditSum, 0);
    EXPECT_EQ(read["60"].DebitSum, 10000);
    // The cached totals are not tied to the fixture's tables, as GetBalanceTotals is given none.
    // They are dropped before building so that the answer comes from these tables, and again
    // afterwards so that no later test sees them.
    DropBalanceTotals();
    ASSERT_TRUE(BuildBalanceTotals(*chart, balances));
    TBalanceTotals cached;
    ASSERT_TRUE(GetBalanceTotals(chart->FindAccount("50").get(), cached));
    EXPECT_EQ(cached.DebitSum, -2500);
    DropBalanceTotals();
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(ChartOfAccounts, TheBalanceCacheIsASnapshotWhileOpen)
{
    TPlOstTable balances(db, kTableCreateIfMissing);
    ASSERT_TRUE(balances.Construct());
    TAccountRecord account("50", 1, "");
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    ASSERT_TRUE(SetAccountBalanceIn(balances, account, 500, 0, false));
    ASSERT_TRUE(BeginBalanceCache(balances));
    // Openings are counted, so two of them need two EndBalanceCache calls before look-ups go back
    // to the table: after the first the sum is still 500, after the second it is 700.
    ASSERT_TRUE(BeginBalanceCache(balances));
    ASSERT_TRUE(SetAccountBalanceIn(balances, account, 700, 0, false));
    EXPECT_EQ(FindBalanceRecord(balances, "50")->Sum, 500);
    EXPECT_EQ(FindBalanceRecord(balances, "51"), nullptr);
    EndBalanceCache(balances);
    EXPECT_EQ(FindBalanceRecord(balances, "50")->Sum, 500);
    EndBalanceCache(balances);
    EXPECT_EQ(FindBalanceRecord(balances, "50")->Sum, 700);
}

namespace {

decltype(bde::EngineEntries::BdeReadBlock) gRealReadBlock = nullptr;
int gBlocksBeforeFailure = 0;
// Takes the place of the engine's block read: it passes on gBlocksBeforeFailure calls and fails
// those after them. With 2, two calls go through and the third fails; with 0, the first already
// does.
uint16_t BDEAPI ReadBlockThenFail(hBdeCur cursor, uint32_t* count, void* buffer)
{
    if (gBlocksBeforeFailure-- > 0)
        return gRealReadBlock(cursor, count, buffer);
    // Anything but BDE_EOF, which a reader would take for the ordinary end of the table.
    return BDE_EOF + 1;
}

}  // namespace

// A cache whose table read stops on an engine error is not opened: its
// look-ups would answer "no balance" for the rows it never got.
TEST_F(ChartOfAccounts, ABalanceCacheThatCannotBeReadStaysClosed)
{
    TPlOstTable balances(db, kTableCreateIfMissing);
    ASSERT_TRUE(balances.Construct());
    TAccountRecord account("50", 1, "");
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    ASSERT_TRUE(SetAccountBalanceIn(balances, account, 500, 0, false));
    gRealReadBlock = Bde().BdeReadBlock;
    Bde().BdeReadBlock = &ReadBlockThenFail;
    gBlocksBeforeFailure = 0;
    const bool opened = BeginBalanceCache(balances);
    // Restored before any check, because a failed ASSERT returns from the test and would leave the
    // failing read in place for the next ones.
    Bde().BdeReadBlock = gRealReadBlock;
    db_test::Boxes.clear();  // the engine's error
    EXPECT_FALSE(opened);
    // A failed opening takes no use, so it needs no EndBalanceCache, and look-ups go on answering
    // from the table.
    EXPECT_EQ(balances.CacheUses, 0);
    EXPECT_EQ(balances.Cache, nullptr);
    ASSERT_TRUE(FindBalanceRecord(balances, "50"));
    EXPECT_EQ(FindBalanceRecord(balances, "50")->Sum, 500);
    // Read again, it opens.
    ASSERT_TRUE(BeginBalanceCache(balances));
    EXPECT_EQ(FindBalanceRecord(balances, "50")->Sum, 500);
    EndBalanceCache(balances);
    EXPECT_EQ(balances.CacheUses, 0);
}

namespace {

struct StreamDeleter {
    void operator()(TBaseStream* stream) const { DisposeObject(stream); }
};
using StreamPtr = std::unique_ptr<TBaseStream, StreamDeleter>;

StreamPtr NewStream() { return StreamPtr(TGlobalMemoryStream::Init(0, 256)); }

// Copies the whole stream and rewinds it, so the tests can read the same stream right after. The
// count passed to Read has 16 bits, so this holds for up to 65535 bytes.
std::string Bytes(TBaseStream& stream)
{
    std::string bytes(stream.Size(), '\0');
    stream.Seek(0);
    stream.Read(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
    stream.Seek(0);
    return bytes;
}

}  // namespace

// The four stream forms of an account, byte for byte where the layout is
// fixed, and back; a damaged stream is refused, never read past.
TEST(ChartAccountStreams, FormsRoundTrip)
{
    TAccountRecord goods("41/1", kAccountQuantities | kAccountGroup | 1, Utf8ToAnsi("Товары"));
    goods.Unit = ShortStr(Utf8ToAnsi("кг"));
    goods.PriceType = 1;
    goods.FixPrice = 12.5;
    TAccountRecord cash("50", 1, "Cash");
    cash.Unit = ShortStr("xx");  // kept only with quantities

    auto raw = NewStream();
    WriteAccountRaw(*raw, cash);
    std::string bytes = Bytes(*raw);
    // Code and name have fixed widths, a length byte plus 50 and 200 characters, and 15 bytes
    // follow.
    ASSERT_EQ(bytes.size(), 51u + 201u + 15u);
    // The literal is split after the length byte because a hex escape takes all hex digits that
    // follow, and 50 would become part of it.
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x02" "50", 3));
    EXPECT_EQ(bytes.substr(51, 5), std::string("\x04" "Cash", 5));
    // The flags come first, low byte first; the 13 zeros show that the unit xx was not written.
    EXPECT_EQ(bytes.substr(252), std::string("\x01\x00", 2) + std::string(13, '\0'));

    auto shortForm = NewStream();
    WriteAccountShort(*shortForm, goods);
    EXPECT_EQ(Bytes(*shortForm).size(), 5u + 7u + 15u);
    TAccountRecord back;
    ASSERT_TRUE(ReadAccountShort(*shortForm, back));
    EXPECT_EQ(back.Code.View(), "41/1");
    EXPECT_EQ(back.Unit.View(), goods.Unit.View());
    EXPECT_EQ(back.Flags, goods.Flags);
    EXPECT_EQ(back.FixPrice, 12.5);

    for (bool oem : {false, true}) {
        auto exchange = NewStream();
        ASSERT_TRUE(WriteAccountExchange(*exchange, goods, TOpeningAmounts{123456, 2.5}, oem));
        // Two records in one stream show that the reader stops exactly at the end of the first.
        ASSERT_TRUE(WriteAccountExchange(*exchange, cash, TOpeningAmounts{-700, 0}, oem));
        bytes = Bytes(*exchange);
        // name, code, 12-byte block with bit 3 for the fixed price, 22-byte block
        const std::size_t head = 7 + 5;
        // The word 0x000C is the length of the block, its own two bytes included. The flags
        // follow: 0x01 active, 0x04 quantities and 0x10 group make 0x15, and 0x08 for the fixed
        // price makes 0x1D.
        EXPECT_EQ(bytes.substr(head, 4), std::string("\x0C\x00\x1D\x00", 4));
        EXPECT_EQ(bytes.substr(head + 12, 2), std::string("\x16\x00", 2));
        // cash keeps no quantities, so its second block is just the length word, which counts
        // itself: 2.
        EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x02\x00", 2));
        TOpeningAmounts opening;
        ASSERT_TRUE(ReadAccountExchange(*exchange, back, opening, oem));
        EXPECT_EQ(back.Name.View(), goods.Name.View());
        EXPECT_EQ(back.Flags, goods.Flags);  // bit 3 taken off again
        EXPECT_EQ(back.PriceType, 1);
        EXPECT_EQ(opening.Sum, 123456);
        EXPECT_EQ(opening.Quantity, 2.5);
        ASSERT_TRUE(ReadAccountExchange(*exchange, back, opening, oem));
        EXPECT_EQ(back.Code.View(), "50");
        EXPECT_EQ(opening.Sum, -700);
        // back still held the unit of goods from the read before, so an empty unit shows that
        // reading clears it.
        EXPECT_TRUE(back.Unit.Empty());
    }

    auto old = NewStream();
    ASSERT_TRUE(WriteAccountOldExchange(*old, goods, TOpeningAmounts{123456, 2.5}, true));
    old->Seek(0);
    TOpeningAmounts opening;
    ASSERT_TRUE(ReadAccountOldExchange(*old, 3, back, opening, true));
    EXPECT_EQ(back.Name.View(), goods.Name.View());
    EXPECT_EQ(back.Unit.View(), goods.Unit.View());
    EXPECT_EQ(back.Flags, goods.Flags & 0xFF);
    EXPECT_EQ(opening.Sum, 123456);
    EXPECT_EQ(opening.Quantity, 2.5);

    // Version 0: kind and quantity bytes; version < 3 with quantities: the
    // price in hundredths makes the fixed price and the sum.
    auto v0 = NewStream();
    v0->WriteShort(ShortStr("Goods"));
    v0->WriteShort(ShortStr("41"));
    v0->WriteByte(1);  // passive
    v0->WriteByte(1);  // quantities
    // The unit is a field of four bytes: length 2, two characters and one byte of padding.
    const char unit[4] = {2, 'k', 'g', 0};
    v0->Write(unit, 4);
    const Money price = 1250;
    v0->Write(&price, 8);
    const double quantity = 3;
    v0->Write(&quantity, 8);
    v0->Seek(0);
    ASSERT_TRUE(ReadAccountOldExchange(*v0, 0, back, opening, false));
    EXPECT_EQ(back.Flags, kAccountQuantities | 2);
    EXPECT_EQ(back.PriceType, 1);
    EXPECT_EQ(back.FixPrice, 12.5);
    EXPECT_EQ(back.Unit.View(), "kg");
    // 1250 hundredths give the price 12.5, and times 3 the sum 3750.
    EXPECT_EQ(opening.Sum, 3750);

    // Every cut of a valid stream is refused.
    auto full = NewStream();
    // goods has both blocks in full, so the cuts fall inside names, length words and numbers
    // alike. The loop starts with an empty stream and stops one byte short of the whole.
    WriteAccountExchange(*full, goods, TOpeningAmounts{1, 1}, false);
    const std::string whole = Bytes(*full);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        auto part = NewStream();
        part->Write(whole.data(), static_cast<std::uint16_t>(cut));
        part->Seek(0);
        EXPECT_FALSE(ReadAccountExchange(*part, back, opening, false)) << cut;
    }
}

TEST_F(ChartOfAccounts, GroupLockTakesTheTableAndRenumberingChangesOneRow)
{
    TAccountRecord account("60/1", 1, "");
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    auto group = chart->FindAccount("60");
    ASSERT_TRUE(group);
    // A group locks the whole table, a leaf does not, and Unlock gives the table lock back.
    ASSERT_TRUE(group->Lock(nullptr, 0));
    EXPECT_TRUE(group->HoldsTableLock);
    EXPECT_TRUE(group->Unlock());
    EXPECT_FALSE(group->HoldsTableLock);
    auto leaf = chart->FindAccount("60/1");
    ASSERT_TRUE(leaf->Lock(nullptr, 0));
    EXPECT_FALSE(leaf->HoldsTableLock);
    leaf->Unlock();

    // Renumbering changes the row under the cursor and no other.
    ASSERT_EQ(Sql("INSERT INTO PLSCET (MCOD, MNAME, SCETID, MFLAGS) VALUES ('70', 'x', 500, 1)"), 0);
    ASSERT_EQ(Sql("INSERT INTO PLSCET (MCOD, MNAME, SCETID, MFLAGS) VALUES ('71', 'x', 502, 1)"), 0);
    hBdeCur cursor = 0;
    ASSERT_EQ(OpenTableCursor(chart->DriverKind, db, ShortStr("PLSCET"), cursor, false, false, ShortStr()), BDE_OK);
    std::vector<std::uint8_t> buffer;
    ASSERT_TRUE(AllocRecordBuffer(cursor, buffer));
    ASSERT_EQ(Bde().BdeSetToBegin(cursor), BDE_OK);
    bool renumbered = false;
    while (!renumbered && Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr) == BDE_OK) {
        std::int32_t id = 0;
        std::uint8_t blank = 0;
        Bde().BdeGetField(cursor, 3, buffer.data(), &id, &blank);
        if (id == 500) {
            // Renumber takes the new id before the old one and works on the row just read, so the
            // cursor must still stand on it. The loop ends right after.
            ASSERT_TRUE(chart->Renumber(cursor, buffer.data(), 501, 500));
            renumbered = true;
        }
    }
    // Closed before the check, which would return from the test and leave the cursor open.
    CloseCursorHandle(cursor);
    ASSERT_TRUE(renumbered);
    auto rows = Rows("SELECT SCETID FROM PLSCET WHERE MCOD = '70' OR MCOD = '71' ORDER BY MCOD");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "501");
    EXPECT_EQ(rows[1], "502");
}
