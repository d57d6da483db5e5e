// The byte layouts of the older exchange files: hand-built files of each
// version read, the newer ones written back byte for byte, and mutated
// files read without a crash or a runaway count.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>

#include "accounting/shp_format.h"
#include "tests/accounting/shp_files.h"

using namespace shp_test;

TEST(ShpFormat, HeadersAreMatchedByteForByte) {
  // "Ледвик 2.0 План счетов и хозяйственные операции" CR LF in code page 866.
  const std::string old = "\x8B\xA5\xA4\xA2\xA8\xAA 2.0 \x8F\xAB\xA0\xAD \xE1\xE7\xA5\xE2\xAE\xA2 \xA8 "
                          "\xE5\xAE\xA7\xEF\xA9\xE1\xE2\xA2\xA5\xAD\xAD\xEB\xA5 \xAE\xAF\xA5\xE0\xA0\xE6\xA8\xA8\r\n";
  EXPECT_EQ(ShpHeader(TShpVersion::V20), old);
  TShpVersion version{};
  EXPECT_TRUE(ShpHeaderVersion(old, version));
  EXPECT_EQ(version, TShpVersion::V20);
  for (std::string other : {old.substr(0, old.size() - 1), std::string("Ledvik 2.0"), ShpHeader(TShpVersion::V85) + " "})
    EXPECT_FALSE(ShpHeaderVersion(other, version)) << other;
  TShpFile file;
  EXPECT_EQ(ParseShpFile(TBytes().Short("not a header").Bytes, true, file), TShpReadResult::UnknownHeader);
}

TEST(ShpFormat, NewerVersionsAreWrittenBackByteForByte) {
  for (const auto& [name, bytes] : {std::pair{"2.0", File20()}, std::pair{"3.0", File30()}, std::pair{"8.5", File85()}}) {
    TShpFile file;
    ASSERT_EQ(ParseShpFile(bytes, true, file), TShpReadResult::Ok) << name;
    std::string written;
    ASSERT_TRUE(BuildShpFile(file, written)) << name;
    EXPECT_EQ(written, bytes) << name;
  }
}

TEST(ShpFormat, TheHandBuiltFilesReadAsTheyWereMade) {
  TShpFile file;
  ASSERT_EQ(ParseShpFile(File20(), true, file), TShpReadResult::Ok);
  ASSERT_EQ(file.Accounts.size(), 3u);
  EXPECT_EQ(file.Accounts[1].Code, "41");
  EXPECT_EQ(file.Accounts[1].Flags, 0x0004 | 0x0010 | 3) << "a sub-account count makes a group";
  EXPECT_EQ(file.Accounts[1].Unit, "pcs");
  EXPECT_EQ(file.Accounts[1].Quantity, 10);
  EXPECT_EQ(file.Accounts[2].Code, "41/1");
  ASSERT_EQ(file.Transactions.size(), 2u);
  EXPECT_EQ(file.Transactions[0].Document, "N1");
  EXPECT_EQ(file.Transactions[1].Postings[0].Quantity, 2.5);

  ASSERT_EQ(ParseShpFile(File85(), true, file), TShpReadResult::Ok);
  EXPECT_EQ(file.Password, "abc");
  EXPECT_EQ(file.Extension, "xyz");
  EXPECT_EQ(file.Accounts[1].PriceType, 1) << "flag bit 3 is the fixed price";
  EXPECT_EQ(file.Accounts[1].Flags & 0x0008, 0);
  EXPECT_EQ(file.Accounts[1].FixPrice, 5.0);
  EXPECT_EQ(file.Transactions[1].Flags, 7);
  EXPECT_EQ(file.Transactions[1].Postings[0].Flags, 1);
}

