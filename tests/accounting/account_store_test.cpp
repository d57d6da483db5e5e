// Storing an edited account (the questions before any write, the writes as
// one unit), adding pasted and copied accounts, and the unit list.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "accounting/account_store.h"
#include "accounting/opening_balances.h"
#include "accounting/unit_list.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "tests/accounting/formatted_text.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/accounting/server_books.h"

using journal_test::ChartJournalTest;
using journal_test::JournalTest;

namespace {

// Runs account edits, copies and pastes against real chart, balance and journal tables and
// compares their contents before and after. Editing builds a request from what is stored, a test
// changes its Data, and Store passes it on. Answers to questions are queued in BoxAnswers
// beforehand, and the boxes that appeared are read from Boxes afterwards. State flattens the three
// tables into text rows, so a refused store can be shown to have left them as they were.
class AccountStore : public ChartJournalTest {
 protected:
  void SetUp() override
  {
      ChartJournalTest::SetUp();
      // Records each hook as number and code, such as "9:11", and lets the operation go on by
      // returning true.
      AccountHookRunner = [this](TRootObject*, int hook, std::string_view code) {
          hooks.push_back(std::to_string(hook) + ":" + std::string(code));
          return true;
      };
      // The unit list is built once and then kept, so it is dropped before and after a test;
      // otherwise units of an earlier chart would show up in the next one.
      ResetUnitList();
  }
  void TearDown() override
  {
      // The hooks capture the fixture or a test's local variables, so they are cleared here before
      // those can be called through a dead reference.
      AccountHookRunner = nullptr;
      AskExistingAccountHook = nullptr;
      EditAccountDialogHook = nullptr;
      ResetUnitList();
      ChartJournalTest::TearDown();
  }
  TAccountTables Tables() { return {*chart, *balances, *journal}; }
  // The name is set to the code. A later rename changes the code alone, so a row like "11|1|10"
  // shows both the new code and the old one. Missing parents are created too, with an empty name.
  void Add(const char* code, std::uint16_t flags, const char* unit = "")
  {
      TAccountRecord account(code, flags, code);
      account.Unit = ShortStr(unit);
      ASSERT_TRUE(AddAccountWithParents(*chart, account));
  }
  void Balance(const char* code, Money sum)
  {
      // FindAccount's result is dereferenced, so the account must have been added first.
      ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount(code), sum, 0, false));
  }
  // The state the store may change: chart, balances and postings.
  std::vector<std::string> State()
  {
      auto rows = Rows("SELECT MCOD, MFLAGS, MNAME FROM PLSCET ORDER BY MCOD");
      for (auto& row : BalanceRows())
          rows.push_back("balance " + row);
      // Returning false keeps the scan going; the rows are gathered as a side effect.
      journal->Postings->ScanRecords([&](TDbRecord& record) {
          const auto& posting = static_cast<TPostingRecord&>(record);
          rows.push_back("posting " + posting.Debit.Str() + "|" + posting.Credit.Str() + "|" +
                         std::to_string(posting.Sum));
          return false;
      });
      return rows;
  }
  // Code and sum in hundredths, in code order.
  std::vector<std::string> BalanceRows()
  {
      std::vector<std::string> rows;
      balances->ScanRecords([&](TDbRecord& record) {
          const auto& balance = static_cast<TBalanceRecord&>(record);
          rows.push_back(balance.Code.Str() + "|" + std::to_string(balance.Sum));
          return false;
      });
      // Sorting makes the result independent of scan order. The text is compared, so "30/1|500"
      // comes before "30|10000", because "/" sorts before "|".
      std::sort(rows.begin(), rows.end());
      return rows;
  }
  // A store request over the stored account, its balance and the edit.
  struct Edit {
    // Edit owns the two records while Request holds plain pointers to them. Moving the Edit moves
    // the unique_ptrs but not the records, so the pointers stay valid for as long as the Edit
    // lives.
    std::unique_ptr<TAccountRecord> Account;
    std::unique_ptr<TBalanceRecord> BalanceRecord;
    TAccountStoreRequest Request;
  };
  Edit Editing(const char* code)
  {
      Edit edit;
      edit.Account = chart->FindAccount(code);
      EXPECT_TRUE(edit.Account);
      edit.BalanceRecord = FindBalanceRecord(*balances, code);
      // An account without a stored balance gets an empty record carrying its code, so the request
      // has a balance to point at either way.
      if (!edit.BalanceRecord) {
          edit.BalanceRecord = std::make_unique<TBalanceRecord>();
          edit.BalanceRecord->Code = ShortStr(code);
      }
      edit.Request.Account = edit.Account.get();
      edit.Request.Balance = edit.BalanceRecord.get();
      // Loaded keeps the values the dialog opened with and Data starts as their copy. An untouched
      // Edit is therefore an unchanged dialog, and a test edits Data alone.
      LoadAccountDialogData(*edit.Account, edit.Request.Loaded);
      edit.Request.Data = edit.Request.Loaded;
      return edit;
  }
  TAccountStoreResult Store(Edit& edit) { return StoreAccountDialog(nullptr, Tables(), edit.Request); }

  std::vector<std::string> hooks;
};

}  // namespace

