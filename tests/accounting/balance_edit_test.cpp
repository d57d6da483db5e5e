// Opening balance editing: the values shown for each kind of account, what
// goes back, the amount checks while typing, the save as one unit, and the
// dialog reached from the account dialog's button.
#include <gtest/gtest.h>

#include <limits>

#include "accounting/account_dialog.h"
#include "accounting/account_list.h"
#include "accounting/balance_edit.h"
#include "accounting/balance_totals_cache.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/unit_list.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

using journal_test::ChartJournalTest;

namespace {

// Builds a balance in memory, with the sum in hundredths. The tests take such values through
// FillBalanceEditData into what the dialog shows and through StoreBalanceEditData back into the
// record. The later tests do the same on real tables with SaveBalanceEdit, and finally through the
// dialogs themselves, checking the stored rows, the hooks run and the OpeningBalancesChanged flag.
std::unique_ptr<TBalanceRecord> BalanceOf(Money sum, double quantity)
{
    auto balance = std::make_unique<TBalanceRecord>();
    balance->Sum = sum;
    balance->Quantity = quantity;
    return balance;
}

}  // namespace

TEST(BalanceEditData, TheSideFollowsTheAccountType)
{
    // Side is 0 for debit and 1 for credit. A credit balance is stored negative and shown
    // positive, so the sign has to be turned on the way in and turned back on the way out.
    struct Case {
      std::uint16_t flags;
      Money sum;
      double quantity;
      std::uint16_t side;
      Money shownSum;
      double shownQuantity;
    };
    const Case cases[] = {
        {2, -15000, 0, 1, 15000, 0},                        // passive: credit, made positive
        {2, 0, 0, 1, 0, 0},
        {1, -500, 0, 0, -500, 0},                           // active: always debit
        {3, -700, -2, 1, 700, 2},                           // both sides: the side of the sign
        {0, 700, 2, 0, 700, 2},
        {kAccountQuantities | 3, -1000, 4, 1, 1000, -4},   // negated too, so it goes back as it was
    };
    for (const Case& c : cases) {
        TAccountRecord account("41", c.flags, "Товары");
        TBalanceEditData data;
        FillBalanceEditData(account, *BalanceOf(c.sum, c.quantity), data);
        EXPECT_EQ(data.Side, c.side) << c.flags << " " << c.sum;
        EXPECT_EQ(data.Sum, c.shownSum) << c.flags << " " << c.sum;
        EXPECT_EQ(data.Quantity, c.shownQuantity) << c.flags << " " << c.sum;
        EXPECT_EQ(data.Caption.View(), "41 Товары");
        // Unchanged values change nothing when they go back.
        auto balance = BalanceOf(c.sum, c.quantity);
        // False means nothing changed. For the passive account, -15000 is shown as 15000 on side 1
        // and must come back as -15000, or merely opening and accepting the dialog would alter the
        // balance.
        EXPECT_FALSE(StoreBalanceEditData(data, account, *balance)) << c.flags << " " << c.sum;
        EXPECT_EQ(balance->Sum, c.sum);
    }

    // A computed price from sum and quantity; a fixed price as the account has it.
    TAccountRecord goods("41/1", kAccountQuantities | 1, std::string(80, 'x'));
    TBalanceEditData data;
    FillBalanceEditData(goods, *BalanceOf(5000, 4), data);
    // 5000 hundredths are 50.00, and 50.00 / 4 = 12.5.
    EXPECT_DOUBLE_EQ(data.Price, 12.5);
    EXPECT_EQ(data.Caption.Length(), 71);
    // Price type 1 makes the price fixed, so the account's 3 is shown instead of the 12.5 worked
    // out from the balance.
    goods.PriceType = 1;
    goods.FixPrice = 3;
    FillBalanceEditData(goods, *BalanceOf(5000, 4), data);
    EXPECT_EQ(data.Price, 3);
    // A fixed price always counts as a change; the sum follows it.
    auto balance = BalanceOf(5000, 4);
    EXPECT_TRUE(StoreBalanceEditData(data, goods, *balance));
    // 4 x 3 = 12.00, that is 1200 hundredths, replaces the stored 5000.
    EXPECT_EQ(balance->Sum, 1200);
}

