// The journal as users see it: the compact stream form of its records (and
// hostile data), the first row of a date, the frozen scan, the work places
// a user sees in the journal and the writes refused for the work places the
// user may not change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "accounting/filter_sql.h"
#include "accounting/journal_filter_match.h"
#include "accounting/login.h"
#include "accounting/transaction_compact.h"
#include "accounting/transaction_exchange.h"
#include "accounting/user_table.h"
#include "accounting/work_place_filter.h"
#include "core/app_ini.h"
#include "core/global_memory_stream.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "tests/accounting/ini_name_seam.h"
#include "tests/accounting/journal_fixture.h"

using journal_test::Contents;
using journal_test::JournalTest;
using journal_test::StreamOf;
using journal_test::StreamPtr;

namespace {

// The layout written out by hand: little-endian numbers and text fields of
// fixed width (length byte, text, zeros).
std::string Le(uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}
std::string Fixed(const std::string& text, int width)
{
    std::string out(1, static_cast<char>(text.size()));
    out += text;
    out.resize(1 + static_cast<size_t>(width), '\0');
    return out;
}
std::string Double(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Le(bits, 8);
}
std::string CompactPosting(const std::string& debit, const std::string& credit, int64_t sum, double quantity,
                           uint8_t flags)
{
    return Fixed(debit, 50) + Fixed(credit, 50) + Le(static_cast<uint64_t>(sum), 8) + Double(quantity) +
           std::string(1, static_cast<char>(flags));
}

}  // namespace

TEST_F(JournalTest, CompactFormIsTheLayoutByteForByte)
{
    auto t = Make(day, {{"50", "60/1", 12345}, {"51", "", -7}}, "ab");
    TransactionSetDocument(*t, "DOC-0123456789-ABCDEF");
    t->WorkPlace = 4;
    t->Flags = 0x0102;
    t->NumberInDate = 9;
    t->Postings[0]->Quantity = 2.5;
    t->Postings[0]->Flags = kPostingFrozen;
    const std::string expected = std::string("\x02" "ab", 3) + Le(day, 2) + Fixed("DOC-0123456789-", 15) + "\x04" +
                                 Le(0x0102, 2) + Le(2, 4) + Le(2, 4) + Le(1, 4) +
                                 CompactPosting("50", "60/1", 12345, 2.5, 1) + CompactPosting("51", "", -7, 0, 0);
    ASSERT_EQ(expected.size(), 3u + kCompactTransactionHead + 12 + 2 * kCompactPostingSize);
    StreamPtr out(TGlobalMemoryStream::Init(0, 256));
    ASSERT_TRUE(SaveTransactionCompact(*out, *t));
    EXPECT_EQ(Contents(*out), expected);

    // Read back: the inline document only, the numbers and sums not kept.
    std::string error;
    auto read = LoadTransactionCompact(*StreamOf(expected), &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->Comment, "ab");
    EXPECT_EQ(read->Date, day);
    EXPECT_EQ(TransactionGetDocument(*read), "DOC-0123456789-");
    EXPECT_EQ(read->WorkPlace, 4);
    EXPECT_EQ(read->Flags, 0x0102);
    EXPECT_EQ(read->NumberInDate, 0);
    ASSERT_EQ(read->Postings.size(), 2u);
    EXPECT_EQ(read->Postings[0]->Credit.View(), "60/1");
    EXPECT_EQ(read->Postings[0]->Quantity, 2.5);
    EXPECT_TRUE(PostingIsFrozen(*read->Postings[0]));
    EXPECT_EQ(read->Postings[1]->Sum, -7);
    StreamPtr again(TGlobalMemoryStream::Init(0, 256));
    ASSERT_TRUE(SaveTransactionCompact(*again, *read));
    EXPECT_EQ(Contents(*again), expected);

    // A transaction without content or postings: one zero byte, the head,
    // an empty list of capacity 1.
    TTransactionRecord empty(day);
    empty.WorkPlace = 1;
    StreamPtr bare(TGlobalMemoryStream::Init(0, 256));
    ASSERT_TRUE(SaveTransactionCompact(*bare, empty));
    EXPECT_EQ(Contents(*bare), std::string(1, '\0') + Le(day, 2) + Fixed("", 15) + "\x01" + Le(0, 2) + Le(0, 4) +
                                   Le(1, 4) + Le(1, 4));

    EXPECT_EQ(t->Postings[0]->InstanceSize(), 119);
    EXPECT_EQ(t->InstanceSize(), sizeof(TTransactionRecord) + 22 + 25 + 2 * 119 + 2);
}