TEST_F(AccountStore, AnUnchangedOrReadOnlyDialogWritesNothing)
{
    Add("10", 1);
    const auto before = State();
    Edit edit = Editing("10");
    EXPECT_EQ(Store(edit), TAccountStoreResult::Unchanged);
    edit.Request.Data.Name = ShortStr("Другое");
    // Now the data does differ, yet read-only still gives Unchanged rather than Refused, and no
    // box appears.
    edit.Request.ReadOnly = true;
    EXPECT_EQ(Store(edit), TAccountStoreResult::Unchanged);
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(hooks.empty());
    EXPECT_TRUE(db_test::Boxes.empty());
}

TEST_F(AccountStore, AGroupRenamedCarriesItsSubAccountsBalancesAndPostings)
{
    // Adding the sub-account also creates group 10, which is the account edited below.
    Add("10/1", 1);
    Add("50", 1);
    Balance("10/1", 12345);
    auto t = Make(day, {{"10/1", "50", 700}, {"50", "10/1", 300}});
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);

    Edit edit = Editing("10");
    edit.Request.Data.Code = ShortStr("11");
    // The one question asks whether the code change should be carried into the postings.
    db_test::BoxAnswers = {IDYES};
    ASSERT_EQ(Store(edit), TAccountStoreResult::Stored);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, Formatted(14438, "10", "11") + " ?");
    // 17 is the group mark 16 plus type 1. The sub-account's name stays "10/1", since a rename
    // touches codes and not names.
    EXPECT_EQ(State(), (std::vector<std::string>{"11|17|", "11/1|1|10/1", "50|1|50", "balance 11/1|12345",
                                                 "posting 11/1|50|700", "posting 50|11/1|300"}));
    // The caller's record takes the new code as well. One hook runs, for the edited account,
    // although its sub-account was renamed with it.
    EXPECT_EQ(edit.Account->Code.View(), "11");
    EXPECT_EQ(hooks, (std::vector<std::string>{"9:11"}));
}

namespace journal_held {
// The engine entry is a plain function pointer and cannot carry state, so the refusal counter and
// the real entry live at namespace scope.
int refusals = 0;
decltype(bde::EngineEntries::BdeAcqTableLock) realLock = nullptr;
uint16_t BDEAPI Lock(hBdeCur cursor, uint16_t kind)
{
    // Each refusal is used up once. With the counter at 1 the first lock reports BDE_LOCKED and a
    // second attempt reaches the real engine.
    if (refusals > 0) {
        --refusals;
        return BDE_LOCKED;
    }
    return realLock(cursor, kind);
}
}  // namespace journal_held

// A code carried into the postings needs the journal to itself: while
// another work place holds it the user is asked to try again.
TEST_F(AccountStore, ARenameWaitsForTheJournalWhileTheUserTriesAgain)
{
    Add("10", 1);
    Add("50", 1);
    auto t = Make(day, {{"10", "50", 700}});
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    const auto before = State();
    // The real entry is saved before the replacement goes in, because Lock forwards to it. It is
    // put back after the loop.
    journal_held::realLock = Bde().BdeAcqTableLock;
    Bde().BdeAcqTableLock = &journal_held::Lock;
    // The first answer accepts the code change in the postings; the second answers the try-again
    // question. The given-up case has to run first: it leaves account 10 in place for the second
    // case to rename.
    struct Case {
      const char* what;
      std::deque<int> answers;
      TAccountStoreResult result;
    } const cases[] = {
        {"given up", {IDYES, IDNO}, TAccountStoreResult::Refused},
        {"tried again", {IDYES, IDYES}, TAccountStoreResult::Stored},
    };
    for (const Case& c : cases) {
        journal_held::refusals = 1;
        Edit edit = Editing("10");
        edit.Request.Data.Code = ShortStr("11");
        db_test::BoxAnswers = c.answers;
        EXPECT_EQ(Store(edit), c.result) << c.what;
        ASSERT_EQ(db_test::Boxes.size(), 2u) << c.what;
        EXPECT_EQ(db_test::Boxes[0].Text, Formatted(14438, "10", "11") + " ?") << c.what;
        // The message is searched for within the box, since the box may hold more text than the
        // resource.
        EXPECT_NE(db_test::Boxes[1].Text.find(LoadResString(11016).Str()), std::string::npos)
            << c.what << ": " << db_test::Boxes[1].Text;
        // The expected count of two boxes is per case, so the list is emptied between them.
        db_test::Boxes.clear();
        if (c.result == TAccountStoreResult::Refused)
            EXPECT_EQ(State(), before) << c.what;
    }
    Bde().BdeAcqTableLock = journal_held::realLock;
    EXPECT_EQ(State(), (std::vector<std::string>{"11|1|10", "50|1|50", "posting 11|50|700"}));
}