TEST(BalanceEditData, AmountChecksMakeSumQuantityAndPriceAgree)
{
    // The Changed flags say which field was just edited; the check then adjusts the others to it.
    // sumTypedBefore is the memory from earlier edits, and wantSumTyped what must be remembered
    // afterwards.
    struct Step {
      const char* what;
      Money sum;
      double quantity, price;
      bool sumChanged, quantityChanged, priceChanged, fixed, sumTypedBefore;
      Money wantSum;
      double wantQuantity, wantPrice;
      bool wantSumTyped;
    };
    // A typed sum is kept when the quantity follows: 300.00 / 3 gives price 100. With a fixed
    // price the sum gives way instead: 3 x 10 = 30.00. Quantity 0 clears the sum but not the
    // price. A new price works out the missing quantity, 300.00 / 4 = 75, or the sum if a quantity
    // is there, 3 x 2.5 = 7.50. Price 0 is no basis for either and leaves the fields alone.
    const Step steps[] = {
        {"sum typed, quantity 4", 5000, 4, 0, true, false, false, false, false, 5000, 4, 12.5, true},
        {"sum typed without quantity", 30000, 0, 7, true, false, false, false, false, 30000, 0, 7, true},
        {"computed: quantity after a typed sum", 30000, 3, 7, false, true, false, false, true, 30000, 3, 100, true},
        {"fixed: quantity after a typed sum", 30000, 3, 10, false, true, false, true, true, 3000, 3, 10, true},
        {"quantity 0 keeps the price", 5000, 0, 10, false, true, false, false, false, 0, 0, 10, false},
        {"quantity without a price", 5000, 4, 0, false, true, false, false, false, 5000, 4, 12.5, false},
        {"price with quantity 0", 30000, 0, 4, false, false, true, false, false, 30000, 75, 4, false},
        {"price with a quantity", 100, 3, 2.5, false, false, true, false, false, 750, 3, 2.5, false},
        {"price 0 changes nothing", 100, 3, 0, false, false, true, false, false, 100, 3, 0, false},
    };
    for (const Step& s : steps) {
        TAmountFields fields;
        fields.Sum = s.sum;
        fields.Quantity = s.quantity;
        fields.Price = s.price;
        fields.SumChanged = s.sumChanged;
        fields.QuantityChanged = s.quantityChanged;
        fields.PriceChanged = s.priceChanged;
        fields.FixedPrice = s.fixed;
        // The flag is passed by reference and both read and updated, so the caller must keep it
        // from one check to the next.
        bool sumTyped = s.sumTypedBefore;
        RunAmountChecks(fields, sumTyped);
        EXPECT_EQ(fields.Sum, s.wantSum) << s.what;
        EXPECT_DOUBLE_EQ(fields.Quantity, s.wantQuantity) << s.what;
        EXPECT_DOUBLE_EQ(fields.Price, s.wantPrice) << s.what;
        EXPECT_EQ(sumTyped, s.wantSumTyped) << s.what;
    }
    // An empty sum forgets that it was typed.
    TAmountFields empty;
    empty.SumEmpty = true;
    bool sumTyped = true;
    RunAmountChecks(empty, sumTyped);
    EXPECT_FALSE(sumTyped);
}

namespace {

// Runs saves against real tables. The hook log and OpeningBalancesChanged show what a save
// announced, and State shows what it wrote.
class BalanceSaving : public ChartJournalTest {
 protected:
  void SetUp() override
  {
      ChartJournalTest::SetUp();
      AccountHookRunner = [this](TRootObject*, int hook, std::string_view code) {
          hooks.push_back(std::to_string(hook) + ":" + std::string(code));
          return true;
      };
      // The flag is global and a save sets it, so it is cleared before each test to keep an
      // earlier save from showing here.
      OpeningBalancesChanged = false;
      ResetUnitList();
  }
  void TearDown() override
  {
      // The hook captures this fixture and must be gone before the fixture is.
      AccountHookRunner = nullptr;
      BalanceDialogShownHook = nullptr;
      ResetUnitList();
      ChartJournalTest::TearDown();
  }
  TAccountTables Tables() { return {*chart, *balances, *journal}; }
  std::vector<std::string> State()
  {
      // The price type is included, and posting quantities and sums further down, because changing
      // a fixed price can rewrite the account, the balance and the postings together.
      auto rows = Rows("SELECT MCOD, MFLAGS, ITEM_NAME, CENATYP FROM PLSCET ORDER BY MCOD");
      balances->ScanRecords([&](TDbRecord& record) {
          const auto& b = static_cast<TBalanceRecord&>(record);
          // std::to_string prints a double with six decimals, so expected rows build their
          // quantities with the same call.
          rows.push_back("balance " + b.Code.Str() + "|" + std::to_string(b.Sum) + "|" + std::to_string(b.Quantity));
          return false;
      });
      journal->Postings->ScanRecords([&](TDbRecord& record) {
          const auto& p = static_cast<TPostingRecord&>(record);
          rows.push_back("posting " + std::to_string(p.Sum) + "|" + std::to_string(p.Quantity));
          return false;
      });
      return rows;
  }
  std::vector<std::string> hooks;
};

}  // namespace

