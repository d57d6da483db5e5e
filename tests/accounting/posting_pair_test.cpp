// Two accounts of one posting: compatibility and the suggested unit and
// price; the short texts and the cells of the accounting lists.
#include <gtest/gtest.h>

#include "accounting/journal_cells.h"
#include "accounting/opening_balances.h"
#include "accounting/posting_pair.h"
#include "accounting/program_tables.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "tests/accounting/journal_fixture.h"

namespace {

// Builds an account whose name repeats its code. The caller owns it, so the references the tests
// bind to it are good only while the returned pointer lives.
std::unique_ptr<TAccountRecord> Account(const char* code, std::uint16_t flags, const char* unit = "",
                                        std::uint8_t priceType = 0, double fixPrice = 0)
{
    auto account = std::make_unique<TAccountRecord>(code, flags, code);
    account->Unit = unit;
    account->PriceType = priceType;
    account->FixPrice = fixPrice;
    return account;
}

// A copy of what a cell node held, which stays readable after the node is freed.
struct CellText {
  std::string Text;
  std::int32_t Value;
};
// Consumes the node: text and value are copied first, then the list that starts at the node is
// freed, so the caller must not use it again. A null node fails the check and gives an empty text
// and 0.
CellText Take(TStringValueNode* node)
{
    EXPECT_NE(node, nullptr);
    CellText cell{node ? std::string(HeapStrView(node->Text)) : "", node ? node->Value : 0};
    TListNode* list = node;
    ListFreeAll(list);
    return cell;
}

}  // namespace