TEST_F(AccountStore, RefusalsComeBeforeAnyWrite)
{
    // This code is 50 characters long: "60/" and 47 digits. Renaming the group to "600" would make
    // it 51, which is refused.
    Add(("60/" + std::string(47, '1')).c_str(), 1);
    Add("70/1", 1);
    Add("80", 1);
    const auto before = State();
    struct Case {
      const char* what;
      const char* code;
      const char* newCode;
      std::uint16_t newType;
      std::deque<int> answers;
      std::string firstBox;
    };
    // Each case raises exactly one box, and an empty firstBox means its text is not compared. The
    // first three are refused outright; the last two are questions answered with no. Group 70
    // exists because 70/1 was added, and its empty name explains the quotes in the text.
    const std::vector<Case> cases = {
        {"sub-account too long", "60", "600", 1, {}, ""},
        {"empty level", "80", "70/", 1, {}, LoadResString(14414).Str()},
        {"bad code", "80", "8*0", 1, {}, Formatted(15208, "8*0")},
        {"replacing declined", "80", "70", 1, {IDNO}, Formatted(14419, "70 \"\"") + " ?"},
        {"type change declined", "70", "70", 2, {IDNO}, ""},
    };
    // The cases share one chart, which works because a refusal leaves it as it was for the next
    // case.
    for (const Case& c : cases) {
        Edit edit = Editing(c.code);
        edit.Request.Data.Code = ShortStr(c.newCode);
        edit.Request.Data.Type = c.newType;
        db_test::BoxAnswers = c.answers;
        EXPECT_EQ(Store(edit), TAccountStoreResult::Refused) << c.what;
        ASSERT_EQ(db_test::Boxes.size(), 1u) << c.what;
        if (!c.firstBox.empty())
            EXPECT_EQ(db_test::Boxes[0].Text, c.firstBox) << c.what;
        db_test::Boxes.clear();
        // The caller's record must keep its old code too, not just the tables.
        EXPECT_EQ(edit.Account->Code.View(), c.code) << c.what;
        EXPECT_EQ(State(), before) << c.what;
    }
    EXPECT_TRUE(hooks.empty());
}

TEST_F(AccountStore, AWriteFailingMidwayChangesNothing)
{
    Add("20", 1);
    // This also creates group 30, the account that 20 will replace.
    Add("30/1", 2);
    Add("50", 1);
    Balance("20", 10000);
    Balance("30/1", 500);
    auto t = Make(day, {{"20", "50", 100}});
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    const auto before = State();

    // 20 takes the place of the group 30; its balance cannot be written
    // after the group was deleted and the account rewritten.
    Edit edit = Editing("20");
    edit.Request.Data.Code = ShortStr("30");
    // A NaN quantity makes the balance write fail, and the quantity kind brings that value into
    // the record. The failure thus comes after earlier writes of the same unit, which is what puts
    // the undoing to the test.
    edit.BalanceRecord->Quantity = std::numeric_limits<double>::quiet_NaN();
    edit.BalanceRecord->Kind = kBalanceQuantity;
    // The first yes lets 20 replace the existing 30, the second carries the new code into the
    // postings.
    db_test::BoxAnswers = {IDYES, IDYES};
    EXPECT_EQ(Store(edit), TAccountStoreResult::Refused);
    // The failed write may add boxes of its own, so two is a lower bound here, while the
    // successful store below shows exactly two.
    ASSERT_GE(db_test::Boxes.size(), 2u);
    EXPECT_EQ(db_test::Boxes[0].Text, Formatted(14419, "30 \"\"") + " ?");
    EXPECT_EQ(db_test::Boxes[1].Text, Formatted(14438, "20", "30") + " ?");
    db_test::Boxes.clear();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(edit.Account->Code.View(), "20");
    EXPECT_TRUE(hooks.empty());

    // The same edit with a good balance goes through.
    edit.BalanceRecord->Quantity = 0;
    edit.BalanceRecord->Kind = kBalanceSum;
    db_test::BoxAnswers = {IDYES, IDYES};
    EXPECT_EQ(Store(edit), TAccountStoreResult::Stored);
    EXPECT_EQ(db_test::Boxes.size(), 2u);
    // Account 30 now has the name and balance of 20 but keeps the group mark: 16 + 1 = 17.
    // Sub-account 30/1 and its balance survive the replacement.
    EXPECT_EQ(State(), (std::vector<std::string>{"30|17|20", "30/1|2|30/1", "50|1|50", "balance 30/1|500",
                                                 "balance 30|10000", "posting 30|50|100"}));
}