TEST_F(BalanceSaving, APassiveBalanceSavedUnchangedWritesNothing)
{
    TAccountRecord account("60", 2, "Поставщики");
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    // A credit balance of 150.00 is stored as a negative sum.
    ASSERT_TRUE(SetAccountBalanceIn(*balances, account, -15000, 0, false));
    auto stored = chart->FindAccount("60");
    auto balance = FindBalanceRecord(*balances, "60");
    TBalanceSave save{stored.get(), balance.get(), false, 0, false};
    TBalanceEditData data;
    // The dialog data is loaded from the same two records the save points at, so saving it
    // untouched has to be recognised as no change despite the turned sign.
    FillBalanceEditData(*stored, *balance, data);
    EXPECT_EQ(data.Sum, 15000);
    EXPECT_EQ(data.Side, 1);
    const auto before = State();
    EXPECT_EQ(SaveBalanceEdit(nullptr, Tables(), save, data), TBalanceSaveResult::Unchanged);
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(hooks.empty());
    EXPECT_FALSE(OpeningBalancesChanged);

    // A new sum is saved: hook 9 with the code, and 50003.
    data.Sum = 20000;
    // With a changed sum, a read-only save is Refused. The same objects are then saved with the
    // flag cleared, which shows that the refusal left them usable.
    save.ReadOnly = true;
    EXPECT_EQ(SaveBalanceEdit(nullptr, Tables(), save, data), TBalanceSaveResult::Refused);
    EXPECT_EQ(State(), before);
    save.ReadOnly = false;
    EXPECT_EQ(SaveBalanceEdit(nullptr, Tables(), save, data), TBalanceSaveResult::Saved);
    // The 20000 entered on the credit side goes back with its sign turned.
    EXPECT_EQ(FindBalanceRecord(*balances, "60")->Sum, -20000);
    EXPECT_EQ(hooks, (std::vector<std::string>{"9:60"}));
    EXPECT_TRUE(OpeningBalancesChanged);
}

TEST_F(BalanceSaving, AFailingSaveLeavesPostingsAccountAndBalance)
{
    TAccountRecord goods("41", kAccountQuantities | 1, "Товары");
    goods.PriceType = 1;
    goods.FixPrice = 2;
    ASSERT_TRUE(AddAccountWithParents(*chart, goods));
    TAccountRecord other("60", 2, "");
    ASSERT_TRUE(AddAccountWithParents(*chart, other));
    auto t = Make(day, {{"41", "60", 1000}});
    // The quantity is set before the transaction is appended, so it is stored with it. At the old
    // price, 5 x 2 = 10.00 matches the posting's sum of 1000.
    t->Postings[0]->Quantity = 5;
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    auto stored = chart->FindAccount("41");
    // Account 41 has no stored balance yet; this record exists in memory until a save succeeds.
    TBalanceRecord balance;
    balance.Code = stored->Code;
    balance.Kind = kBalanceQuantity;
    TBalanceSave save{stored.get(), &balance, true, 2, false};
    TBalanceEditData data;
    FillBalanceEditData(*stored, balance, data);
    data.Price = 3;  // sums follow: 5 x 3
    // NaN cannot be stored, so the save breaks at the balance. The new price and the re-priced
    // posting must then be undone with it.
    data.Quantity = std::numeric_limits<double>::quiet_NaN();  // the balance cannot be written
    const auto before = State();
    // Answers the next dialog with OK and has to exist while the save runs. Seen proves that the
    // choice really was offered, so the failure came after it.
    DialogAnswer choice(IDOK, nullptr);  // the re-pricing choice: sums from quantities
    EXPECT_EQ(SaveBalanceEdit(nullptr, Tables(), save, data), TBalanceSaveResult::Refused);
    EXPECT_TRUE(choice.Seen);
    db_test::Boxes.clear();  // the engine's error and the statement
    EXPECT_EQ(State(), before);
    // The account in memory gets its old price back too. Otherwise the repeated save below would
    // start from 3 and find no price change.
    EXPECT_EQ(stored->FixPrice, 2);
    EXPECT_FALSE(OpeningBalancesChanged);

    // With a valid quantity the same data goes through: the balance becomes 4 x 3 = 12.00 and the
    // posting 5 x 3 = 15.00.
    data.Quantity = 4;
    DialogAnswer again(IDOK, nullptr);
    EXPECT_EQ(SaveBalanceEdit(nullptr, Tables(), save, data), TBalanceSaveResult::Saved);
    // Flags 5 are type 1 plus the quantity bit. The price type column holds X for the fixed price
    // and A for the other account.
    EXPECT_EQ(State(), (std::vector<std::string>{"41|5|" + std::string("") + "|X", "60|2||A",
                                                 "balance 41|1200|" + std::to_string(4.0),
                                                 "posting 1500|" + std::to_string(5.0)}));
}

