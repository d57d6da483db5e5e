// Taking another database over: the chart merge (added accounts with their
// balances, the type and quantity questions and their answers, cancel), the
// journal merge (duplicates skipped or not, frozen marks dropped) and the
// account check of the journal (a group level or a missing account moved,
// or the check stopped).
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "accounting/account_dialogs.h"
#include "accounting/account_texts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_merge.h"
#include "accounting/program_tables.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_session.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/failing_statements.h"
#include "tests/ui/dialog_steps.h"
#include "ui/input_fields.h"

namespace {

using Steps = TDialogSteps<TDialog>;

DayNumber Date(int day) { return EncodeDayNumber(day, 3, 2026); }

// The account-pair step that moves postings to the code, noting the fixed
// source and the offered destination.
std::function<void(TDialog&)> MoveTo(const char* code, std::string& fixed, std::string& offered) {
  return [code, &fixed, &offered](TDialog& d) {
    auto& pair = static_cast<TAccountPairDialog&>(d);
    fixed = pair.Source->GetText().Str();
    offered = pair.Destination->GetText().Str();
    pair.Destination->SetText(ShortStr(code));
    SendMessageA(GetDlgItem(d.HWnd, IDOK), BM_CLICK, 0, 0);
  };
}

class JournalMerge : public journal_test::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    other = folder + "\\OTHER";
    CreateDirectoryA(other.c_str(), nullptr);
    ASSERT_TRUE(OpenDatabaseHandle(otherDb, ShortStr(other), false));
    otherChart = std::make_unique<TPlScetTable>(otherDb, kTableCreateIfMissing);
    ASSERT_TRUE(otherChart->Construct());
    otherBalances = std::make_unique<TPlOstTable>(otherDb, kTableCreateIfMissing);
    ASSERT_TRUE(otherBalances->Construct());
    otherJournal = std::make_unique<THozOpTable>(otherDb, kTableCreateIfMissing);
    ASSERT_TRUE(otherJournal->Construct());
  }
  void TearDown() override {
    AccountDialogShownHook = nullptr;
    PlOstTable = nullptr;
    otherJournal.reset();
    otherBalances.reset();
    otherChart.reset();
    if (otherDb) CloseDatabaseHandle(otherDb);
    ChartTest::TearDown();
  }
  void OtherAccount(const char* code, uint16_t flags, Money opening = 0, double quantity = 0,
                    const char* unit = "", double fixedPrice = 0) {
    TAccountRecord account(code, flags, code);
    account.Unit = ShortStr(unit);
    if (fixedPrice != 0) {
      account.PriceType = 1;
      account.FixPrice = fixedPrice;
    }
    ASSERT_TRUE(AddAccountWithParents(*otherChart, account)) << code;
    if (opening != 0 || quantity != 0)
      ASSERT_TRUE(SetAccountBalanceIn(*otherBalances, account, opening, quantity, false)) << code;
  }
  std::uint16_t FlagsOf(const char* code) {
    auto account = chart->FindAccount(code);
    return account ? account->Flags : 0xFFFF;
  }
  std::string BalanceOf(const char* code) {
    auto record = FindBalanceRecord(*balances, code);
    return record ? std::to_string(record->Sum) + "/" + std::to_string(record->Quantity) : "none";
  }
  // "comment:date-number:debit>credit sum flags;..." of every transaction in journal order.
  std::vector<std::string> Journal() {
    std::vector<std::string> rows;
    journal->ScanRecords([&](TDbRecord& record) {
      auto& t = static_cast<TTransactionRecord&>(record);
      std::string row = t.Comment + ":" + std::to_string(t.Date - Date(1) + 1) + "-" + std::to_string(t.NumberInDate) +
                        ":" + TransactionGetDocument(t) + ":";
      for (const auto& p : t.Postings)
        row += p->Debit.Str() + ">" + p->Credit.Str() + " " + std::to_string(p->Sum) + " " +
               std::to_string(p->Flags) + ";";
      rows.push_back(row);
      return false;
    });
    return rows;
  }
  void Put(THozOpTable& into, int day, const char* comment, const char* debit, const char* credit, Money sum,
           std::uint8_t flags = 0, const char* document = "") {
    TTransactionRecord t(Date(day));
    t.Comment = comment;
    TransactionSetDocument(t, document);
    AddPosting(t, debit, credit, sum).Flags = flags;
    ASSERT_EQ(into.AppendRecord(&t), kInsertOk);
  }

  std::string other;
  hBdeDb otherDb = 0;
  std::unique_ptr<TPlScetTable> otherChart;
  std::unique_ptr<TPlOstTable> otherBalances;
  std::unique_ptr<THozOpTable> otherJournal;
};