TEST(PostingPair, CompatibilityOfTwoAccounts)
{
    const auto none1p = Account("01", 0), none2p = Account("02", 0), activep = Account("10", 1),
               fixed10p = Account("41", 1 | kAccountQuantities, "pc", 1, 10),
               fixed12p = Account("43", 1 | kAccountQuantities, "pc", 1, 12),
               fixed10bp = Account("44", 3 | kAccountQuantities, "kg", 1, 10);
    const TAccountRecord &none1 = *none1p, &none2 = *none2p, &active = *activep, &fixed10 = *fixed10p,
                         &fixed12 = *fixed12p, &fixed10b = *fixed10bp;
    // Flags 0 go together with flags 0 but not with 1. Two fixed prices must be equal, while their
    // units may differ: 10 per pc passes with 10 per kg. One fixed price alone is no conflict.
    struct Case {
      const TAccountRecord* A;
      const TAccountRecord* B;
      bool Ok;
      std::uint16_t Text;  // 0: no message
    } cases[] = {
        {&none1, &none2, true, 0},      {&none1, &active, false, 14208}, {&active, &none1, false, 14208},
        {&fixed10, &fixed12, false, 14209}, {&fixed10, &fixed10b, true, 0}, {&fixed10, &active, true, 0},
        {&active, nullptr, false, 0},   {nullptr, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        // The old text must be gone after every outcome, also when an account is null.
        ShortStr message("old");
        EXPECT_EQ(CheckAccountsCompatible(c.A, c.B, message), c.Ok);
        // Rows with a null account have Text 0, so the condition also keeps the null from being
        // dereferenced.
        const std::string expected =
            c.Text ? FormatShort2(LoadResString(c.Text), c.A->Code, c.B->Code).Str() : std::string();
        EXPECT_EQ(message.Str(), expected);
    }
    ShortStr cut;
    // The last argument limits the message length; the longer text is cut to exactly five
    // characters.
    EXPECT_FALSE(CheckAccountsCompatible(&none1, &active, cut, 5));
    EXPECT_EQ(cut.Length(), 5);
}

// Gives the tests a table of opening balances and publishes it through the global PlOstTable,
// where AccountBalancePrice finds it.
class PostingPairPrices : public journal_test::JournalTest {
 protected:
  void SetUp() override
  {
      // The base goes first because the table is built on db.
      JournalTest::SetUp();
      balances = std::make_unique<TPlOstTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(balances->Construct());
      PlOstTable = balances.get();
  }
  void TearDown() override
  {
      // The global is cleared before the table is destroyed, so it never points at a dead object,
      // and the table goes before the base is torn down.
      PlOstTable = nullptr;
      balances.reset();
      JournalTest::TearDown();
  }
  std::unique_ptr<TPlOstTable> balances;
};

TEST_F(PostingPairPrices, TheCreditAccountWinsAndAFixedPriceStays)
{
    const auto plainp = Account("50", 1), stockp = Account("10", 1 | kAccountQuantities, "kg"),
               goodsp = Account("41", 1 | kAccountQuantities, "pc", 1, 2.5),
               otherp = Account("43", 2 | kAccountQuantities, "m", 0);
    const TAccountRecord &plain = *plainp, &stock = *stockp, &goods = *goodsp, &other = *otherp;
    // The stock's balance: 30.00 for 4 units, 7.50 each.
    ASSERT_TRUE(SetAccountBalanceIn(*balances, stock, 3000, 4, false));

    // One object serves all the calls, so each must overwrite what the last pair left: the 2.5 of
    // a fixed price may not show up for a pair without a price.
    TPostingPairPrice pair;
    EXPECT_FALSE(PostingPairPrice(&plain, &plain, pair));
    EXPECT_TRUE(pair.Unit.Empty());
    EXPECT_EQ(pair.Price, 0);

    ASSERT_TRUE(PostingPairPrice(&stock, &plain, pair));
    EXPECT_EQ(pair.Unit.Str(), "kg");
    EXPECT_DOUBLE_EQ(pair.Price, 7.5);
    EXPECT_FALSE(pair.Fixed);

    // A fixed price debit is not replaced by the credit's balance price;
    // the unit is the credit's.
    ASSERT_TRUE(PostingPairPrice(&goods, &stock, pair));
    EXPECT_TRUE(pair.Fixed);
    EXPECT_DOUBLE_EQ(pair.Price, 2.5);
    // Code names the account the fixed price came from, here the debit, even though the unit is
    // taken from the credit.
    EXPECT_EQ(pair.Code.Str(), "41");
    EXPECT_EQ(pair.Unit.Str(), "kg");

    // A fixed price credit replaces the debit's balance price.
    ASSERT_TRUE(PostingPairPrice(&stock, &goods, pair));
    EXPECT_TRUE(pair.Fixed);
    EXPECT_DOUBLE_EQ(pair.Price, 2.5);
    EXPECT_EQ(pair.Unit.Str(), "pc");

    // Without a balance the price is 0; closed balances give 0 too.
    ASSERT_TRUE(PostingPairPrice(&plain, &other, pair));
    EXPECT_EQ(pair.Price, 0);
    EXPECT_EQ(pair.Unit.Str(), "m");
    // The stock still has its balance worth 7.50 a unit, so the 0 below comes from the missing
    // table alone.
    PlOstTable = nullptr;
    EXPECT_EQ(AccountBalancePrice(stock), 0);
}

TEST(JournalCells, TextsFollowTheDisplayOptions)
{
    // The options are a shared word reached by reference; the old value is put back once the
    // option checks are done.
    const std::uint16_t saved = JournalDisplayOptions();
    const DayNumber day = EncodeDayNumber(5, 3, 2024);
    ShortStr date;
    DayNumberToDateText(day, date);
    JournalDisplayOptions() = kJournalShowDocument;
    EXPECT_EQ(DateCellText(day, "Д-7").Str(), date.Str() + "\rД-7");
    // Without a document there is no trailing line break either.
    EXPECT_EQ(DateCellText(day, "").Str(), date.Str());
    EXPECT_EQ(NumberCellText(12, 3).Str(), "12");
    JournalDisplayOptions() = kJournalShowWorkPlace;
    EXPECT_EQ(DateCellText(day, "Д-7").Str(), date.Str());
    EXPECT_EQ(NumberCellText(12, 3).Str(), "12\r" + LoadResString(14221).Str() + "3");
    JournalDisplayOptions() = saved;

    EXPECT_EQ(OnDateText(day).Str(), LoadResString(14476).Str() + " " + date.Str());
    EXPECT_EQ(FormatPeriodText(day, day + 1).Str().substr(0, LoadResString(14487).Length() + 1),
              LoadResString(14487).Str() + " ");
    EXPECT_EQ(OneLineText("a\rb\nc").Str(), "a b c");
    // The options are back to their saved value here, so the document may or may not be shown; the
    // limit of 63 holds in both cases.
    EXPECT_LE(DateCellText(day, std::string(200, 'x')).Length(), 63);
}

TEST(JournalCells, TextsAndMarks)
{
    // A bit apart from the cell marks, to show that the caller's flags are kept and the marks are
    // only added to them.
    const std::int32_t flags = 0x100000;
    // Take empties the nodes while the table is built, so the loop sees only copies. Red follows a
    // negative sum or quantity: 750 for -3 is red although the sum is positive, and a value near
    // zero is a plain dash. A price is sum over quantity, 7.50 / 3 = 2.5, and the unit pcsx is cut
    // to three letters.
    struct Case {
      CellText Cell;
      std::string Text;
      std::int32_t Value;
    } cases[] = {
        {Take(MoneyCell(flags, nullptr, 12345)), FormatMoney(12345).Str(), flags | kCellRight},
        {Take(MoneyCell(flags, nullptr, -1)), FormatMoney(-1).Str(), flags | kCellRight | kCellRed},
        {Take(NumberCell(flags, nullptr, 0.0000000001)), "-", flags | kCellRight},
        {Take(NumberCell(flags, nullptr, -2.5)), FormatQuantity6(-2.5).Str(), flags | kCellRight | kCellRed},
        {Take(PriceCell(flags, nullptr, 750, 3)), FormatQuantity(2.5).Str(), flags | kCellRight},
        {Take(PriceCell(flags, nullptr, 0, 3)), "", flags | kCellRight},
        {Take(QuantityCell("pcsx", flags, nullptr, 750, -3)), QuantityPriceTextFromSum("pcs", 750, -3).Str(),
         flags | kCellRight | kCellRed},
        {Take(MoneyQuantityCell("kg", flags, nullptr, 750, -3)),
         FormatMoney(750).Str() + "\r" + QuantityPriceTextFromSum("kg", 750, -3).Str(),
         flags | kCellRight | kCellRed},
        {Take(MoneyQuantityCell("kg", flags, nullptr, 750, 3)),
         FormatMoney(750).Str() + "\r" + QuantityPriceTextFromSum("kg", 750, 3).Str(), flags | kCellRight},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Cell.Text, c.Text);
        EXPECT_EQ(c.Cell.Value, c.Value) << c.Text;
    }
    // The cell goes in front of the list it is given.
    TListNode* list = NewStringNode("tail", nullptr);
    TStringValueNode* head = MoneyCell(0, list, 1);
    EXPECT_EQ(head->Next, list);
    // The tail now hangs behind the head, so freeing from the head releases both and list must not
    // be freed separately.
    TListNode* all = head;
    ListFreeAll(all);
}