// 1.0 joins its two comment strings with CR, 1.07 has one; both price the
// quantity postings from the accounts.
TEST(ShpFormat, OldestVersionsPriceTheirQuantityPostings) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* comment;
  };
  const Case cases[] = {{"1.0", File10("ab", "cd"), "ab\rcd"}, {"1.0 empty second", File10("ab", ""), "ab"},
                        {"1.07", File107(), "one"}};
  for (const Case& c : cases) {
    TShpFile file;
    ASSERT_EQ(ParseShpFile(c.bytes, true, file), TShpReadResult::Ok) << c.name;
    ASSERT_EQ(file.Accounts.size(), 2u);
    EXPECT_EQ(file.Accounts[0].Flags, 1) << c.name;
    EXPECT_EQ(file.Accounts[0].Sum, 10000) << c.name;
    EXPECT_EQ(file.Accounts[1].Flags, 0x0004 | 3) << c.name;
    EXPECT_EQ(file.Accounts[1].Sum, 1000) << c.name << ": 4 at 2.50";
    EXPECT_EQ(file.Accounts[1].FixPrice, 2.5) << c.name;
    EXPECT_EQ(file.Accounts[1].Unit, "kg") << c.name;
    ASSERT_EQ(file.Transactions.size(), 1u);
    EXPECT_EQ(file.Transactions[0].Comment, c.comment) << c.name;
    ASSERT_EQ(file.Transactions[0].Postings.size(), 2u) << c.name;
    EXPECT_EQ(file.Transactions[0].Postings[0].Sum, 500) << c.name << ": 2 at 2.50";
    EXPECT_EQ(file.Transactions[0].Postings[0].Quantity, 2) << c.name;
    EXPECT_EQ(file.Transactions[0].Postings[1].Sum, 300) << c.name;
  }
}

TEST(ShpFormat, PostingsTakeTheirDocumentedSizes) {
  TShpFile file;
  ASSERT_EQ(ParseShpFile(File20(), true, file), TShpReadResult::Ok);
  // 2.0: 12 bytes between plain accounts, 20 with a quantity account.
  file.Transactions.resize(1);
  std::string one, two;
  ASSERT_TRUE(BuildShpFile(file, one));
  file.Transactions[0].Postings.push_back(file.Transactions[0].Postings[0]);
  ASSERT_TRUE(BuildShpFile(file, two));
  EXPECT_EQ(two.size() - one.size(), 12u);
  file.Transactions[0].Postings.back().Debit = 2;
  ASSERT_TRUE(BuildShpFile(file, two));
  EXPECT_EQ(two.size() - one.size(), 20u);
  // 3.0: a plain posting without flags ends in the record size 2 alone.
  ASSERT_EQ(ParseShpFile(File30(), true, file), TShpReadResult::Ok);
  ASSERT_TRUE(BuildShpFile(file, one));
  const std::string plain = TBytes().I32(1).I32(3).I64(300).U16(2).Bytes;
  EXPECT_NE(one.find(plain), std::string::npos);
}

TEST(ShpFormat, SizedRecordsLongerOrShorterThanKnownAreRead) {
  // The transaction's place record written longer (surplus skipped) and the
  // account's first record shorter (its sum reads as zero).
  const std::string bytes = TBytes()
                                .Short(ShpHeader(TShpVersion::V30))
                                .Head(0)
                                .U32(1)
                                .Short("Cash").Short("50").U16(4).U16(1).U16(2)
                                .U32(1)
                                .Short("c").U16(9).Short("")
                                .U16(8).U8(3).U16(5).Raw("zzz")
                                .U16(0)
                                .Bytes;
  TShpFile file;
  ASSERT_EQ(ParseShpFile(bytes, true, file), TShpReadResult::Ok);
  EXPECT_EQ(file.Accounts[0].Flags, 1);
  EXPECT_EQ(file.Accounts[0].Sum, 0);
  EXPECT_EQ(file.Transactions[0].WorkPlace, 3);
  EXPECT_EQ(file.Transactions[0].Flags, 5);
}