// Missing accounts come with their balances; a differing type taken (the
// sub-accounts follow) or kept (the sub-accounts take it); a quantity
// account taken with unit, fixed price and balance; the count told once.
TEST_F(JournalMerge, TheChartMergeAddsAccountsAndReconcilesTheDifferingOnes) {
  Account("41", 1);
  Account("50", 1 | kAccountGroup);
  Account("50/1", 1);
  Account("60", 1 | kAccountGroup);
  Account("60/1", 2);
  auto group = chart->FindAccount("60");  // the sub-account made it two-sided
  group->Flags = 1 | kAccountGroup;
  ASSERT_TRUE(chart->UpdateRecord(*group));
  OtherAccount("10", 1 | kAccountGroup);
  OtherAccount("10/1", 1, 12345);
  OtherAccount("41", 1 | kAccountQuantities, 500, 2, "kg", 2.5);
  OtherAccount("50", 2 | kAccountGroup);
  OtherAccount("60", 2 | kAccountGroup);

  db_test::BoxAnswers = {IDYES, IDYES, IDNO};
  ASSERT_TRUE(MergeChart(*chart, balances.get(), *otherChart, otherBalances.get(), other));
  ASSERT_EQ(db_test::Boxes.size(), 4u);
  const std::string quantities = db_test::Boxes[0].Text, type = db_test::Boxes[1].Text;
  EXPECT_NE(quantities.find(QuantityKindText(otherChart->FindAccount("41").get()).Str()), std::string::npos);
  EXPECT_NE(quantities.find(other), std::string::npos);
  EXPECT_NE(type.find(ResText(14007)), std::string::npos) << type;
  EXPECT_NE(type.find(ResText(14008)), std::string::npos) << type;
  EXPECT_EQ(type.substr(type.size() - 2), " ?");
  EXPECT_EQ(db_test::Boxes[3].Text, FormatShort1(LoadResString(14460), ShortStr("2")).Str());

  EXPECT_EQ(FlagsOf("10"), 1 | kAccountGroup);
  EXPECT_EQ(BalanceOf("10/1"), "12345/0.000000");
  auto stock = chart->FindAccount("41");
  ASSERT_TRUE(stock);
  EXPECT_EQ(stock->Flags, 1 | kAccountQuantities);
  EXPECT_EQ(stock->Unit.Str(), "kg");
  EXPECT_EQ(stock->PriceType, 1);
  EXPECT_EQ(stock->FixPrice, 2.5);
  EXPECT_EQ(BalanceOf("41"), "500/2.000000");
  EXPECT_EQ(FlagsOf("50"), 2 | kAccountGroup);  // yes: taken with its sub-account
  EXPECT_EQ(FlagsOf("50/1"), 2);
  EXPECT_EQ(FlagsOf("60"), 1 | kAccountGroup);  // no: kept and given to its sub-account
  EXPECT_EQ(FlagsOf("60/1"), 1);
}

// Cancel ends the merge: nothing after it is added and no count is told.
TEST_F(JournalMerge, CancelInAQuestionEndsTheChartMerge) {
  Account("50", 1);
  OtherAccount("50", 2);
  OtherAccount("70", 1, 100);
  db_test::BoxAnswers = {IDCANCEL};
  EXPECT_FALSE(MergeChart(*chart, balances.get(), *otherChart, otherBalances.get(), other));
  EXPECT_EQ(db_test::Boxes.size(), 1u);
  EXPECT_EQ(FlagsOf("50"), 1);
  EXPECT_FALSE(chart->AccountExists("70"));
  EXPECT_EQ(BalanceOf("70"), "none");
}