TEST_F(BalanceSaving, TheAccountDialogsButtonOpensTheBalanceDialog)
{
    TAccountRecord account("60", 2, "Поставщики");
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    ASSERT_TRUE(SetAccountBalanceIn(*balances, account, -15000, 0, false));
    auto stored = chart->FindAccount("60");
    bool balanceShown = false;
    // Two dialogs are nested here. This callback runs inside the account dialog and prepares the
    // answer for the balance dialog before pressing the button that opens it. Both are cancelled,
    // so nothing is saved.
    DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
        DialogAnswer inner(IDCANCEL, [&](TDialog& b) {
            auto& dialog = static_cast<TBalanceDialog&>(b);
            char title[128] = {};
            GetWindowTextA(b.HWnd, title, sizeof title);
            EXPECT_EQ(std::string(title), LoadResString(14373).Str());
            // GetWindowTextA returns text in the ANSI code page, so the UTF-8 literal is converted
            // before comparing.
            EXPECT_EQ(std::string(title), Utf8ToAnsi("Начальное сальдо"));
            EXPECT_EQ(b.HelpContext, 435);
            long double sum = 0;
            ASSERT_TRUE(dialog.Sum->GetValue(sum));
            // The field works in whole units: 15000 hundredths show as 150, without the minus
            // sign.
            EXPECT_EQ(sum, 150);
            EXPECT_EQ(dialog.Side->GetData(), 1);
            EXPECT_FALSE(IsWindowEnabled(dialog.Side->HWnd));  // passive: one side only
            // The account keeps no quantities, so the field is locked.
            EXPECT_FALSE(IsWindowEnabled(dialog.Quantity->HWnd));
            SaveDialogPictureIfAsked(b.HWnd, "balance_dialog.bmp");
            // Set last, so it stays false if the dialog never opens or an ASSERT above leaves the
            // callback early.
            balanceShown = true;
        });
        uint16_t command = kCmAccountBalance;
        d.OnBarButton(command);
    });
    // False because the account dialog was cancelled.
    EXPECT_FALSE(EditChartAccount(nullptr, Tables(), stored.get(), nullptr, "", 3, false));
    EXPECT_TRUE(balanceShown);
}

namespace {

// A window whose account list stands on one account, as the chart's tree does.
class TTestAccountList : public TWindowBase, public TAccountListSource {
 public:
  TTestAccountList(TPlScetTable& chart, std::string code) : TWindowBase(nullptr), chart_(chart), code_(std::move(code)) {}
  // The account is read from the chart at each call, so a change to its stored flags is seen by
  // the next edit. A code that is not in the chart gives null.
  std::unique_ptr<TAccountRecord> ListCurrentAccount() override { return chart_.FindAccount(code_); }
  bool ListGoToCode(const ShortStr&) override { return false; }