// Counts far beyond the bytes, lengths above their maxima, deep trees:
// each file ends as damaged, never by reading past the end.
TEST(ShpFormat, HostileCountsAndLengthsEndTheReading) {
  struct Case {
    const char* name;
    std::string bytes;
    TShpReadResult result;
  };
  const std::string h30 = TBytes().Short(ShpHeader(TShpVersion::V30)).Head(0).Bytes;
  const std::string h20 = TBytes().Short(ShpHeader(TShpVersion::V20)).U16(0).U16(0).Bytes;
  std::string deep = h20 + TBytes().U16(1).Bytes;
  for (int i = 0; i < 20000; ++i) deep += TBytes().Short("n").Short("1").U8(0).I64(0).U16(1).Bytes;
  const Case cases[] = {
      {"3.0 four billion accounts", h30 + TBytes().U32(0xFFFFFFFF).Bytes, TShpReadResult::DamagedAccounts},
      {"3.0 four billion transactions", h30 + TBytes().U32(0).U32(0xFFFFFFFF).Bytes, TShpReadResult::DamagedTransactions},
      {"3.0 code of 51", h30 + TBytes().U32(1).Short("n").Short(std::string(51, '1')).Bytes, TShpReadResult::DamagedAccounts},
      {"3.0 sized record of size 1", h30 + TBytes().U32(1).Short("n").Short("1").U16(1).Bytes,
       TShpReadResult::DamagedAccounts},
      {"8.5 extension past the end", TBytes().Short(ShpHeader(TShpVersion::V85)).Head(0).U32(0x7FFFFFFF).Bytes,
       TShpReadResult::DamagedAccounts},
      {"2.0 65535 top levels", h20 + TBytes().U16(65535).Bytes, TShpReadResult::DamagedAccounts},
      {"2.0 a chain of 20000 levels, cut", deep, TShpReadResult::DamagedAccounts},
      {"2.0 document of 16", h20 + TBytes().U16(0).U16(1).Short("").U16(1).Short(std::string(16, 'd')).Bytes,
       TShpReadResult::DamagedTransactions},
  };
  for (const Case& c : cases) {
    TShpFile file;
    EXPECT_EQ(ParseShpFile(c.bytes, true, file), c.result) << c.name;
  }
}

TEST(ShpFormat, A20FileOfMoreThan65535EntriesIsRefused) {
  TShpFile file;
  file.Version = TShpVersion::V20;
  file.Accounts.resize(65536);
  std::string bytes, what;
  EXPECT_FALSE(BuildShpFile(file, bytes, &what));
  EXPECT_FALSE(what.empty());
  file.Accounts.resize(65535);
  EXPECT_TRUE(BuildShpFile(file, bytes));
  file.Version = TShpVersion::V30;
  file.Accounts.resize(70000);
  EXPECT_TRUE(BuildShpFile(file, bytes)) << "3.0 counts accounts in 32 bits";
  file.Transactions.resize(1);
  file.Transactions[0].Postings.resize(65536);
  EXPECT_FALSE(BuildShpFile(file, bytes)) << "postings of a transaction count in 16 bits in every version";
}

// Every version's file mutated many times: the reading ends with a result,
// whatever the bytes; what it kept never exceeds what the file could hold.
TEST(ShpFormat, MutatedFilesOfEveryVersionAreReadSafely) {
  const int mutations = ShpFuzzMutations();
  std::mt19937 random(54);
  const std::pair<const char*, std::string> files[] = {{"1.0", File10("ab", "cd")}, {"1.07", File107()},
                                                       {"2.0", File20()},          {"3.0", File30()},
                                                       {"8.5", File85()}};
  for (const auto& [name, original] : files) {
    int read = 0;
    for (int i = 0; i < mutations; ++i) {
      const std::string bytes = Mutate(original, random);
      TShpFile file;
      if (ParseShpFile(bytes, true, file) == TShpReadResult::Ok) ++read;
      ASSERT_LE(file.Accounts.size() + file.Transactions.size(), bytes.size()) << name << " mutation " << i;
    }
    EXPECT_GT(read, 0) << name << ": some mutations stay readable";
  }
}

namespace {

// Codes, then each transaction's comment and postings.
std::string Summary(const TShpFile& file) {
  std::string text;
  for (const TShpAccount& account : file.Accounts) text += account.Code + " ";
  for (const TShpTransaction& transaction : file.Transactions) {
    text += "|" + transaction.Comment + ":";
    for (const TShpPosting& p : transaction.Postings)
      text += " " + std::to_string(p.Debit) + ">" + std::to_string(p.Credit) + "=" + std::to_string(p.Sum) + "/" +
              std::to_string(p.Quantity);
  }
  return text;
}

}  // namespace

