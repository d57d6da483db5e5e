// The journal tables on a fresh database: numbering within a date, inserts
// in front of a transaction, the unit write (a refused posting leaves
// nothing), the posting diff-save and deletion.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "accounting/journal_write_scope.h"
#include "core/app_ini.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"
#include "tests/accounting/journal_fixture.h"

using journal_test::JournalTest;

namespace {
std::string WideCommentIni;
void WideCommentIniName(ShortStr& name) { name.Assign(WideCommentIni); }
}  // namespace

// A comment may be as wide as its column (up to 255 characters); written
// through SQL its quotes are doubled, so the literal is longer than the text.
TEST_F(JournalTest, AFullWidthCommentWithQuotesAndDashesReadsBackEqual)
{
    WideCommentIni = folder + "\\private.ini";
    std::ofstream(WideCommentIni, std::ios::binary) << "[NET]\r\nHozNameLen=255\r\n";
    const IniNameQuery saved = AppPrivateIniNameQuery;
    AppPrivateIniNameQuery = WideCommentIniName;
    journal.reset();
    ASSERT_EQ(Sql("DROP TABLE HOZOP"), BDE_OK);
    journal = std::make_unique<THozOpTable>(db, kTableCreateIfMissing);
    const bool built = journal->Construct();
    AppPrivateIniNameQuery = saved;
    ASSERT_TRUE(built);
    ASSERT_EQ(journal->CommentColumnWidth(), 255);
    std::string comment;
    while (comment.size() < 255)
        comment += "O'Neil -- ''; DROP TABLE HOZOP; ";
    comment.resize(255);
    std::string edited(comment.rbegin(), comment.rend());
    auto t = Make(day, {{"50", "51", 100}});
    t->Comment = comment;
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    auto read = journal->FindTransaction(t->Id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Comment, comment);
    read->Comment = edited;
    ASSERT_TRUE(journal->PostRecord(read.get()));
    read = journal->FindTransaction(t->Id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Comment, edited);
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}


