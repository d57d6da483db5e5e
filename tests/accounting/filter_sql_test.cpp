// The posting filter as SQL: the condition of each filter kind, as text
// and run by the engine over a small journal.
#include <gtest/gtest.h>

#include "accounting/filter_sql.h"
#include "db/engine/bde_fields.h"
#include "tests/accounting/journal_fixture.h"

using journal_test::JournalTest;

namespace {

// Checks the SQL made from a posting filter, first as exact text and then by the rows the engine
// returns for it. Filter() gives a switched-on filter that a test narrows. Conditions() builds
// only the condition text, while Selected() builds the whole selection, runs it and picks out the
// transaction numbers. In the conditions h stands for the transaction's columns and p for its
// postings'. The journal, the transactions and the running of SQL come from JournalTest.
class JournalFilterSql : public JournalTest {
 protected:
  TPostingFilter Filter()
  {
      TPostingFilter filter;
      filter.SwitchOn();
      return filter;
  }
  std::string Conditions(const TPostingFilter& filter)
  {
      std::string text;
      // Both flags are dropped here, so a test that cares about them calls JournalFilterConditions
      // itself.
      bool needsPostings = false, notExpressible = false;
      EXPECT_TRUE(JournalFilterConditions(*journal, filter, text, needsPostings, notExpressible));
      return text;
  }
  // OPER_NUMB of every transaction the selection gives.
  std::vector<std::string> Selected(const TPostingFilter& filter)
  {
      std::string sql;
      bool notExpressible = false;
      EXPECT_TRUE(JournalSelectSql(*journal, filter, sql, notExpressible));
      std::vector<std::string> numbers;
      for (const std::string& row : Rows(sql)) {
          // Cells are joined with bars and the number is the third: "x|y|12|z" gives "12". Without
          // a third bar the length overshoots and substr stops at the end of the row.
          const size_t a = row.find('|'), b = row.find('|', a + 1), c = row.find('|', b + 1);
          numbers.push_back(row.substr(b + 1, c - b - 1));
      }
      return numbers;
  }
  std::string Date(DayNumber d)
  {
      ShortStr text;
      // Expected dates go through the engine's own date picture, so the test fixes no date format.
      BdeDatePicture(d, text);
      return text.Str();
  }
};

}  // namespace

TEST_F(JournalFilterSql, EachKindGivesItsCondition)
{
    struct Case {
      int Mask;
      const char* Value;
      uint8_t Flags;
      const char* Expected;
    };
    // A star turns = into LIKE with %, and a semicolon joins alternatives with OR inside brackets.
    // A literal % or _ in a pattern gets a backslash and an ESCAPE clause, and double quotes are
    // doubled. A work place is compared as a number only when the mask is one; otherwise the
    // column is cast to text, so "1 OR 1=1" stays a single literal. A lone star gives no
    // condition.
    const Case cases[] = {
        {kMaskCredit, "60*", 0, "p.\"CREDIT\" LIKE \"60%\""},
        {kMaskDebit, "50", 0, "p.\"DEBIT\"=\"50\""},
        {kMaskComment, "a;b", kFilterIgnoreCase, "(UPPER(h.\"MCOMMENT\")=\"A\" OR UPPER(h.\"MCOMMENT\")=\"B\")"},
        {kMaskDocument, "N*_1%", 0, "h.\"DOCUMENT\" LIKE \"N%\\_1\\%\" ESCAPE \"\\\""},
        {kMaskDocument, "say \"x\" 'y'", 0, "h.\"DOCUMENT\"=\"say \"\"x\"\" 'y'\""},
        {kMaskWorkPlace, "3", 0, "h.\"WORK_PLACE\"=3"},
        {kMaskWorkPlace, "1*", 0, "CAST(h.\"WORK_PLACE\" AS CHARACTER(10)) LIKE \"1%\""},
        {kMaskWorkPlace, "1 OR 1=1", 0, "CAST(h.\"WORK_PLACE\" AS CHARACTER(10))=\"1 OR 1=1\""},
        {kMaskDate, "*.05.*", 0, "CAST(h.\"MDATE\" AS CHARACTER(10)) LIKE \"%.05.%\""},
        {kMaskEitherSide, "41;60*", 0,
         "((p.\"DEBIT\"=\"41\" OR p.\"CREDIT\"=\"41\") OR (p.\"DEBIT\" LIKE \"60%\" OR p.\"CREDIT\" LIKE \"60%\"))"},
        {kMaskDebit, "*", 0, ""},
    };
    for (const Case& c : cases) {
        TPostingFilter filter = Filter();
        filter.Mask(c.Mask) = ShortStr(c.Value);
        // OR-ed in, so whatever SwitchOn set in Flags stays.
        filter.Flags |= c.Flags;
        EXPECT_EQ(Conditions(filter), c.Expected) << c.Value;
    }
    TPostingFilter sums = Filter();
    // Sums are held in hundredths: 10050 becomes 100.5 and -5 becomes -0.05.
    sums.SumFrom = 10050;
    sums.SumTo = -5;
    EXPECT_EQ(Conditions(sums), "p.\"MSUM\">=100.5 AND p.\"MSUM\"<=-0.05");
    TPostingFilter frozen = Filter();
    frozen.PostingState = 2;
    EXPECT_EQ(Conditions(frozen), "h.\"FROZEN\" IN (\"H\",\"N\")");
    TPostingFilter period = Filter();
    period.Flags |= kFilterPeriodOn | kFilterInvert;
    period.PeriodFirst = 100;
    period.PeriodLast = 130;
    // The period tests only the transaction's own date, so inversion can be put as NOT around the
    // whole condition.
    EXPECT_EQ(Conditions(period), "NOT (h.\"MDATE\">=\"" + Date(100) + "\" AND h.\"MDATE\"<=\"" + Date(130) + "\")");
    // Inverse with a posting condition cannot be put as SQL.
    TPostingFilter inverse = Filter();
    inverse.Flags |= kFilterInvert;
    inverse.SumFrom = 1;
    std::string text;
    bool needsPostings = false, notExpressible = false;
    EXPECT_TRUE(JournalFilterConditions(*journal, inverse, text, needsPostings, notExpressible));
    // The build still returns true here with empty text. A caller that ignored notExpressible
    // would take this for a filter without conditions and select everything.
    EXPECT_TRUE(notExpressible);
    EXPECT_TRUE(text.empty());
    // Switched off: no condition at all.
    TPostingFilter off;
    // False alone does not mean an error: a switched-off filter gives it without a box, an
    // unreadable date with one. The count of one at the end covers both calls.
    EXPECT_FALSE(JournalFilterConditions(*journal, off, text, needsPostings, notExpressible));
    // An unreadable date fails the build with a box.
    TPostingFilter badDate = Filter();
    badDate.Mask(kMaskDate) = ShortStr("99.99.x");
    EXPECT_FALSE(JournalFilterConditions(*journal, badDate, text, needsPostings, notExpressible));
    EXPECT_EQ(db_test::Boxes.size(), 1u);
}