// Every write of the chart merge refused in turn: the chart and balances
// stay as they were (the answers given are not half written), and the count
// is told only by the merge that went through.
TEST_F(JournalMerge, TheChartMergeIsWholeOrNothing) {
  Account("41", 1);
  Account("50", 1 | kAccountGroup);
  Account("50/1", 1);
  OtherAccount("10", 1 | kAccountGroup);
  OtherAccount("10/1", 1, 12345);
  OtherAccount("41", 1 | kAccountQuantities, 500, 2, "kg", 2.5);
  OtherAccount("50", 2 | kAccountGroup);
  auto state = [&] {
    std::string text;
    for (const char* code : {"10", "10/1", "41", "50", "50/1"})
      text += std::string(code) + "=" + std::to_string(FlagsOf(code)) + ":" + BalanceOf(code) + " ";
    return text;
  };
  const std::string before = state();
  std::string after;
  const int changes = failing_statements::EachChangeRefusedInTurn(
      [&] {
        for (const char* code : {"10/1", "10"})
          if (auto account = chart->FindAccount(code)) ASSERT_TRUE(chart->DeleteRecord(*account, false));
        for (const char* code : {"10/1", "41"})
          if (auto balance = FindBalanceRecord(*balances, code)) ASSERT_TRUE(balances->DeleteRecord(*balance, false));
        for (const char* code : {"41", "50/1"}) {
          auto account = chart->FindAccount(code);
          account->Flags = 1;
          account->Unit = ShortStr("");
          account->PriceType = 0;
          account->FixPrice = 0;
          ASSERT_TRUE(chart->UpdateRecord(*account));
        }
        auto group = chart->FindAccount("50");
        group->Flags = 1 | kAccountGroup;
        ASSERT_TRUE(chart->UpdateRecord(*group));
        ASSERT_EQ(state(), before);
        db_test::Boxes.clear();
        db_test::BoxAnswers = {IDYES, IDYES};
      },
      [&] { return MergeChart(*chart, balances.get(), *otherChart, otherBalances.get(), other, nullptr, journal.get()); },
      [&](bool succeeded, bool refused) {
        SCOPED_TRACE(failing_statements::failed);
        EXPECT_TRUE(succeeded || refused);
        if (succeeded) {
          after = state();
        } else {
          EXPECT_EQ(state(), before);
        }
        bool told = false;
        for (const auto& box : db_test::Boxes) told = told || box.Text == FormatShort1(LoadResString(14460), ShortStr("2")).Str();
        EXPECT_EQ(told, succeeded);
        db_test::Boxes.clear();
      });
  EXPECT_GE(changes, 5);
  EXPECT_EQ(after, "10=" + std::to_string(1 | kAccountGroup) + ":none 10/1=1:12345/0.000000 41=" +
                       std::to_string(1 | kAccountQuantities) + ":500/2.000000 50=" + std::to_string(2 | kAccountGroup) +
                       ":none 50/1=2:none ");
}

namespace merge_meanwhile {
// Another work place's change made while the merge's first question is
// shown (straight into the table, as the other work place's save lands).
std::function<void()> change;
int WINAPI ChangeThenAnswer(HWND window, LPCSTR text, LPCSTR caption, UINT style) {
  if (change) std::exchange(change, nullptr)();
  return db_test::RecordBox(window, text, caption, style);
}
}  // namespace merge_meanwhile

// The answers are written onto the accounts as they are when written: a
// name another work place gave an account while the questions were shown
// stays, and so does an account it added meanwhile, which the merge then
// does not add a second time.
TEST_F(JournalMerge, TheChartMergeKeepsWhatAnotherWorkPlaceChangedDuringItsQuestions) {
  Account("41", 1);
  Account("50", 1);
  OtherAccount("41", 1 | kAccountQuantities, 500, 2, "kg", 2.5);
  OtherAccount("50", 2);
  OtherAccount("70", 1, 300);
  merge_meanwhile::change = [&] {
    ASSERT_EQ(Sql("UPDATE PLSCET SET MNAME = 'renamed here' WHERE MCOD IN ('41', '50')"), BDE_OK);
    TAccountRecord added("70", 1, "added here");
    ASSERT_EQ(chart->AppendRecord(&added), kInsertOk);
  };
  const MessageBoxFunction saved = BoxFunction;
  BoxFunction = &merge_meanwhile::ChangeThenAnswer;
  db_test::BoxAnswers = {IDYES, IDYES};
  const bool merged = MergeChart(*chart, balances.get(), *otherChart, otherBalances.get(), other, nullptr, journal.get());
  BoxFunction = saved;
  ASSERT_TRUE(merged);
  EXPECT_EQ(db_test::Boxes.size(), 2u) << "two questions, no account added";
  EXPECT_EQ(Rows("SELECT MNAME FROM PLSCET WHERE MCOD IN ('41', '50') ORDER BY MCOD"),
            (std::vector<std::string>{"renamed here", "renamed here"}));
  EXPECT_EQ(FlagsOf("41"), 1 | kAccountQuantities);
  EXPECT_EQ(chart->FindAccount("41")->Unit.Str(), "kg");
  EXPECT_EQ(FlagsOf("50"), 2);
  EXPECT_EQ(Rows("SELECT MNAME FROM PLSCET WHERE MCOD = '70'"), std::vector<std::string>{"added here"});
}