TEST_F(AccountStore, AGroupsTypeReachesItsSubAccountsUnlessBoth)
{
    // Type 2 is passed down: 90 becomes 16 + 2 = 18 and both sub-accounts become 2. Type 3 gives
    // the group 19 and leaves the sub-accounts at 1, though the question is asked in both cases.
    for (std::uint16_t type : {2, 3}) {
        Add("90/1", 1);
        Add("90/2", 1);
        Edit edit = Editing("90");
        edit.Request.Data.Type = type;
        db_test::BoxAnswers = {IDYES};
        ASSERT_EQ(Store(edit), TAccountStoreResult::Stored) << type;
        ASSERT_EQ(db_test::Boxes.size(), 1u);
        EXPECT_EQ(db_test::Boxes[0].Text,
                  Formatted(15196, "90 \"\"") + " " + LoadResString(15197).Str() + " ?");
        const std::string sub = type == 3 ? "1" : "2";
        EXPECT_EQ(Rows("SELECT MCOD, MFLAGS FROM PLSCET ORDER BY MCOD"),
                  (std::vector<std::string>{"90|" + std::to_string(16 + type), "90/1|" + sub, "90/2|" + sub}));
        db_test::Boxes.clear();
        // The second pass starts from an empty chart, so the types it finds cannot come from the
        // first.
        Sql("DELETE FROM PLSCET");
    }
}

// On the server's books too, where the store's unit keeps its writes from
// this work place's reads until it ends: a group given a new code and a new
// type at once passes both to its sub-accounts.
TEST_F(AccountStore, AGroupsNewCodeAndTypeReachItsSubAccountsOnTheServersBooks)
{
    Add("90/1", 1);
    Add("90/2", 1);
    // The accounts are added before this object is built, and it lives to the end of the test, so
    // both the store and the final query run while it exists.
    journal_test::ServerBooks books(db, folder, {chart.get(), balances.get(), journal.get(), journal->Postings.get()});
    ASSERT_NE(books.Port, 0);
    ASSERT_TRUE(ServerClientWatched());
    Edit edit = Editing("90");
    edit.Request.Data.Code = ShortStr("91");
    edit.Request.Data.Type = 2;
    db_test::BoxAnswers = {IDYES};
    ASSERT_EQ(Store(edit), TAccountStoreResult::Stored);
    EXPECT_EQ(db_test::Boxes.size(), 1u);  // the type's question
    db_test::Boxes.clear();
    // The group mark survives the rename as well: 18 is 16 + 2.
    EXPECT_EQ(Rows("SELECT MCOD, MFLAGS FROM PLSCET ORDER BY MCOD"),
              (std::vector<std::string>{"91|18", "91/1|2", "91/2|2"}));
}

TEST_F(AccountStore, ReplacingKeepsTheGroupMarks)
{
    // The only sub-account of a group replaced, twice: the group keeps its
    // mark, and a replaced group with sub-accounts stays one.
    Add("43/1", 1);
    for (const char* name : {"Первая", "Вторая"}) {
        TAccountRecord sub("43/1", 1, name);
        EXPECT_TRUE(AddCopiedAccount(nullptr, Tables(), sub, kExistingReplace)) << name;
    }
    TAccountRecord group("43", 1, "Группа");
    EXPECT_TRUE(AddCopiedAccount(nullptr, Tables(), group, kExistingReplace));
    // The replacement came with flags 1, without the group mark, yet 17 is stored: the mark of the
    // existing group is kept.
    EXPECT_EQ(Rows("SELECT MCOD, MFLAGS, MNAME FROM PLSCET WHERE MCOD LIKE '43%' ORDER BY MCOD"),
              (std::vector<std::string>{"43|17|Группа", "43/1|1|Вторая"}));
}