 private:
  // A reference, not a copy: the chart must outlive the list.
  TPlScetTable& chart_;
  std::string code_;
};

}  // namespace

TEST_F(BalanceSaving, TheChartsCurrentAccountGetsItsBalanceEdited)
{
    TAccountRecord account("51", 1, "Расчётный счёт");
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    TTestAccountList list(*chart, "51");
    // EditBalanceFromChart is given no tables and works on these globals. The fixture owns the
    // tables, so the globals are set just for the call and cleared before any ASSERT could end the
    // test.
    PlScetTable = chart.get();
    PlOstTable = balances.get();
    HozOpTable = journal.get();
    DialogAnswer answer(IDOK, [&](TDialog& b) {
        auto& dialog = static_cast<TBalanceDialog&>(b);
        EXPECT_TRUE(IsWindowEnabled(dialog.Sum->HWnd));
        // 1234.5 in the field is stored as 123450 hundredths.
        dialog.Sum->SetValue(1234.5L);
    });
    EXPECT_TRUE(EditBalanceFromChart(nullptr, &list));
    PlScetTable = nullptr;
    PlOstTable = nullptr;
    HozOpTable = nullptr;
    EXPECT_TRUE(answer.Seen);
    ASSERT_TRUE(FindBalanceRecord(*balances, "51"));
    EXPECT_EQ(FindBalanceRecord(*balances, "51")->Sum, 123450);
    EXPECT_EQ(hooks, (std::vector<std::string>{"9:51"}));
    EXPECT_TRUE(OpeningBalancesChanged);

    // No current account: nothing opens.
    TTestAccountList none(*chart, "77");
    EXPECT_FALSE(EditBalanceFromChart(nullptr, &none));
}

TEST_F(BalanceSaving, AQuantityTypedForAnAccountWithASumOnlyBalanceIsKept)
{
    // The balance was written while the account kept no quantities ("S").
    TAccountRecord goods("41", 1, "Товары");
    ASSERT_TRUE(AddAccountWithParents(*chart, goods));
    ASSERT_TRUE(SetAccountBalanceIn(*balances, goods, 5000, 0, false));
    // The flag is changed directly in the table, leaving the balance row as it was: the account
    // now keeps quantities while its balance is still of the sum-only kind.
    ASSERT_EQ(Sql("UPDATE PLSCET SET MFLAGS=" + std::to_string(kAccountQuantities | 1) + " WHERE MCOD='41'"), 0);
    // Confirms the starting point, since the test proves nothing unless the row really is "S" at
    // this moment.
    EXPECT_EQ(Rows("SELECT OSTTYPE FROM PLOST"), (std::vector<std::string>{"S"}));
    TTestAccountList list(*chart, "41");
    PlScetTable = chart.get();
    PlOstTable = balances.get();
    HozOpTable = journal.get();
    DialogAnswer typed(IDOK, [&](TDialog& b) {
        auto& dialog = static_cast<TBalanceDialog&>(b);
        EXPECT_TRUE(IsWindowEnabled(dialog.Quantity->HWnd));
        dialog.Quantity->SetValue(10);
    });
    EXPECT_TRUE(EditBalanceFromChart(nullptr, &list));
    // The kind moves from S to K together with the quantity. If it stayed S, the typed 10 would
    // not be kept.
    EXPECT_EQ(Rows("SELECT OSTTYPE, OSTKOL FROM PLOST"), (std::vector<std::string>{"K|10"}));
    EXPECT_EQ(FindBalanceRecord(*balances, "41")->Sum, 5000);
    // A sum of 0 beside a quantity is a balance still.
    DialogAnswer cleared(IDOK, [&](TDialog& b) { static_cast<TBalanceDialog&>(b).Sum->SetValue(0); });
    // The second edit needs the table globals as well, so they are cleared after it and not
    // between the two.
    EXPECT_TRUE(EditBalanceFromChart(nullptr, &list));
    PlScetTable = nullptr;
    PlOstTable = nullptr;
    HozOpTable = nullptr;
    EXPECT_EQ(Rows("SELECT OSTTYPE, OSTKOL FROM PLOST"), (std::vector<std::string>{"K|10"}));
    ASSERT_TRUE(FindBalanceRecord(*balances, "41"));
    EXPECT_EQ(FindBalanceRecord(*balances, "41")->Sum, 0);
}