// Transactions already here (date, document, work place, text, postings)
// are skipped; the rest go to the end of their dates without their frozen
// marks; a second merge adds nothing and tells nothing; with the check
// skipped everything is appended again.
TEST_F(JournalMerge, TheJournalMergeSkipsWhatIsAlreadyThere) {
  Put(*journal, 1, "a", "50", "51", 100, 0, "N1");
  Put(*journal, 2, "b", "50", "51", 200);
  Put(*otherJournal, 1, "a", "50", "51", 100, 0, "N1");      // equal
  Put(*otherJournal, 1, "a", "50", "51", 100, 0, "N2");      // another document
  Put(*otherJournal, 2, "b", "50", "51", 201);               // another sum
  Put(*otherJournal, 3, "c", "50", "51", 300, kPostingFrozen);

  ASSERT_TRUE(MergeJournal(*journal, *otherJournal, false));
  ASSERT_EQ(db_test::Boxes.size(), 1u);
  EXPECT_EQ(db_test::Boxes[0].Text, FormatShort1(LoadResString(14461), ShortStr("3")).Str());
  const std::vector<std::string> merged = {
      "a:1-0:N1:50>51 100 0;", "a:1-1:N2:50>51 100 0;", "b:2-0::50>51 200 0;",
      "b:2-1::50>51 201 0;",   "c:3-0::50>51 300 0;",
  };
  EXPECT_EQ(Journal(), merged);

  ASSERT_TRUE(MergeJournal(*journal, *otherJournal, false));
  EXPECT_TRUE(db_test::Boxes.Untaken().empty());
  EXPECT_EQ(Journal(), merged);

  ASSERT_TRUE(MergeJournal(*journal, *otherJournal, true));
  ASSERT_EQ(db_test::Boxes.size(), 2u);
  EXPECT_EQ(db_test::Boxes[1].Text, FormatShort1(LoadResString(14461), ShortStr("4")).Str());
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "a:1-0:N1:50>51 100 0;", "a:1-1:N2:50>51 100 0;", "a:1-2:N1:50>51 100 0;",
                           "a:1-3:N2:50>51 100 0;", "b:2-0::50>51 200 0;", "b:2-1::50>51 201 0;",
                           "b:2-2::50>51 201 0;", "c:3-0::50>51 300 0;", "c:3-1::50>51 300 0;",
                       }));
}

// With each changing statement refused in turn, a merge adds every new
// transaction or none, and says how many only when it added them.
TEST_F(JournalMerge, TheJournalMergeIsWholeOrNothing) {
  Put(*journal, 1, "a", "50", "51", 100);
  for (int day = 1; day <= 3; ++day) Put(*otherJournal, day, "x", "50", "51", 10 * day);
  const std::vector<std::string> before = Journal();
  const int changes = failing_statements::EachChangeRefusedInTurn(
      [&] {
        std::vector<std::unique_ptr<TTransactionRecord>> merged;
        journal->ScanRecords([&](TDbRecord& record) {
          auto& t = static_cast<TTransactionRecord&>(record);
          if (t.Comment == "x") merged.push_back(journal->FindTransaction(t.Id));
          return false;
        });
        for (auto& t : merged) EXPECT_TRUE(t && journal->DeleteRecord(*t, false));
        db_test::Boxes.clear();
      },
      [&] { return MergeJournal(*journal, *otherJournal, false); },
      [&](bool succeeded, bool refused) {
        EXPECT_EQ(Journal().size(), succeeded ? 4u : 1u) << failing_statements::failed;
        EXPECT_TRUE(succeeded || refused);
        bool told = false;
        for (const auto& box : db_test::Boxes) told = told || box.Text == FormatShort1(LoadResString(14461), ShortStr("3")).Str();
        EXPECT_EQ(told, succeeded);
        db_test::Boxes.clear();
      });
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(Journal()[0], before[0]);
}