TEST_F(AccountStore, CopiedAndPastedAccountsWhoseCodeExists)
{
    Add("41", 1);
    TAccountRecord copied("41", 2, "Новое имя");
    // Skipping counts as success: the call returns true although the stored account is left alone.
    EXPECT_TRUE(AddCopiedAccount(nullptr, Tables(), copied, kExistingSkip));
    EXPECT_EQ(Rows("SELECT MCOD, MFLAGS, MNAME FROM PLSCET"), (std::vector<std::string>{"41|1|41"}));
    EXPECT_TRUE(AddCopiedAccount(nullptr, Tables(), copied, kExistingReplace));
    EXPECT_EQ(Rows("SELECT MCOD, MFLAGS, MNAME FROM PLSCET"), (std::vector<std::string>{"41|2|Новое имя"}));

    // Edit: the dialog gives a free code, which is appended.
    EditAccountDialogHook = [](TRootObject*, TAccountRecord& account, TBalanceRecord*) {
        account.Code = ShortStr("42");
        return true;
    };
    TAccountRecord edited("41", 1, "Третий");
    // The balance is given no code here; it ends up under 42, the code chosen in the dialog.
    TBalanceRecord balance;
    balance.Sum = 2500;
    EXPECT_TRUE(AddCopiedAccount(nullptr, Tables(), edited, kExistingEdit, &balance));
    EXPECT_EQ(Rows("SELECT MCOD, MNAME FROM PLSCET ORDER BY MCOD"),
              (std::vector<std::string>{"41|Новое имя", "42|Третий"}));
    EXPECT_EQ(BalanceRows(), (std::vector<std::string>{"42|2500"}));

    // Pasted: the question decides; cancel adds nothing; a bad code is refused.
    std::vector<std::string> asked;
    // Returning 0 means cancel. The existing account is passed in, and its code is noted to show
    // that the question was asked.
    AskExistingAccountHook = [&](TRootObject*, const TAccountRecord& existing) {
        asked.push_back(existing.Code.Str());
        return 0;
    };
    TAccountRecord pasted("42", 1, "Вставленный");
    EXPECT_FALSE(AddPastedAccount(nullptr, Tables(), pasted));
    EXPECT_EQ(asked, (std::vector<std::string>{"42"}));
    TAccountRecord bad("4|2", 1, "");
    EXPECT_FALSE(AddPastedAccount(nullptr, Tables(), bad));
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, Formatted(15208, "4|2"));
    EXPECT_EQ(Rows("SELECT MCOD, MNAME FROM PLSCET ORDER BY MCOD"),
              (std::vector<std::string>{"41|Новое имя", "42|Третий"}));
    // The replacement and the append ran hook 8, whereas storing an edited account runs hook 9.
    // The skipped, cancelled and refused accounts ran none.
    EXPECT_EQ(hooks, (std::vector<std::string>{"8:41", "8:42"}));
}

TEST_F(AccountStore, TheUnitListHoldsTheUnitsOfQuantityLeaves)
{
    Add("41/1", kAccountQuantities | 1, "kg");
    Add("41/2", kAccountQuantities | 1, " t ");
    Add("43", kAccountQuantities | 1, "kg");
    Add("50", 1, "rub");  // no quantities
    // The group 41 keeps quantities too, with its own unit.
    auto group = chart->FindAccount("41");
    // The bit is added to the flags rather than assigned, so the group mark set by adding 41/1 and
    // 41/2 stays. That mark is what keeps "grp" out of the list.
    group->Flags |= kAccountQuantities;
    group->Unit = ShortStr("grp");
    ASSERT_TRUE(chart->UpdateRecord(*group));
    TUnitList* units = UnitList(chart.get());
    ASSERT_NE(units, nullptr);
    // Units are trimmed, listed once and sorted: "kg" occurs twice in the chart, and " t " becomes
    // "t".
    EXPECT_EQ(units->Units(), (std::vector<std::string>{"kg", "t"}));
    // Built once: later accounts reach it only through the dialog's unit.
    Add("44", kAccountQuantities | 1, "m");
    EXPECT_EQ(UnitList(chart.get()), units);
    // The trailing blank is trimmed, and the empty unit that follows is ignored.
    AddAccountUnit("m ");
    AddAccountUnit("");
    EXPECT_EQ(UnitNames(), (std::vector<std::string>{"kg", "m", "t"}));
}
