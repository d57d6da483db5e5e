// The exchange files of older program versions ("SHP"): the chart of
// accounts with opening balances and optionally the journal, in the byte
// layouts of the versions 1.0, 1.07, 2.0, 3.0 and 8.5. This part only turns
// bytes into a plain model and back; texts stay in the bytes the file holds
// (the caller converts code pages). Input is hostile: every count is checked
// against the bytes left, nothing is reserved from a count, the account tree
// is walked without recursion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/money.h"

enum class TShpVersion { V10, V107, V20, V30, V85 };

struct TShpAccount {
  std::string Code;
  std::string Name;
  std::string Unit;
  std::uint16_t Flags = 0;   // MFLAGS
  std::uint8_t PriceType = 0;
  double FixPrice = 0;
  Money Sum = 0;             // opening balance
  double Quantity = 0;
  std::uint16_t SubAccounts = 0;  // versions 1.0 to 2.0: direct sub-accounts following in preorder
};

struct TShpPosting {
  std::int64_t Debit = 0;   // 1-based position in the file's accounts
  std::int64_t Credit = 0;
  Money Sum = 0;
  double Quantity = 0;
  std::uint8_t Flags = 0;
};

struct TShpTransaction {
  std::string Comment;
  std::string Document;
  std::uint16_t Date = 0;
  std::uint8_t WorkPlace = 0;  // 0: the current work place
  std::uint16_t Flags = 0;
  std::vector<TShpPosting> Postings;
};

// The file flags of versions 3.0 and 8.5.
enum : std::uint32_t { kShpOemTexts = 1, kShpSelection = 2, kShpPassword = 4 };

struct TShpFile {
  TShpVersion Version = TShpVersion::V85;
  // 1.0 to 2.0: the two 16-bit values after the header.
  std::uint16_t OldDates[2] = {0, 0};
  // 3.0 and 8.5: day, month, year of the first and of the last transaction.
  std::uint16_t Dates[6] = {0, 0, 0, 0, 0, 0};
  std::uint32_t FileFlags = 0;
  std::string Password;   // stored form
  std::string Extension;  // 8.5: kept, never interpreted
  std::uint16_t TopLevelAccounts = 0;  // 1.0 to 2.0
  std::vector<TShpAccount> Accounts;
  bool WithJournal = true;
  std::uint32_t AnnouncedTransactions = 0;
  std::vector<TShpTransaction> Transactions;
};

enum class TShpReadResult {
  Ok,
  UnknownHeader,
  DamagedAccounts,      // the account part ends before its count
  DamagedTransactions,  // the transactions end before their count
};

// Parses the whole file. With withJournal false the reading stops after
// the accounts. On a damaged file the model holds what was read before.
TShpReadResult ParseShpFile(std::string_view bytes, bool withJournal, TShpFile& file);
// Asked by the tolerant reading about a one-level code that may already be
// the first transaction's bytes; false ends the accounts before it.
using TShpAskAccount = std::function<bool(const std::string& code)>;
// The tolerant reading of a damaged 1.0, 1.07 or 2.0 file, offered when
// the strict one failed: the sub-account counts are not followed (the
// accounts end at a code outside the announced top levels, or where the
// question says so), and a posting whose quantity flag does not fit the
// bytes that follow it (the next posting's account numbers, or the next
// transaction that has postings) is read again with the flag inverted.
// A header of another version is UnknownHeader.
TShpReadResult ParseOldShpFileTolerant(std::string_view bytes, bool withJournal, TShpFile& file,
                                       const TShpAskAccount& askAccount);
// The version named by the header, false for none.
bool ShpHeaderVersion(std::string_view header, TShpVersion& version);
// The header text of the version (code page 866 but for 8.5).
std::string ShpHeader(TShpVersion version);

// 1.0, 1.07 and 2.0: the account tree, 16-bit counts, texts in code page 866.
inline bool ShpOldVersion(TShpVersion version) {
  return version == TShpVersion::V10 || version == TShpVersion::V107 || version == TShpVersion::V20;
}

// Whether an account keeps quantities (MFLAGS bit 2).
inline bool ShpAccountHasQuantities(const TShpAccount& account) { return (account.Flags & 0x0004) != 0; }

// A 2.0 file counts in 16 bits; every version counts postings so.
constexpr std::size_t kShpMax20Count = 65535;

// The bytes of the file in version 2.0, 3.0 or 8.5 (the model's accounts
// in preorder with SubAccounts for 2.0). False when a 2.0 count does not
// fit 16 bits (postings of a transaction: any version); tooMany then names
// what does not fit.
bool BuildShpFile(const TShpFile& file, std::string& bytes, std::string* tooMany = nullptr);