// A posting on a group level offers the move to the code followed by "/";
// a missing account asks 16041 (code and row) first, and No stops the check.
TEST_F(JournalMerge, TheAccountCheckMovesGroupAndMissingCodesOrStops) {
  Account("10", 1 | kAccountGroup);
  Account("10/1", 1);
  Account("51", 1);
  Put(*journal, 1, "ok", "10/1", "51", 100);
  Put(*journal, 2, "group", "10", "51", 200);
  Put(*journal, 3, "missing", "51", "99", 300);

  std::string offered, fixed;
  Steps::Start({MoveTo("10/1", fixed, offered)});
  AccountDialogShownHook = Steps::Shown;
  db_test::BoxAnswers = {IDNO};
  EXPECT_FALSE(CheckJournalAccounts(*journal, *chart));
  EXPECT_EQ(fixed, "10");
  EXPECT_EQ(offered, "10/");
  ASSERT_EQ(db_test::Boxes.size(), 1u);
  EXPECT_EQ(db_test::Boxes[0].Text,
            FormatShort2(LoadResString(16041), ShortStr("99"), ShortStr("3")).Str() + " ?");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"ok:1-0::10/1>51 100 0;", "group:2-0::10/1>51 200 0;",
                                                 "missing:3-0::51>99 300 0;"}));

  // Yes: the missing account's postings go where the user says.
  Steps::Start({[&](TDialog& d) {
    auto& pair = static_cast<TAccountPairDialog&>(d);
    pair.Destination->SetText(ShortStr("10/1"));
    SendMessageA(GetDlgItem(d.HWnd, IDOK), BM_CLICK, 0, 0);
  }});
  db_test::BoxAnswers = {IDYES};
  EXPECT_TRUE(CheckJournalAccounts(*journal, *chart));
  EXPECT_EQ(db_test::Boxes.size(), 2u);
  EXPECT_EQ(Journal().back(), "missing:3-0::51>10/1 300 0;");
}

// A new sub-account makes its parent a group: the parent's postings are
// offered the move below it, its opening balance the move to the new
// account; through AddAccountWithParents too, where a cancelled move keeps
// the account and leaves the postings.
TEST_F(JournalMerge, ANewSubAccountCarriesItsParentsPostingsAndBalance) {
  PlOstTable = balances.get();
  Account("10", 1, 500);
  Account("51", 1);
  Put(*journal, 1, "a", "10", "51", 100);

  std::string fixed, offered, offeredBalance;
  Steps::Start({MoveTo("10/1", fixed, offered),
                [&](TDialog& d) {
                  auto& pair = static_cast<TAccountPairDialog&>(d);
                  offeredBalance = pair.Destination->GetText().Str();
                  SendMessageA(GetDlgItem(d.HWnd, IDYES), BM_CLICK, 0, 0);
                }});
  AccountDialogShownHook = Steps::Shown;
  TAccountRecord sub("10/1", 1, "sub");
  ASSERT_EQ(chart->AppendRecord(&sub), kInsertOk);
  EXPECT_EQ(Steps::Next, 2u);
  EXPECT_EQ(fixed, "10");
  EXPECT_EQ(offered, "10/");
  EXPECT_EQ(offeredBalance, "10/1");
  EXPECT_TRUE(FlagsOf("10") & kAccountGroup);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a:1-0::10/1>51 100 0;"}));
  EXPECT_EQ(BalanceOf("10"), "none");
  EXPECT_EQ(BalanceOf("10/1"), "500/0.000000");

  // A second sub-account of a group asks nothing.
  Steps::Start({});
  TAccountRecord second("10/2", 1, "second");
  ASSERT_EQ(chart->AppendRecord(&second), kInsertOk);
  EXPECT_EQ(Steps::Next, 0u);

  Account("20", 1);
  Put(*journal, 2, "b", "51", "20", 200);
  Steps::Start({[](TDialog& d) { SendMessageA(GetDlgItem(d.HWnd, IDCANCEL), BM_CLICK, 0, 0); }});
  TAccountRecord deep("20/5", 1, "deep");
  EXPECT_TRUE(AddAccountWithParents(*chart, deep));
  EXPECT_EQ(Steps::Next, 1u);
  EXPECT_TRUE(FlagsOf("20") & kAccountGroup);
  EXPECT_EQ(Journal().back(), "b:2-0::51>20 200 0;");
}

// The whole take-over from a database handle: the chart, then the journal,
// then the check; the program's tables hold the other database's data.
TEST_F(JournalMerge, AnotherDatabaseIsTakenOverThroughItsHandle) {
  Account("50", 1);
  OtherAccount("50", 1);
  OtherAccount("51", 1, 700);
  Put(*otherJournal, 1, "x", "50", "51", 100);
  otherJournal.reset();
  otherBalances.reset();
  otherChart.reset();

  PlOstTable = balances.get();
  EXPECT_TRUE(MergeDatabaseInto(otherDb, other, true, false));
  ASSERT_EQ(db_test::Boxes.size(), 2u);
  EXPECT_EQ(db_test::Boxes[0].Text, FormatShort1(LoadResString(14460), ShortStr("1")).Str());
  EXPECT_EQ(db_test::Boxes[1].Text, FormatShort1(LoadResString(14461), ShortStr("1")).Str());
  EXPECT_EQ(BalanceOf("51"), "700/0.000000");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"x:1-0::50>51 100 0;"}));
}

}  // namespace