TEST_F(JournalTest, AppendedTransactionsAreNumberedWithinTheirDate)
{
    auto a = Make(day, {{"50", "51", 10000}});
    auto b = Make(day, {{"60/1", "51", 2500}, {"60/2", "51", 7550}}, "second");
    auto c = Make(day + 1, {{"50", "62", 100}});
    ASSERT_EQ(journal->AppendRecord(a.get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(b.get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(c.get()), kInsertOk);
    EXPECT_EQ(a->NumberInDate, 0);
    EXPECT_EQ(b->NumberInDate, 1);
    EXPECT_EQ(c->NumberInDate, 0);
    auto read = journal->FindTransaction(b->Id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Comment, "second");
    EXPECT_EQ(read->AllSum, 10050);
    EXPECT_EQ(read->FirstSum, 2500);
    EXPECT_EQ(read->Frozen, 'N');
    ASSERT_EQ(read->Postings.size(), 2u);
    EXPECT_EQ(read->Postings[1]->Debit.View(), "60/2");
    EXPECT_EQ(read->Postings[1]->Sum, 7550);
    EXPECT_EQ(read->Postings[1]->NumberInTransaction, 1);
    EXPECT_EQ(read->Postings[1]->NumberInDate, 1);
    EXPECT_TRUE(TransactionsEqual(*read, *b));
    // A deleted number stays unused; the next one takes the last + 1.
    ASSERT_TRUE(journal->DeleteRecord(*read, false));
    EXPECT_TRUE(PostingRows(b->Id).empty());
    auto d = Make(day, {});
    ASSERT_EQ(journal->AppendRecord(d.get()), kInsertOk);
    EXPECT_EQ(d->NumberInDate, 1);
    auto e = Make(day, {});
    ASSERT_EQ(journal->AppendRecord(e.get()), kInsertOk);
    EXPECT_EQ(e->NumberInDate, 2);
    // Without postings the sums are 0.
    EXPECT_EQ(journal->FindTransaction(d->Id)->AllSum, 0);
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(JournalTest, InsertingBeforeShiftsTheDateOnlyWithoutAGap)
{
    std::vector<std::unique_ptr<TTransactionRecord>> rows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(Make(day, {{"50", "51", 100 * (i + 1)}}));
        ASSERT_EQ(journal->AppendRecord(rows.back().get()), kInsertOk);
    }
    auto other = Make(day + 1, {{"50", "51", 1}});
    ASSERT_EQ(journal->AppendRecord(other.get()), kInsertOk);
    // Before number 0: every transaction of the date moves up, postings too.
    auto first = Make(day, {{"01", "02", 5}});
    ASSERT_TRUE(InsertTransactionBefore(*journal, first.get(), rows[0].get()));
    EXPECT_EQ(first->NumberInDate, 0);
    EXPECT_EQ(journal->FindTransaction(rows[0]->Id)->NumberInDate, 1);
    EXPECT_EQ(journal->FindTransaction(rows[2]->Id)->NumberInDate, 3);
    EXPECT_EQ(journal->FindTransaction(rows[2]->Id)->Postings[0]->NumberInDate, 3);
    EXPECT_EQ(journal->FindTransaction(other->Id)->NumberInDate, 0);
    // A gap in front: the number below is taken and nothing moves.
    ASSERT_TRUE(journal->DeleteRecord(*journal->FindTransaction(rows[1]->Id), false));  // leaves 2 free
    auto gap = Make(day, {{"01", "02", 6}});
    ASSERT_TRUE(InsertTransactionBefore(*journal, gap.get(), journal->FindTransaction(rows[2]->Id).get()));
    EXPECT_EQ(gap->NumberInDate, 2);
    EXPECT_EQ(journal->FindTransaction(rows[2]->Id)->NumberInDate, 3);
    // Before a transaction of a later date: the end of its own date.
    auto late = Make(day, {});
    ASSERT_TRUE(InsertTransactionBefore(*journal, late.get(), other.get()));
    EXPECT_EQ(late->NumberInDate, 4);
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(JournalTest, ARefusedPostingLeavesNothing)
{
    auto kept = Make(day, {{"50", "51", 100}});
    ASSERT_EQ(journal->AppendRecord(kept.get()), kInsertOk);
    const int32_t next = journal_test::NextId;
    // The transaction takes `next` and number 1 of the date; its second
    // posting's key is taken.
    OccupyPostingKey(day, 1, 1, next);
    const auto before = Rows("SELECT OPER_NUMB, NUMINDATE FROM HOZOP ORDER BY OPER_NUMB");
    const auto postingsBefore = Rows("SELECT PROVID, NUMINDATE FROM PROVOD WHERE PROVID<999999 ORDER BY PROVID");
    journal_test::Outcomes.clear();
    auto failing = Make(day, {{"50", "51", 1}, {"50", "51", 2}});
    EXPECT_NE(journal->AppendRecord(failing.get()), kInsertOk);
    EXPECT_EQ(failing->Id, kNewRecordId);
    EXPECT_EQ(Rows("SELECT OPER_NUMB, NUMINDATE FROM HOZOP ORDER BY OPER_NUMB"), before);
    EXPECT_EQ(Rows("SELECT PROVID, NUMINDATE FROM PROVOD WHERE PROVID<999999 ORDER BY PROVID"), postingsBefore);
    // Every ID taken for it is recorded as not applied, after the rollback.
    ASSERT_EQ(journal_test::Outcomes.size(), 3u);
    for (const auto& outcome : journal_test::Outcomes)
        EXPECT_EQ(outcome.Result, kEventNotApplied) << outcome.Table << " " << outcome.Id;
    // The same failure in front of a transaction: its shift is undone too.
    db_test::Boxes.clear();
    // (a quantity that is not a number cannot be written)
    auto shifted = Make(day, {{"50", "51", 1}, {"50", "51", 2}});
    shifted->Postings[1]->Quantity = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(InsertTransactionBefore(*journal, shifted.get(), kept.get()));
    EXPECT_EQ(Rows("SELECT OPER_NUMB, NUMINDATE FROM HOZOP ORDER BY OPER_NUMB"), before);
    EXPECT_EQ(journal->FindTransaction(kept->Id)->Postings[0]->NumberInDate, 0);
    EXPECT_FALSE(db_test::Boxes.empty());  // the engine's refusal was shown
    // Afterwards the journal writes again and the outcomes are the results.
    db_test::Boxes.clear();
    journal_test::Outcomes.clear();
    auto good = Make(day, {{"50", "51", 3}});
    ASSERT_EQ(journal->AppendRecord(good.get()), kInsertOk);
    ASSERT_EQ(journal_test::Outcomes.size(), 2u);
    EXPECT_EQ(journal_test::Outcomes[0].Result, 0);
    EXPECT_EQ(journal_test::Outcomes[0].Id, good->Id);
}

TEST_F(JournalTest, UpdatingWritesOnlyWhatChanged)
{
    auto t = Make(day, {{"A", "1", 100}, {"B", "2", 200}, {"C", "3", 300}});
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    const int32_t idA = t->Postings[0]->Id, idB = t->Postings[1]->Id, idC = t->Postings[2]->Id;
    // A, B, C becomes B, A with C gone: A's row is deleted, B moves to 0,
    // A comes back as a new row, C is deleted.
    std::swap(t->Postings[0], t->Postings[1]);
    t->Postings.pop_back();
    t->Comment = "edited";
    ASSERT_TRUE(journal->UpdateRecord(*t));
    auto read = journal->FindTransaction(t->Id);
    ASSERT_EQ(read->Postings.size(), 2u);
    EXPECT_EQ(read->Postings[0]->Id, idB);
    EXPECT_EQ(read->Postings[0]->Debit.View(), "B");
    EXPECT_EQ(read->Postings[1]->Debit.View(), "A");
    EXPECT_NE(read->Postings[1]->Id, idA);
    EXPECT_EQ(read->Comment, "edited");
    EXPECT_EQ(read->AllSum, 300);
    EXPECT_EQ(read->FirstSum, 200);
    EXPECT_EQ(Rows("SELECT PROVID FROM PROVOD WHERE PROVID=" + std::to_string(idC)).size(), 0u);
    // An unchanged save writes the row only; a frozen posting marks it.
    const int32_t idsBefore = journal_test::NextId;
    read->Postings[1]->Flags |= kPostingFrozen;
    ASSERT_TRUE(journal->UpdateRecord(*read));
    EXPECT_EQ(journal->FindTransaction(t->Id)->Frozen, 'H');
    EXPECT_EQ(journal->FindTransaction(t->Id)->Postings[1]->Id, read->Postings[1]->Id);
    EXPECT_GT(journal_test::NextId, idsBefore);
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

// The only transaction of a day moved to an empty day keeps its number
// within the date (0), and its postings still go with it.
TEST_F(JournalTest, AMovedTransactionTakesItsPostingsAlongWhenItsNumberStays)
{
    auto t = Make(day, {{"A", "1", 100}, {"B", "2", 200}});
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    auto read = journal->FindTransaction(t->Id);
    read->Date = DayNumber(day + 7);
    ASSERT_TRUE(AssignNextNumberInDate(*journal, *read));
    ASSERT_EQ(read->NumberInDate, 0);
    ASSERT_TRUE(journal->UpdateRecord(*read));
    ShortStr moved;
    BdeDatePicture(DayNumber(day + 7), moved);
    EXPECT_EQ(Rows("SELECT DEBIT FROM PROVOD WHERE MDATE='" + moved.Str() + "' ORDER BY NUMINHOZ"),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(journal->FindTransaction(t->Id)->Postings.size(), 2u);
}

TEST(JournalRecords, FrozenMarksDocumentsAndCommentLines)
{
    TTransactionRecord t(100);
    AddPosting(t, "1", "2", 1);
    AddPosting(t, "1", "2", 2);
    AddPosting(t, "1", "2", 3);
    EXPECT_EQ(ComputeFrozenMark(t), 0);
    EXPECT_EQ(t.Frozen, 'N');
    t.Postings[0]->Flags = t.Postings[2]->Flags = kPostingFrozen;
    EXPECT_EQ(ComputeFrozenMark(t), 1);
    EXPECT_EQ(t.Frozen, 'H');
    t.Postings[1]->Flags = kPostingFrozen;
    EXPECT_EQ(ComputeFrozenMark(t), 2);
    EXPECT_TRUE(AllPostingsFrozen(t));
    t.Postings.clear();  // without postings the mark is kept
    EXPECT_EQ(ComputeFrozenMark(t), 2);
    EXPECT_EQ(ComputeAllSum(t), 0);

    const std::string document = "0123456789ABCDEFGHIJ";
    TransactionSetDocument(t, document);
    EXPECT_EQ(t.Document.View(), "0123456789ABCDE");
    EXPECT_EQ(TransactionGetDocument(t), document);
    TransactionSetDocument(t, "short");
    EXPECT_TRUE(t.DocumentOverflow.empty());

    t.Comment = "one\r\ntwo\r\nthree";
    EXPECT_EQ(TransactionCommentLine(t, 0), "one");
    EXPECT_EQ(TransactionCommentLine(t, 1), "two");
    EXPECT_EQ(TransactionCommentLine(t, 2), "three");
    EXPECT_EQ(TransactionCommentLine(t, 7), "one");
}

TEST_F(JournalTest, RenumberingChangesExactlyTheOneRow)
{
    auto a = Make(day, {{"50", "51", 1}});
    auto b = Make(day, {{"50", "51", 2}});
    ASSERT_EQ(journal->AppendRecord(a.get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(b.get()), kInsertOk);
    // b's row comes to carry a's number, as a damaged journal may.
    ASSERT_EQ(Sql("UPDATE HOZOP SET OPER_NUMB=" + std::to_string(a->Id) + " WHERE NUMINDATE=1"), BDE_OK);
    auto renumber = [&](const std::string& where, int32_t newId, int32_t oldId) {
        hBdeCur cursor = 0;
        EXPECT_TRUE(journal->OpenQuery(("SELECT * FROM HOZOP WHERE " + where).c_str(), cursor));
        std::vector<uint8_t> buffer;
        AllocRecordBuffer(cursor, buffer);
        EXPECT_EQ(Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr), BDE_OK);
        const bool done = ChangeTransactionId(*journal, cursor, buffer.data(), newId, oldId);
        CloseCursorHandle(cursor);
        return done;
    };
    EXPECT_FALSE(renumber("NUMINDATE=1", 500, a->Id + 1000));  // not the number the row holds
    ASSERT_TRUE(renumber("NUMINDATE=1", 500, a->Id));
    EXPECT_EQ(Order(), (std::vector<std::string>{std::to_string(a->Id) + "|0|" + Rows("SELECT MDATE FROM HOZOP")[0],
                                                 "500|1|" + Rows("SELECT MDATE FROM HOZOP")[0]}));
    // Two rows alike in every key column (a dBASE journal's key is not
    // unique): the change would reach both, so it is not made.
    journal.reset();
    journal = std::make_unique<THozOpTable>(db, kTableCreateIfMissing | kTableDbase);
    ASSERT_TRUE(journal->Construct());
    auto c = Make(day, {});
    ASSERT_EQ(journal->AppendRecord(c.get()), kInsertOk);
    ASSERT_EQ(Sql("INSERT INTO \"HOZOP.DBF\" SELECT * FROM \"HOZOP.DBF\""), BDE_OK);
    hBdeCur cursor = 0;
    ASSERT_TRUE(journal->OpenQuery("SELECT * FROM \"HOZOP.DBF\"", cursor));
    std::vector<uint8_t> buffer;
    AllocRecordBuffer(cursor, buffer);
    ASSERT_EQ(Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr), BDE_OK);
    EXPECT_FALSE(ChangeTransactionId(*journal, cursor, buffer.data(), 900, c->Id));
    CloseCursorHandle(cursor);
    EXPECT_EQ(Rows("SELECT OPER_NUMB FROM \"HOZOP.DBF\" WHERE OPER_NUMB=" + std::to_string(c->Id)).size(), 2u);
}

TEST_F(JournalTest, WithoutAnEngineTransactionTheStepsAreTakenBack)
{
    // A dBASE journal is written in place: a refused posting takes back the
    // rows written before it, and a failed insert in front its shifts.
    journal.reset();
    journal = std::make_unique<THozOpTable>(db, kTableCreateIfMissing | kTableDbase);
    ASSERT_TRUE(journal->Construct());
    auto kept = Make(day, {{"50", "51", 100}});
    ASSERT_EQ(journal->AppendRecord(kept.get()), kInsertOk);
    const auto journalRows = Rows("SELECT OPER_NUMB, NUMINDATE FROM \"HOZOP.DBF\"");
    const auto postingRows = Rows("SELECT PROVID, NUMINDATE FROM \"PROVOD.DBF\"");
    auto failing = Make(day, {{"50", "51", 1}, {"50", "51", 2}});
    failing->Postings[1]->Quantity = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(journal->AppendRecord(failing.get()), kInsertOk);
    EXPECT_EQ(db_test::Boxes.size(), 2u);  // the engine's error, then the statement
    db_test::Boxes.clear();
    EXPECT_EQ(Rows("SELECT OPER_NUMB, NUMINDATE FROM \"HOZOP.DBF\""), journalRows);
    EXPECT_EQ(Rows("SELECT PROVID, NUMINDATE FROM \"PROVOD.DBF\""), postingRows);
    EXPECT_FALSE(InsertTransactionBefore(*journal, failing.get(), kept.get()));
    EXPECT_EQ(db_test::Boxes.size(), 2u);
    EXPECT_EQ(Rows("SELECT OPER_NUMB, NUMINDATE FROM \"HOZOP.DBF\""), journalRows);
    EXPECT_EQ(Rows("SELECT PROVID, NUMINDATE FROM \"PROVOD.DBF\""), postingRows);
}

// An edit of a posting's sum, and a move of its transaction to another day,
// is stored and read back exactly on either kind of journal (a dBASE
// journal's postings come back through a query's answer).
TEST_F(JournalTest, EditedPostingsAreStoredAndReadBackOnEitherKindOfJournal)
{
    struct TKindCase {
        const char* Name;
        uint32_t Flags;
        const char* Postings;
    };
    const TKindCase cases[] = {{"Paradox", 0, "PROVOD"}, {"dBASE", kTableDbase, "\"PROVOD.DBF\""}};
    for (const TKindCase& kind : cases) {
        SCOPED_TRACE(kind.Name);
        journal.reset();
        journal = std::make_unique<THozOpTable>(db, kTableCreateIfMissing | kind.Flags);
        ASSERT_TRUE(journal->Construct());
        auto t = Make(day, {{"50", "51", 100}, {"60", "62", 123456789}});
        ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
        auto read = journal->FindTransaction(t->Id);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->Postings.size(), 2u);
        EXPECT_EQ(read->Postings[0]->Sum, 100);
        EXPECT_EQ(read->Postings[1]->Sum, 123456789);
        EXPECT_EQ(read->Postings[1]->Id, t->Postings[1]->Id);
        EXPECT_EQ(read->Postings[1]->NumberInTransaction, 1);
        read->Postings[0]->Sum = 10500;
        read->Postings[1]->Sum = -1;
        read->Date = DayNumber(day + 3);
        ASSERT_TRUE(AssignNextNumberInDate(*journal, *read));
        ASSERT_TRUE(journal->UpdateRecord(*read));
        auto again = journal->FindTransaction(t->Id);
        ASSERT_TRUE(again);
        ASSERT_EQ(again->Postings.size(), 2u);
        EXPECT_EQ(again->Postings[0]->Sum, 10500);
        EXPECT_EQ(again->Postings[1]->Sum, -1);
        EXPECT_EQ(again->Postings[1]->Id, t->Postings[1]->Id);
        for (const auto& posting : again->Postings) {
            EXPECT_EQ(posting->Date, DayNumber(day + 3));
            EXPECT_EQ(posting->NumberInDate, again->NumberInDate);
        }
        EXPECT_EQ(Rows(std::string("SELECT PROVID FROM ") + kind.Postings + " WHERE MSUM=105").size(), 1u);
        EXPECT_EQ(Rows(std::string("SELECT PROVID FROM ") + kind.Postings).size(), 2u);
        EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
        db_test::Boxes.clear();
    }
}