TEST_F(JournalTest, CompactReaderRefusesDamagedData)
{
    auto t = Make(day, {{"50", "60/1", 12345}, {"51", "62", 1}, {"01", "02", 3}}, "content");
    TransactionSetDocument(*t, "N-5");
    StreamPtr out(TGlobalMemoryStream::Init(0, 256));
    ASSERT_TRUE(SaveTransactionCompact(*out, *t));
    const std::string bytes = Contents(*out);

    // Cut at every length: nothing read, an error named.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        auto stream = StreamOf(bytes.substr(0, n));
        EXPECT_EQ(LoadTransactionCompact(*stream, &error), nullptr) << n;
        EXPECT_FALSE(error.empty()) << n;
        EXPECT_NE(stream->Status, StreamOk) << n;
    }
    // Lengths over their fields and list numbers the data cannot hold.
    const size_t document = 8 + 2, list = document + 16 + 3;
    struct Damage {
      size_t At;
      std::string Bytes;
    };
    const Damage damages[] = {
        {document, "\x10"},                                     // document of 16
        {list, Le(0x7FFFFFFF, 4) + Le(0x7FFFFFFF, 4)},          // a count far beyond the data
        {list, Le(4, 4) + Le(4, 4)},                            // one posting more than stored
        {list, Le(3, 4) + Le(2, 4)},                            // capacity below count
        {list, Le(0xFFFFFFFF, 4)},                              // negative count
        {list + 8, Le(0xFFFFFFFF, 4)},                          // negative growth
        {list + 12, "\x33"},                                    // debit of 51
        {list + 12 + 51, "\xFF"},                               // credit of 255
    };
    for (const Damage& damage : damages) {
        std::string mutated = bytes;
        mutated.replace(damage.At, damage.Bytes.size(), damage.Bytes);
        std::string error;
        EXPECT_EQ(LoadTransactionCompact(*StreamOf(mutated), &error), nullptr) << damage.At;
        EXPECT_FALSE(error.empty()) << damage.At;
    }
    // Mutated bytes: a transaction within every bound, or none with an error.
    std::mt19937 random(109);
    for (int round = 0; round < 3000; ++round) {
        std::string mutated = bytes;
        for (int k = 0; k < 1 + round % 5; ++k)
            mutated[random() % mutated.size()] = static_cast<char>(random());
        std::string error;
        auto any = LoadTransactionCompact(*StreamOf(mutated), &error);
        if (!any) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_LE(any->Document.Length(), 15);
        EXPECT_LE(any->Postings.size(), 3u);
        for (const auto& posting : any->Postings) {
            EXPECT_LE(posting->Debit.Length(), 50);
            EXPECT_LE(posting->Credit.Length(), 50);
        }
    }
}