// Damaged old files the strict reading gives up on: the tolerant one reads
// the accounts without their sub-account counts (asking about one-level
// codes that may be the transactions) and reads a posting again with the
// other quantity flag when what follows it does not fit.
TEST(ShpFormat, TheTolerantReadingMendsCountsAndQuantityFlags) {
  const std::string whole = "|first: 1>3=700/0.000000|: 2>1=500/2.500000|third: 3>3=9/0.000000";
  struct Case {
    const char* name;
    std::string bytes;
    bool strictFails;
    std::vector<bool> answers;  // to the questions, in order
    std::vector<std::string> asked;
    TShpReadResult result;
    std::string summary;  // "" when not checked
  };
  const Case cases[] = {
      {"sub-account count wrong", Damaged20(1, false), true, {}, {}, TShpReadResult::Ok, "50 41 41/1 " + whole},
      {"quantity flag wrong", Damaged20(0, true), true, {}, {}, TShpReadResult::Ok, "50 41 41/1 " + whole},
      {"both", Damaged20(2, true), true, {}, {}, TShpReadResult::Ok, "50 41 41/1 " + whole},
      {"a long top-level code taken", Damaged20(0, false, "5000"), false, {true}, {"5000"}, TShpReadResult::Ok,
       "5000 41 41/1 " + whole},
      {"a long top-level code refused", Damaged20(0, false, "5000"), false, {false}, {"5000"},
       TShpReadResult::DamagedTransactions, ""},
      {"a top level beyond the count taken", Damaged20(0, false, "50", true), true, {true}, {"60"},
       TShpReadResult::Ok, "50 41 41/1 60 " + whole},
      {"a top level beyond the count refused", Damaged20(0, false, "50", true), true, {false}, {"60"},
       TShpReadResult::DamagedTransactions, ""},
  };
  for (const Case& c : cases) {
    TShpFile file;
    EXPECT_EQ(ParseShpFile(c.bytes, true, file) != TShpReadResult::Ok, c.strictFails) << c.name;
    std::vector<std::string> asked;
    std::size_t answer = 0;
    const TShpReadResult result = ParseOldShpFileTolerant(c.bytes, true, file, [&](const std::string& code) {
      asked.push_back(code);
      return answer < c.answers.size() && c.answers[answer++];
    });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
    if (!c.summary.empty()) EXPECT_EQ(Summary(file), c.summary) << c.name;
  }
  // Only the old versions read tolerantly.
  TShpFile file;
  EXPECT_EQ(ParseOldShpFileTolerant(File30(), true, file, nullptr), TShpReadResult::UnknownHeader);
  EXPECT_EQ(ParseOldShpFileTolerant("Ledvik", true, file, nullptr), TShpReadResult::UnknownHeader);
  // Accounts only: the reading stops after them.
  ASSERT_EQ(ParseOldShpFileTolerant(Damaged20(1, false), false, file, nullptr), TShpReadResult::Ok);
  EXPECT_EQ(Summary(file), "50 41 41/1 ");
}

// The tolerant reading of mutated old files (and of damaged ones) ends with
// a result, keeps no more than the bytes could hold and asks no more often
// than there are bytes, whatever the answers.
TEST(ShpFormat, MutatedFilesReadTolerantlySafely) {
  const int mutations = ShpFuzzMutations();
  std::mt19937 random(127);
  const std::pair<const char*, std::string> files[] = {
      {"1.0", File10("ab", "cd")}, {"1.07", File107()}, {"2.0", File20()}, {"2.0 damaged", Damaged20(2, true, "5000", true)}};
  for (const auto& [name, original] : files) {
    int read = 0;
    for (int i = 0; i < mutations; ++i) {
      const std::string bytes = Mutate(original, random);
      TShpFile file;
      std::size_t asked = 0;
      const bool yes = i % 2 == 0;
      if (ParseOldShpFileTolerant(bytes, true, file, [&](const std::string&) {
            ++asked;
            return yes;
          }) == TShpReadResult::Ok)
        ++read;
      ASSERT_LE(file.Accounts.size() + file.Transactions.size(), bytes.size()) << name << " mutation " << i;
      ASSERT_LE(asked, bytes.size()) << name << " mutation " << i;
    }
    EXPECT_GT(read, 0) << name << ": some mutations stay readable";
  }
}