TEST_F(JournalFilterSql, TheEngineRunsTheSelection)
{
    auto a = Make(day, {{"50", "60/1", 10000}}, "rent");
    auto b = Make(day, {{"51", "62", 250}}, "say \"x\" 'y' 100%");
    auto c = Make(day + 1, {{"60/2", "51", 7}}, "RENT");
    for (auto* t : {a.get(), b.get(), c.get()})
        ASSERT_EQ(journal->AppendRecord(t), kInsertOk);
    // Read after the appends, to be compared with the OPER_NUMB of the stored rows.
    const std::string ia = std::to_string(a->Id), ib = std::to_string(b->Id), ic = std::to_string(c->Id);
    TPostingFilter credit = Filter();
    credit.Mask(kMaskEitherSide) = ShortStr("60*");
    // Transaction a has 60/1 on the credit side and c has 60/2 on the debit side; b has neither.
    EXPECT_EQ(Selected(credit), (std::vector<std::string>{ia, ic}));
    TPostingFilter quotes = Filter();
    quotes.Mask(kMaskComment) = ShortStr("*\"x\" 'y' 100%");
    EXPECT_EQ(Selected(quotes), (std::vector<std::string>{ib}));
    quotes.Mask(kMaskComment) = ShortStr("*0_");  // "_" is no wildcard
    EXPECT_TRUE(Selected(quotes).empty());
    TPostingFilter folded = Filter();
    folded.Mask(kMaskComment) = ShortStr("rent");
    folded.Flags |= kFilterIgnoreCase;
    EXPECT_EQ(Selected(folded), (std::vector<std::string>{ia, ic}));
    TPostingFilter sum = Filter();
    sum.SumFrom = 250;
    // Both bounds are inclusive, so 250 to 250 finds the posting of exactly 2.50.
    sum.SumTo = 250;
    EXPECT_EQ(Selected(sum), (std::vector<std::string>{ib}));
    // Rows 2 to 2 of the journal: the second transaction only.
    TPostingFilter rows = Filter();
    rows.NumberFrom = 2;
    rows.NumberTo = 2;
    EXPECT_EQ(Selected(rows), (std::vector<std::string>{ib}));
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
    // The journal table's selection follows the filter it is given.
    std::string selection;
    bool failed = false;
    EXPECT_FALSE(journal->GetSelectionSql(selection, failed));
    // The journal keeps a pointer to this local filter, so it must be set back to null before the
    // test ends. The view below is also built without it and gives all three postings.
    journal->Filter = &sum;
    EXPECT_TRUE(journal->GetSelectionSql(selection, failed));
    EXPECT_NE(selection.find("p.\"MSUM\">=2.5"), std::string::npos) << selection;
    journal->Filter = nullptr;
    const std::string view = PostingsViewSql(*journal, 5, true);
    // Column 5 sorts by the sum, descending because of the true; date and numbers follow as
    // further keys to order equal sums.
    EXPECT_NE(view.find("ORDER BY p.MSUM DESC ,p.MDATE,p.NUMINDATE,p.NUMINHOZ"), std::string::npos) << view;
    EXPECT_EQ(Rows(view).size(), 3u);
}