TEST_F(JournalTest, FirstRowOfADate)
{
    const DayNumber days[] = {static_cast<DayNumber>(day), static_cast<DayNumber>(day + 2),
                              static_cast<DayNumber>(day + 2), static_cast<DayNumber>(day + 5)};
    std::vector<std::unique_ptr<TTransactionRecord>> rows;
    for (DayNumber d : days) {
        rows.push_back(Make(d, {{"50", "51", 100}}, d == day + 2 ? "rent" : "other"));
        ASSERT_EQ(journal->AppendRecord(rows.back().get()), kInsertOk);
    }
    // Inserted in front: the journal's order, not the order of writing.
    auto front = Make(day + 2, {{"50", "51", 1}}, "rent");
    ASSERT_TRUE(InsertTransactionBefore(*journal, front.get(), rows[1].get()));
    journal->Reselect();
    ASSERT_EQ(journal->RowCount(), 5);
    const struct {
      int Offset;
      int32_t Row;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 4}, {5, 4}, {6, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(FirstSeqNoOfDate(*journal, static_cast<DayNumber>(day + c.Offset)), c.Row) << c.Offset;
    std::unique_ptr<TDbRecord> second(journal->GetRecordAt(1, kReadWithoutPostings));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Id, front->Id);

    // In a selection the rows are the answer's: "rent" on day + 2 only.
    TPostingFilter filter;
    filter.SwitchOn();
    filter.ContentMask = ShortStr("rent");
    journal->Filter = &filter;
    journal->Close();
    ASSERT_TRUE(journal->Open(false));
    ASSERT_TRUE(journal->IsSelectionActive());
    ASSERT_EQ(journal->RowCount(), 3);
    EXPECT_EQ(FirstSeqNoOfDate(*journal, day), 0);
    EXPECT_EQ(FirstSeqNoOfDate(*journal, static_cast<DayNumber>(day + 2)), 0);
    EXPECT_EQ(FirstSeqNoOfDate(*journal, static_cast<DayNumber>(day + 3)), 3);
    journal->Filter = nullptr;
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(JournalTest, FrozenScanAndFreezingPostings)
{
    auto plain = Make(day, {{"50", "51", 100}});
    ASSERT_EQ(journal->AppendRecord(plain.get()), kInsertOk);
    ScanFrozenTransactions(*journal);
    EXPECT_FALSE(journal->HasFrozen());

    auto t = Make(day, {{"50", "51", 1}, {"60", "51", 2}, {"50/1", "50", 3}});
    SetPostingsFrozen(*t, true);  // no users table: every posting
    EXPECT_TRUE(t->PostingsChanged);
    EXPECT_TRUE(AllPostingsFrozen(*t));
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    EXPECT_EQ(journal->FindTransaction(t->Id)->Frozen, 'A');
    ScanFrozenTransactions(*journal);
    EXPECT_TRUE(journal->HasFrozen());
    ASSERT_TRUE(journal->Empty());
    EXPECT_FALSE(journal->HasFrozen());

    // A user who may write the branch 50 only thaws the postings within it.
    auto loaded = Make(day, {{"50", "51", 1}, {"60", "51", 2}, {"50/1", "50", 3}});
    SetPostingsFrozen(*loaded, true);
    loaded->PostingsChanged = false;
    TUserTable users(db, kTableCreateIfMissing);
    ASSERT_TRUE(users.Construct());
    UsersTable = &users;
    users.CurrentUser = std::make_unique<TUserRecord>("Petrov");
    users.CurrentUser->WriteMask = ShortStr("50");
    SetPostingsFrozen(*loaded, false);
    UsersTable = nullptr;
    EXPECT_TRUE(loaded->PostingsChanged);
    EXPECT_FALSE(PostingIsFrozen(*loaded->Postings[2]));
    EXPECT_TRUE(PostingIsFrozen(*loaded->Postings[0]));  // 51 is not the user's
    EXPECT_EQ(ComputeFrozenMark(*loaded), 1);
    // Loading the postings clears the mark of a change.
    EXPECT_TRUE(journal->LoadTransactionPostings(*loaded));
    EXPECT_FALSE(loaded->PostingsChanged);
}

TEST_F(JournalTest, MessagesOfTheJournal)
{
    const std::string caption = FormatShort1(LoadResString(14306), ShortStr("99/1")).Str();
    EXPECT_NE(caption.find("99/1"), std::string::npos);
    EXPECT_EQ(FormatAccountCaption("99/1").Str(), caption);
    SetAccountCaption(nullptr, "99/1");
    ShowJournalOrderWarning();
    ShowWorkPlaceNotEditable();
    ASSERT_EQ(db_test::Boxes.size(), 3u);
    EXPECT_EQ(db_test::Boxes[0].Text, caption);
    EXPECT_EQ(db_test::Boxes[0].Style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(db_test::Boxes[1].Text, LoadResString(kTextJournalOrderBroken).Str());
    EXPECT_EQ(db_test::Boxes[1].Style & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(db_test::Boxes[2].Text, LoadResString(kTextWorkPlaceNotEditable).Str());
    EXPECT_EQ(db_test::Boxes[2].Style & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_FALSE(LoadResString(kTextScanningFrozen).Empty());
}

TEST_F(JournalTest, PostingFilterTestsATransactionInMemory)
{
    auto rent = Make(day, {{"20", "60/1", 10000}, {"50", "51", 5}}, "RENT payment");
    TransactionSetDocument(*rent, "D-17");
    rent->WorkPlace = 5;
    rent->Postings[1]->Flags = kPostingFrozen;
    auto negative = Make(day, {{"50", "51", -300}});
    auto bare = Make(static_cast<DayNumber>(day + 1), {});
    struct Case {
      const char* Name;
      std::function<void(TPostingFilter&)> Set;
      bool Rent, Negative, Bare;
    };
    const Case cases[] = {
        {"defaults", [](TPostingFilter&) {}, true, true, true},
        {"inverted defaults", [](TPostingFilter& f) { f.Flags |= kFilterInvert; }, false, false, false},
        {"sum from 0", [](TPostingFilter& f) { f.SumFrom = 0; }, true, false, false},
        {"period to the day", [&](TPostingFilter& f) { f.Flags |= kFilterPeriodOn; f.PeriodFirst = day - 1; f.PeriodLast = day; },
         true, true, false},
        {"open period start", [&](TPostingFilter& f) { f.Flags |= kFilterPeriodOn; f.PeriodLast = day; }, true, true, false},
        {"content with case", [](TPostingFilter& f) { f.ContentMask = ShortStr("*rent*"); }, false, false, false},
        {"content without case", [](TPostingFilter& f) { f.ContentMask = ShortStr("*rent*"); f.Flags |= kFilterIgnoreCase; },
         true, false, false},
        {"document", [](TPostingFilter& f) { f.DocumentMask = ShortStr("D-*"); }, true, false, false},
        {"work places", [](TPostingFilter& f) { f.WorkPlaceMask = ShortStr("4;5"); }, true, false, false},
        {"credit 60", [](TPostingFilter& f) { f.CreditMask = ShortStr("60*"); }, true, false, false},
        {"either side 51", [](TPostingFilter& f) { f.AccountMask = ShortStr("51"); }, true, true, false},
        {"debit and sum in one posting", [](TPostingFilter& f) { f.DebitMask = ShortStr("50"); f.SumFrom = 100; },
         false, false, false},
        {"some frozen", [](TPostingFilter& f) { f.PostingState = 3; }, true, false, false},
        {"none frozen", [](TPostingFilter& f) { f.PostingState = 1; }, false, true, true},
        {"inverted credit", [](TPostingFilter& f) { f.CreditMask = ShortStr("60*"); f.Flags |= kFilterInvert; },
         false, true, true},
    };
    for (const Case& c : cases) {
        TPostingFilter filter;
        filter.SwitchOn();
        c.Set(filter);
        EXPECT_EQ(PostingFilterMatches(filter, *rent, 0), c.Rent) << c.Name;
        EXPECT_EQ(PostingFilterMatches(filter, *negative, 1), c.Negative) << c.Name;
        EXPECT_EQ(PostingFilterMatches(filter, *bare, 2), c.Bare) << c.Name;
    }
    // Positions count from 1 in the filter.
    TPostingFilter rows;
    rows.NumberFrom = 2;
    rows.NumberTo = 2;
    EXPECT_FALSE(PostingFilterMatches(rows, *rent, 0));
    EXPECT_TRUE(PostingFilterMatches(rows, *rent, 1));
    EXPECT_FALSE(PostingFilterMatches(rows, *rent, 2));

    // An inverted filter on postings is no SQL: the journal warns once and
    // tests every transaction.
    for (auto* t : {rent.get(), negative.get(), bare.get()})
        ASSERT_EQ(journal->AppendRecord(t), kInsertOk);
    TPostingFilter inverted;
    inverted.SwitchOn();
    inverted.CreditMask = ShortStr("60*");
    inverted.Flags |= kFilterInvert;
    journal->Filter = &inverted;
    journal->Close();
    ASSERT_TRUE(journal->Open(false));
    ASSERT_EQ(journal->RowCount(), 2);
    std::unique_ptr<TDbRecord> first(journal->GetRecordAt(0, kReadWithoutPostings));
    std::unique_ptr<TDbRecord> second(journal->GetRecordAt(1, kReadWithoutPostings));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Id, negative->Id);
    EXPECT_EQ(second->Id, bare->Id);
    EXPECT_EQ(FirstSeqNoOfDate(*journal, day), 0);
    EXPECT_EQ(FirstSeqNoOfDate(*journal, static_cast<DayNumber>(day + 1)), 1);
    EXPECT_EQ(FirstSeqNoOfDate(*journal, static_cast<DayNumber>(day + 2)), 2);
    journal->Filter = nullptr;
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(11036).Str());
}

namespace {

// A journal with transactions of work places 5, 6 and 7, and a users table
// whose current user the tests set.
class JournalWorkPlaces : public JournalTest {
 protected:
  void SetUp() override
  {
      JournalTest::SetUp();
      SetCurrentWorkPlace(1);
      for (int place : {5, 6, 7}) {
          auto t = Make(day, {{"50", "51", 100 * place}}, place == 6 ? "50% 'a' \"b\"" : "50x");
          t->WorkPlace = static_cast<uint8_t>(place);
          ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
          ids.push_back(t->Id);
      }
      users = std::make_unique<TUserTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(users->Construct());
  }
  void TearDown() override
  {
      UsersTable = nullptr;
      users.reset();
      SetCurrentWorkPlace(1);
      JournalTest::TearDown();
  }
  // The user of work place 5 who sees and edits the lists given.
  void LogIn(const char* see, const char* edit)
  {
      UsersTable = users.get();
      users->CurrentUser = std::make_unique<TUserRecord>("Sidorov");
      users->CurrentUser->WorkPlace = 5;
      users->CurrentUser->SeeWorkPlaces = ShortStr(see);
      users->CurrentUser->EditWorkPlaces = ShortStr(edit);
      SetCurrentWorkPlace(5);
  }
  // The transaction numbers the journal view shows.
  std::vector<int32_t> Shown()
  {
      journal->Reselect();
      std::vector<int32_t> shown;
      for (int32_t row = 0; row < journal->RowCount(); ++row) {
          std::unique_ptr<TDbRecord> record(journal->GetRecordAt(row, kReadWithoutPostings));
          shown.push_back(record ? record->Id : -1);
      }
      return shown;
  }
  std::unique_ptr<TUserTable> users;
  std::vector<int32_t> ids;
};

}  // namespace

TEST_F(JournalWorkPlaces, TheViewShowsTheWorkPlacesTheUserSees)
{
    // Without the users table (tools, tests): everything.
    EXPECT_EQ(Shown(), ids);
    // A users table but nobody logged in: nothing.
    UsersTable = users.get();
    EXPECT_TRUE(Shown().empty());
    // The user's own work place 5 and the list 7.
    LogIn("7", "7");
    EXPECT_EQ(Shown(), (std::vector<int32_t>{ids[0], ids[2]}));
    EXPECT_EQ(FirstSeqNoOfDate(*journal, static_cast<DayNumber>(day + 1)), 2);
    // A list holding SQL or a pattern is no list: nothing but nothing.
    for (const char* hostile : {"7' OR '1'='1", "7\" OR 1=1 --", "%", "_", "6*", "5;*x"}) {
        users->CurrentUser->SeeWorkPlaces = ShortStr(hostile);
        EXPECT_TRUE(Shown().empty()) << hostile;
    }
    TPostingFilter off;
    EXPECT_TRUE(TurnoversNeedFiltering(&off));
    users->CurrentUser->SeeWorkPlaces = ShortStr("*");
    EXPECT_EQ(Shown(), ids);
    EXPECT_FALSE(TurnoversNeedFiltering(&off));
    off.SwitchOn();
    EXPECT_TRUE(TurnoversNeedFiltering(&off));

    // A selection whose mask holds quotes and wildcard characters, kept to
    // the work places seen: "%" is a character there, not a wildcard.
    users->CurrentUser->SeeWorkPlaces = ShortStr("6");
    TPostingFilter filter;
    filter.SwitchOn();
    filter.ContentMask = ShortStr("50%*");
    journal->Filter = &filter;
    journal->Close();
    ASSERT_TRUE(journal->Open(false));
    ASSERT_TRUE(journal->IsSelectionActive());
    EXPECT_EQ(Shown(), (std::vector<int32_t>{ids[1]}));
    filter.ContentMask = ShortStr("*'a' \"b\"");
    journal->Close();
    ASSERT_TRUE(journal->Open(false));
    EXPECT_EQ(Shown(), (std::vector<int32_t>{ids[1]}));
    users->CurrentUser->SeeWorkPlaces = ShortStr("7");  // 5 and 7: no "50%" there
    filter.ContentMask = ShortStr("50%*");
    EXPECT_TRUE(Shown().empty());
    // The postings view is kept to the same work places.
    users->CurrentUser->SeeWorkPlaces = ShortStr("6");
    ASSERT_TRUE(journal->RunAuxiliaryQuery(PostingsViewSql(*journal, 0, false).c_str()));
    ASSERT_EQ(journal->AuxRowCount(), 1);
    int32_t number = 0;
    EXPECT_TRUE(journal->AuxIntAt(0, ShortStr("OPER_NUMB"), number));
    EXPECT_EQ(number, ids[1]);
    // Tested one by one (an inverted filter on postings), the journal keeps
    // to the same work places.
    filter.ContentMask = ShortStr("*");
    filter.CreditMask = ShortStr("60*");
    filter.Flags |= kFilterInvert;
    users->CurrentUser->SeeWorkPlaces = ShortStr("7");
    journal->Close();
    ASSERT_TRUE(journal->Open(false));
    EXPECT_EQ(Shown(), (std::vector<int32_t>{ids[0], ids[2]}));
    journal->Filter = nullptr;
    ASSERT_EQ(db_test::Boxes.size(), 1u);  // the warning that SQL cannot say it
}

// A restricted user's row of a transaction is its row in the filtered view,
// not its place in the table, so the view lands on that transaction.
TEST_F(JournalWorkPlaces, RowOfRecordCountsOnlyTheRowsTheUserSees)
{
    LogIn("7", "7");
    ASSERT_EQ(Shown(), (std::vector<int32_t>{ids[0], ids[2]}));
    for (int32_t row = 0; row < journal->RowCount(); ++row) {
        std::unique_ptr<TDbRecord> record(journal->GetRecordAt(row, kReadWithoutPostings));
        ASSERT_TRUE(record);
        EXPECT_EQ(journal->RowOfRecord(*record), row) << record->Id;
    }
    std::unique_ptr<TDbRecord> hidden(journal->FindByKey(ids[1], kReadWithoutPostings));
    ASSERT_TRUE(hidden);
    EXPECT_EQ(journal->RowOfRecord(*hidden), -1) << "not shown to this user";
}

TEST_F(JournalWorkPlaces, NewTransactionsBelongToTheLoggedInUsersWorkPlace)
{
    g_iniName = folder + "\\LVW.INI";
    const IniNameQuery savedIni = AppIniNameQuery;
    AppIniNameQuery = &TestIniName;
    UsersTable = users.get();
    TUserRecord user("Kuznetsov");
    user.Table = users.get();
    user.SetPassword("secret");
    user.WorkPlace = 0x105;  // the low byte is the work place
    user.EditWorkPlaces = ShortStr("5");
    ASSERT_EQ(users->AppendRecord(&user), kInsertOk);
    EXPECT_EQ(Make(day, {})->WorkPlace, 1);
    EXPECT_TRUE(LogInAccept(*users, "Kuznetsov", "secret"));
    AppIniNameQuery = savedIni;
    EXPECT_EQ(CurrentWorkPlace(), 5);
    auto t = Make(day, {{"50", "51", 1}});
    EXPECT_EQ(t->WorkPlace, 5);
    EXPECT_EQ(journal->AppendRecord(t.get()), kInsertOk);
}

TEST_F(JournalWorkPlaces, WritesOfAForeignWorkPlaceAreRefused)
{
    LogIn("*", "7");
    const auto before = Rows("SELECT OPER_NUMB, WORK_PLACE, MCOMMENT FROM HOZOP ORDER BY OPER_NUMB");
    const auto postingsBefore = Rows("SELECT PROVID, MSUM FROM PROVOD ORDER BY PROVID");
    // A new transaction belongs to the user's work place.
    auto own = Make(day, {{"50", "51", 1}});
    EXPECT_EQ(own->WorkPlace, 5);
    auto foreign = Make(day, {{"50", "51", 1}});
    foreign->WorkPlace = 6;
    EXPECT_EQ(journal->AppendRecord(foreign.get()), kInsertFailed);
    EXPECT_EQ(journal->InsertRecord(*foreign), kInsertFailed);
    auto first = journal->FindTransaction(ids[0]);
    EXPECT_FALSE(InsertTransactionBefore(*journal, foreign.get(), first.get()));
    // A stored transaction of work place 6, also when its work place was
    // changed in memory.
    auto six = journal->FindTransaction(ids[1]);
    ASSERT_TRUE(six);
    six->Comment = "changed";
    six->Postings[0]->Sum = 1;
    EXPECT_FALSE(journal->UpdateRecord(*six));
    six->WorkPlace = 5;
    EXPECT_FALSE(journal->UpdateRecord(*six));
    EXPECT_FALSE(journal->DeleteRecord(*six, false));
    EXPECT_EQ(Rows("SELECT OPER_NUMB, WORK_PLACE, MCOMMENT FROM HOZOP ORDER BY OPER_NUMB"), before);
    EXPECT_EQ(Rows("SELECT PROVID, MSUM FROM PROVOD ORDER BY PROVID"), postingsBefore);
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;  // the callers tell

    // The user's own work place and the editable list are written.
    ASSERT_EQ(journal->AppendRecord(own.get()), kInsertOk);
    auto seven = journal->FindTransaction(ids[2]);
    seven->Comment = "changed";
    EXPECT_TRUE(journal->UpdateRecord(*seven));
    EXPECT_EQ(journal->FindTransaction(ids[2])->Comment, "changed");
    // Moving one's own transaction to a work place one may not change is
    // refused too.
    seven->WorkPlace = 6;
    EXPECT_FALSE(journal->UpdateRecord(*seven));
    seven->WorkPlace = 7;
    EXPECT_TRUE(journal->DeleteRecord(*seven, false));
    // Nobody logged in on a database with users: nothing is written.
    users->CurrentUser.reset();
    auto anyone = Make(day, {{"50", "51", 1}});
    anyone->WorkPlace = 5;
    EXPECT_EQ(journal->AppendRecord(anyone.get()), kInsertFailed);
}
