// Work-place lists, account masks and the SQL condition of a mask.
#include <gtest/gtest.h>

#include "accounting/account_masks.h"

// Checks separated lists and how a mask turns into a yes/no answer and an SQL condition. Items are
// numbered from 1, and a separator may be ";" or ",". The deny flag inverts the mask's meaning:
// "*" allows any code normally and none when denying.
TEST(AccountMasks, ListsAndItems)
{
    EXPECT_EQ(WorkPlaceCount(""), 0);
    EXPECT_EQ(WorkPlaceCount("1;2,3"), 3);
    // Counts double as error codes: -2 reports a "*" inside the list, -1 an item that is no
    // number.
    EXPECT_EQ(WorkPlaceCount("1;*"), -2);
    EXPECT_EQ(WorkPlaceCount("1;x"), -1);
    EXPECT_EQ(WorkPlaceItem(2, "1;22"), 22);
    EXPECT_EQ(WorkPlaceItem(3, "1;22"), -1);
    EXPECT_EQ(WorkPlaceItem(1, "a"), -1);
    EXPECT_EQ(MaskCount("60;62;"), 2);
    // An empty item in the middle counts, while the trailing separator above adds none.
    EXPECT_EQ(MaskCount("60;;62"), 3);
    EXPECT_EQ(MaskCount("60,*"), -2);
    EXPECT_EQ(MaskItem(2, "60;62"), "62");
    EXPECT_EQ(MaskItem(1, std::string(21, 'a')), "");
}

TEST(AccountMasks, AllowedAccounts)
{
    struct Case { const char* code; const char* mask; bool normal; bool deny; };
    // An item covers itself and codes below it after a slash, so "60" covers "60/1" but not "601".
    const Case cases[] = {
        {"", "", true, true},         {"60/1", "", false, true},      {"60/1", "*", true, false},
        {"60/1", "60", true, false},  {"60", "62;60", true, false},   {"601", "60", false, true},
        {"61", "60;62", false, true}, {"60/1", "60/1/2", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccountAllowedByMask(c.code, c.mask, false), c.normal) << c.code << " " << c.mask;
        EXPECT_EQ(AccountAllowedByMask(c.code, c.mask, true), c.deny) << c.code << " " << c.mask;
    }
}

TEST(AccountMasks, WhereClausesQuoteEveryItem)
{
    EXPECT_EQ(AccountMaskWhereClause("*", false), "");
    // MCOD <> MCOD holds for no row, so this condition selects nothing.
    EXPECT_EQ(AccountMaskWhereClause("", false), " AND (MCOD <> MCOD)");
    EXPECT_EQ(AccountMaskWhereClause("*", true), " AND (MCOD <> MCOD)");
    EXPECT_EQ(AccountMaskWhereClause("", true), "");
    EXPECT_EQ(AccountMaskWhereClause("60;62", false),
              " AND ( MCOD = \"60\" OR MCOD LIKE \"60/%\" OR MCOD = \"62\" OR MCOD LIKE \"62/%\" )");
    EXPECT_EQ(AccountMaskWhereClause("60", true), " AND ( MCOD <> \"60\" AND MCOD NOT LIKE \"60/%\" )");
    // Both quote kinds stay inside the literal; wildcards are literal.
    EXPECT_EQ(AccountMaskWhereClause("a\"b'c", false),
              " AND ( MCOD = \"a\"\"b'c\" OR MCOD LIKE \"a\"\"b'c/%\" )");
    EXPECT_EQ(AccountMaskWhereClause("6_%", false),
              " AND ( MCOD = \"6_%\" OR MCOD LIKE \"6\\_\\%/%\" ESCAPE \"\\\" )");
    // Two quotes are doubled to four, and the enclosing pair makes six.
    EXPECT_EQ(SqlQuoted("\"\""), "\"\"\"\"\"\"");
}
