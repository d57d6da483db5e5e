// The chart of accounts with its opening balances through a dBASE
// exchange table and back.
#include <map>
#include <memory>
#include <optional>

#include "accounting/chart_exchange.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/opening_balances.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "tests/accounting/chart_files.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/accounting/server_books.h"
#include "tests/failing_statements.h"

namespace {

struct AccountCase {
  const char* Code;
  std::uint16_t Flags;
  const char* Unit;
  std::uint8_t PriceType;
  double FixPrice;
  Money Sum;
  double Quantity;
};

class ChartExchange : public journal_test::ChartJournalTest {
 protected:
  // Code -> flags, name, unit, price type, price, sum, quantity as text.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> out;
    chart->ScanRecords([&](TDbRecord& record) {
      auto& a = static_cast<TAccountRecord&>(record);
      // An account without a balance row reads as sum 0 and quantity 0, the same text as a stored
      // zero balance, so the snapshot compares amounts and not whether a row exists.
      auto balance = FindBalanceRecord(*balances, a.Code.View());
      out[a.Code.Str()] = std::to_string(a.Flags) + "|" + a.Name.Str() + "|" + a.Unit.Str() + "|" +
                          std::to_string(a.PriceType) + "|" + std::to_string(a.FixPrice) + "|" +
                          std::to_string(balance ? balance->Sum : 0) + "|" +
                          std::to_string(balance ? balance->Quantity : 0);
      // False lets the scan go on to the next record.
      return false;
    });
    return out;
  }
};

}  // namespace

