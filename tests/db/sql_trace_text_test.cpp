// The SQL trace's view of a statement: stored password hashes masked,
// everything else as it stands.
#include <gtest/gtest.h>

#include "db/tables/sql_trace_text.h"

// Runs SqlForTrace over pairs of statement and expected text. In a complete hash the parts after
// the second dollar sign become three asterisks, each time one occurs.
TEST(SqlTraceText, PasswordHashesAreMaskedTheRestKept) {
  const std::string hash = "P1$600000$00112233445566778899aabbccddeeff$" + std::string(64, 'a');
  struct Case { std::string sql, traced; };
  // The near misses pass unchanged: 'P1$5$ab$' has nothing after its third dollar sign, and
  // 'P$5$ab$cd' begins with P, not P1.
  const Case cases[] = {
      {"UPDATE USRTABL SET PWDHASH='" + hash + "' WHERE USERID=3",
       "UPDATE USRTABL SET PWDHASH='P1$600000$***' WHERE USERID=3"},
      {"INSERT INTO USRTABL VALUES ('a', '" + hash + "', '" + hash + "')",
       "INSERT INTO USRTABL VALUES ('a', 'P1$600000$***', 'P1$600000$***')"},
      {"SELECT * FROM T WHERE A='P1$' OR B='P1$5$' OR C='P1$5$ab$' OR D='P$5$ab$cd'",
       "SELECT * FROM T WHERE A='P1$' OR B='P1$5$' OR C='P1$5$ab$' OR D='P$5$ab$cd'"},
      {"UPDATE T SET N='price $5' WHERE ID=1", "UPDATE T SET N='price $5' WHERE ID=1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SqlForTrace(c.sql), c.traced) << c.sql;
}