TEST_F(ChartExchange, ExportedChartImportsIntoAnEmptyChartAsItWas) {
  // Sums are in hundredths. 10 has 3000, or 30.00, for a quantity of 4, which gives its price of
  // 7.5 back; 41/2 has no quantity to divide by, so its 7.25 must survive without a balance. 60/1
  // and the 41 accounts bring the groups 60 and 41 with them, so six cases make eight accounts.
  const AccountCase cases[] = {
      {"50", 1, "", 0, 0, 1, 0},                                // 0.01
      {"60/1", 3 | kAccountAnalytic, "", 0, 0, -1, 0},          // -0.01
      {"84", 2, "", 0, 0, 99999999999999, 0},                   // 999999999999.99
      {"41/1", 1 | kAccountQuantities, "шт", 0, 0, 12345, 2.5},
      {"41/2", 1 | kAccountQuantities, "кг", 1, 7.25, 0, 0},    // fixed price, no balance
      {"10", 1 | kAccountQuantities, "м", 1, 7.5, 3000, 4},    // fixed price, from the balance on import
  };
  for (const AccountCase& c : cases) {
    TAccountRecord account(c.Code, c.Flags, Utf8ToAnsi(std::string("Счёт ") + c.Code));
    account.Unit = ShortStr(Utf8ToAnsi(c.Unit));
    account.PriceType = c.PriceType;
    account.FixPrice = c.FixPrice;
    ASSERT_TRUE(AddAccountWithParents(*chart, account)) << c.Code;
    // An account with neither amount gets no balance row here. FindAccount can be dereferenced
    // because the account was added just above.
    if (c.Sum || c.Quantity)
      ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount(c.Code), c.Sum, c.Quantity, false));
  }
  const auto before = Snapshot();
  ASSERT_TRUE(ExportChartToTable("CHART", *chart, *balances));

  TExchangeTable file(db, "CHART", TExchangeTable::kOpenExisting);
  // Groups are exported as rows of their own, so the count is that of the whole chart and not of
  // the six cases.
  ASSERT_EQ(file.RowCount(), int32_t(before.size()));
  const char* names[] = {"COD", "NAME", "IN_ACTIV", "IN_PASSIV", "VALUE_FLAG", "ISFIXCENA",
                         "INIT_SUM", "ITEM_NAME", "PRICE", "VALUE", "ANALYT"};
  ASSERT_EQ(file.FieldInfoList().size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(file.FieldInfoList()[i].Name.Str(), names[i]);
  EXPECT_EQ(file.FieldInfoList()[1].Size, 200);
  EXPECT_EQ(file.FieldInfoList()[9].Decimals, 3);
  file.Close();

  // Both tables are emptied so that whatever Snapshot finds afterwards can only have come from the
  // file.
  ASSERT_TRUE(chart->Empty());
  ASSERT_TRUE(balances->Empty());
  std::vector<std::string> failed;
  ASSERT_TRUE(ImportChartFromTable("CHART", *chart, *balances, failed));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(ChartExchange, AccountsThatCannotBeAddedAreNamedAndFailTheImport) {
  {
    // The inner block ends the table object before the import opens the same table by name.
    TChartExchangeTable file(db, "BAD", TExchangeTable::kCreateAnew);
    ASSERT_TRUE(file.Prepare());
    // The bad code stands between two good ones, so 71 shows that the import goes on after a code
    // it has to refuse.
    for (const char* code : {"70", "60*1", "71"}) {
      TFieldRecord row;
      ValueBuffer text;
      text.Text = ShortStr(code);
      row.SetValue("COD", text, TypeString);
      ASSERT_TRUE(file.AppendRow(row));
    }
  }
  std::vector<std::string> failed;
  EXPECT_FALSE(ImportChartFromTable("BAD", *chart, *balances, failed));
  EXPECT_EQ(failed, std::vector<std::string>{"60*1"});
  EXPECT_TRUE(chart->AccountExists("70"));
  EXPECT_TRUE(chart->AccountExists("71"));
  db_test::Boxes.clear();
}

// A write refused anywhere in the import (a row locked elsewhere, a lost
// connection) leaves nothing of the file: on local tables through the
// journal's engine transaction, on the server's tables through the undo of
// every row written; a file of valid accounts otherwise comes in whole.
TEST_F(ChartExchange, AWriteRefusedAnywhereLeavesNothingOfTheImport) {
  // The four codes need the groups 60, 41 and 41/1, which gives the seven accounts checked below.
  ASSERT_TRUE(journal_test::WriteChartFile(db, "WHOLE", {"50", "60/1", "60/2", "41/1/3"}, 1234));
  for (const bool throughServer : {false, true}) {
    SCOPED_TRACE(throughServer ? "server" : "local");
    std::optional<journal_test::ServerBooks> books;
    if (throughServer) {
      books.emplace(db, folder, std::initializer_list<TDbTable*>{chart.get(), balances.get(), journal.get(), journal->Postings.get()});
      ASSERT_NE(books->Port, 0);
    }
    std::vector<std::string> failed;
    auto import = [&] { return ImportChartFromTable("WHOLE", *chart, *balances, failed, journal.get()); };
    // A first import with nothing refused gives the state that a successful later run has to
    // match.
    ASSERT_TRUE(import());
    const auto whole = Snapshot();
    ASSERT_EQ(whole.size(), 7u);
    const std::string undoFailed = LoadResString(11050).Str().substr(0, 20);
    auto reset = [&] {
      ASSERT_TRUE(chart->Empty() && balances->Empty());
      failed.clear();
      db_test::Boxes.clear();
    };
    reset();
    // After each attempt the books hold either the whole file or nothing, and a failed import must
    // go with a refused change; a failure without a refusal fails the test.
    const int changes = failing_statements::EachChangeRefusedInTurn(reset, import, [&](bool succeeded, bool refused) {
      const auto now = Snapshot();
      EXPECT_TRUE(succeeded ? now == whole : now.empty()) << now.size() << " accounts after " << failing_statements::failed;
      EXPECT_TRUE(succeeded || refused);
      for (const db_test::RecordedBox& box : db_test::Boxes)
        EXPECT_EQ(box.Text.find(undoFailed), std::string::npos) << box.Text;
    });
    // Seven chart rows and four opening balances make at least eleven changes to refuse; fewer
    // would mean that some writes went untested.
    EXPECT_GE(changes, 11);
    ASSERT_TRUE(chart->Empty() && balances->Empty());
    db_test::Boxes.clear();
    // The tables outlive the server books, which end with this pass, so they are switched back to
    // local use first.
    for (TDbTable* table : std::initializer_list<TDbTable*>{chart.get(), balances.get(), journal.get(), journal->Postings.get()})
      table->SetServerTable(false);
  }
}

// Through the server the import's unit keeps its writes from this work
// place's reads until it ends: an account it made a group keeps what the
// import wrote in it (here the file's empty name), not the row as stored.
TEST_F(ChartExchange, AnAccountMadeAGroupThroughTheServerKeepsWhatTheImportWrote) {
  TAccountRecord old("41", 1, "Old");
  ASSERT_TRUE(AddAccountWithParents(*chart, old));
  // 41 stands before its sub-account, so the import first overwrites the name Old with an empty
  // one and then changes the same row again to make it a group. A group update that started from
  // the stored row would bring Old back.
  ASSERT_TRUE(journal_test::WriteChartFile(db, "GROW", {"41", "41/1"}));
  {
    journal_test::ServerBooks books(db, folder, {chart.get(), balances.get(), journal.get(), journal->Postings.get()});
    ASSERT_NE(books.Port, 0);
    ASSERT_TRUE(ServerClientWatched());
    std::vector<std::string> failed;
    ASSERT_TRUE(ImportChartFromTable("GROW", *chart, *balances, failed, journal.get()));
    EXPECT_EQ(Rows("SELECT MCOD, MNAME FROM PLSCET ORDER BY MCOD"), (std::vector<std::string>{"41|", "41/1|"}));
  }
  for (TDbTable* table : std::initializer_list<TDbTable*>{chart.get(), balances.get(), journal.get(), journal->Postings.get()})
    table->SetServerTable(false);
}
