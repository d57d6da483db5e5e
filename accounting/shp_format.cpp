// Byte layouts of the older exchange files.
#include "accounting/shp_format.h"

#include <cmath>
#include <cstring>

namespace {

// The same word in two code pages: 1251 for the 8.5 header, 866 for the others. Headers are
// compared byte for byte, so changing one byte here makes existing files unrecognized.
constexpr const char* kTitle1251 = "\xCB\xE5\xE4\xE2\xE8\xEA";  // "Ледвик"
constexpr const char* kTitle866 = "\x8B\xA5\xA4\xA2\xA8\xAA";
constexpr const char* kTail1251 =
    " \xCF\xEB\xE0\xED \xF1\xF7\xE5\xF2\xEE\xE2 \xE8 \xF5\xEE\xE7\xFF\xE9\xF1\xF2\xE2\xE5\xED\xED\xFB\xE5 "
    "\xEE\xEF\xE5\xF0\xE0\xF6\xE8\xE8\r\n";
constexpr const char* kTail866 =
    " \x8F\xAB\xA0\xAD \xE1\xE7\xA5\xE2\xAE\xA2 \xA8 \xE5\xAE\xA7\xEF\xA9\xE1\xE2\xA2\xA5\xAD\xAD\xEB\xA5 "
    "\xAE\xAF\xA5\xE0\xA0\xE6\xA8\xA8\r\n";

// The text becomes part of the header that is both written and compared on reading, so "1.0" and
// "1.07" must keep this exact spelling.
const char* VersionText(TShpVersion version) {
  switch (version) {
    case TShpVersion::V10: return "1.0";
    case TShpVersion::V107: return "1.07";
    case TShpVersion::V20: return "2.0";
    case TShpVersion::V30: return "3.0";
    case TShpVersion::V85: return "8.5";
  }
  return "";
}

// In these versions an account record holds a price, and a posting with quantities stores its
// quantity where the sum would be. Sums are then worked out from prices while reading.
bool IsPriced(TShpVersion version) { return version == TShpVersion::V10 || version == TShpVersion::V107; }

// Reads little-endian values; a read past the end fails and every later
// read fails too.
class TByteReader {
 public:
  // Keeps a view, not a copy: the bytes must outlive the reader and every view that Take hands
  // out.
  explicit TByteReader(std::string_view bytes) : bytes_(bytes) {}
  bool Ok() const { return ok_; }
  std::size_t Position() const { return at_; }
  // Back to a position read before, the failure forgotten.
  void Restore(std::size_t position) {
    // Holding the position within the data keeps the subtraction in Take and Left from wrapping
    // below zero.
    at_ = std::min(position, bytes_.size());
    ok_ = true;
  }
  std::size_t Left() const { return ok_ ? bytes_.size() - at_ : 0; }
  bool Take(std::size_t count, std::string_view& out) {
    // Compares against what is left instead of adding count to the position, so a huge length
    // taken from the file cannot overflow the sum. The position does not move on failure.
    if (!ok_ || count > bytes_.size() - at_) return ok_ = false;
    out = bytes_.substr(at_, count);
    at_ += count;
    return true;
  }
  template <typename T>
  T Number() {
    std::string_view raw;
    // A failed read returns zero, which lets callers read a whole record and test Ok once at its
    // end.
    T value{};
    // Copying works at unaligned positions. The bytes are taken in the machine's own order, so the
    // values come out right on a little-endian machine.
    if (Take(sizeof(T), raw)) std::memcpy(&value, raw.data(), sizeof(T));
    return value;
  }
  // A length byte and that many bytes; a length above the maximum fails,
  // cutAt only cuts what is kept.
  std::string Short(std::size_t maximum, std::size_t cutAt = 255) {
    const std::size_t length = Number<std::uint8_t>();
    std::string_view raw;
    if (!ok_) return {};
    // A length above the maximum usually means the reader is not standing at the start of a
    // record. Failing here stops the parse instead of taking foreign bytes as text.
    if (length > maximum) {
      ok_ = false;
      return {};
    }
    if (!Take(length, raw)) return {};
    // All the stored characters have been consumed before the cut, so the next field starts in the
    // right place: 70 characters with cutAt 50 move the reader 71 bytes and keep 50.
    return std::string(raw.substr(0, cutAt));
  }
  // A sized record into a zero-filled buffer of the given size (size word
  // included); a shorter record reads as zeros at its end, a longer one's
  // surplus is skipped.
  std::string Sized(std::size_t bufferSize) {
    const std::size_t stored = Number<std::uint16_t>();
    // The size word is not kept, so offsets into the buffer are 2 lower than in the stored record:
    // Sized(12) returns 10 bytes. The buffer has its full length on failure too, so callers may
    // pick out fields before they test Ok.
    std::string buffer(bufferSize - 2, '\0');
    std::string_view raw;
    if (!ok_) return buffer;
    // The stored size counts its own two bytes, so 0 and 1 are impossible, and the subtraction
    // below would wrap.
    if (stored < 2) {
      ok_ = false;
      return buffer;
    }
    // With a buffer size of 5 and a stored size of 3, one byte is read and the last two stay zero.
    // With a stored size of 9, three bytes are read here and four are skipped below.
    if (!Take(std::min(stored, bufferSize) - 2, raw)) return buffer;
    std::memcpy(buffer.data(), raw.data(), raw.size());
    if (stored > bufferSize) Take(stored - bufferSize, raw);
    return buffer;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

template <typename T>
T FromBytes(const std::string& buffer, std::size_t at) {
  // There is no bounds check: at plus the size of T must lie within the buffer. Copying allows odd
  // offsets, such as the flags at 1 in a transaction.
  T value{};
  std::memcpy(&value, buffer.data() + at, sizeof(T));
  return value;
}

// The unit: a length byte and 3 characters.
std::string UnitFrom(std::string_view raw) {
  // Needs at least 4 bytes in raw. A length byte above 3 counts as 3, and what follows a shorter
  // text is ignored.
  const std::size_t length = std::min<std::size_t>(std::uint8_t(raw[0]), 3);
  return std::string(raw.substr(1, length));
}

// Reads one account of the 1.x and 2.0 layouts. The record has no size of its own: its length
// follows from the version and the flags, so one wrong decision here shifts everything after it.
bool ReadOldAccount(TByteReader& in, TShpVersion version, TShpAccount& account) {
  account.Name = in.Short(200);
  account.Code = in.Short(50);
  if (version == TShpVersion::V10) {
    // Version 1.0 stores a type byte and a yes/no byte instead of flags. They are turned into a
    // flag word, so the quantity test below works alike for all these versions: type 1 with a
    // nonzero second byte gives 2 | 4 = 6, and a type above 2 gives no type bits.
    static const std::uint16_t types[] = {1, 2, 3};
    const std::uint8_t type = in.Number<std::uint8_t>();
    account.Flags = type < 3 ? types[type] : 0;
    if (in.Number<std::uint8_t>() != 0) account.Flags |= 0x0004;
  } else {
    account.Flags = in.Number<std::uint8_t>();
  }
  // Must come after the flags are complete, because it decides which fields follow.
  const bool quantities = ShpAccountHasQuantities(account);
  // Unit and price are stored here for accounts without quantities too. They must be consumed,
  // though the price is then dropped.
  if (IsPriced(version)) {
    std::string_view unit;
    if (!in.Take(4, unit)) return false;
    account.Unit = UnitFrom(unit);
    const Money price = in.Number<std::int64_t>();
    if (quantities) {
      account.Quantity = in.Number<double>();
      // The price is in hundredths, and so is the sum: quantity 2.5 at 1200 gives a Sum of 3000
      // (30.00) and a FixPrice of 12.0.
      const double sum = account.Quantity * double(price);
      // Rounding a value outside the 64-bit range, or one that is not a number, has no defined
      // result. The bound 9e18 lies just below the largest 64-bit integer, and whatever fails the
      // test becomes 0.
      account.Sum = std::isfinite(sum) && std::fabs(sum) < 9e18 ? Money(std::llround(sum)) : 0;
      account.PriceType = 1;
      account.FixPrice = double(price) * 0.01;
    } else {
      account.Sum = in.Number<std::int64_t>();
    }
  } else {
    account.Sum = in.Number<std::int64_t>();
    // In this layout the sum comes first, and the unit and quantity are present only for accounts
    // with quantities.
    if (quantities) {
      std::string_view unit;
      if (!in.Take(4, unit)) return false;
      account.Unit = UnitFrom(unit);
      account.Quantity = in.Number<double>();
    }
  }
  account.SubAccounts = in.Number<std::uint16_t>();
  // The sub-account bit is set from the count and not trusted to the file; BuildShpFile strips it
  // again when it writes 2.0.
  if (account.SubAccounts != 0) account.Flags |= 0x0010;
  return in.Ok();
}

// The preorder tree: a stack of the sub-accounts still expected per level.
bool ReadOldAccounts(TByteReader& in, TShpVersion version, TShpFile& file) {
  file.TopLevelAccounts = in.Number<std::uint16_t>();
  // With 2 top-level accounts, the first having one sub-account, the stack goes {2}, {1,1}, {1,0},
  // {1}, {0}, empty, and three accounts are read. An explicit stack keeps deep nesting in a file
  // off the call stack.
  std::vector<std::uint32_t> expected{file.TopLevelAccounts};
  while (in.Ok() && !expected.empty()) {
    if (expected.back() == 0) {
      expected.pop_back();
      continue;
    }
    // Counted down before the push below, which makes another level the last one.
    --expected.back();
    TShpAccount account;
    if (!ReadOldAccount(in, version, account)) return false;
    if (account.SubAccounts != 0) expected.push_back(account.SubAccounts);
    file.Accounts.push_back(std::move(account));
  }
  return in.Ok();
}

bool ReadNewAccount(TByteReader& in, TShpAccount& account) {
  account.Name = in.Short(200);
  account.Code = in.Short(50);
  // A size word of 2, flags of 2 and a sum of 8 bytes make 12. The offsets below count from after
  // the size word.
  const std::string main = in.Sized(12);
  account.Flags = FromBytes<std::uint16_t>(main, 0);
  account.Sum = FromBytes<std::int64_t>(main, 2);
  // In the file the price type is a bit among the flags, in memory a field of its own. The bit is
  // cleared so that it lives in one place; BuildShpFile sets it again from PriceType.
  if (account.Flags & 0x0008) {
    account.PriceType = 1;
    account.Flags &= ~0x0008;
  }
  // 2 for the size, 4 for the unit and two doubles make 22. An account without quantities is
  // written as a bare size of 2 and reads here as an empty unit and zeros.
  const std::string extra = in.Sized(22);
  account.Unit = UnitFrom(std::string_view(extra).substr(0, 4));
  account.Quantity = FromBytes<double>(extra, 4);
  account.FixPrice = FromBytes<double>(extra, 12);
  return in.Ok();
}

// Postings name accounts by their position in file.Accounts, counted from 1. A number outside the
// list answers false, so this may be asked before the numbers are checked.
bool Quantities(const TShpFile& file, std::int64_t number) {
  return number >= 1 && std::uint64_t(number) <= file.Accounts.size() && ShpAccountHasQuantities(file.Accounts[number - 1]);
}

// Versions 1.0 and 1.07 keep a quantity in place of the sum of a posting
// with quantities; the sum comes from the accounts' prices.
double PostingPrice(const TShpFile& file, const TShpPosting& posting) {
  // Both numbers must have passed ValidNumbers; they index the list directly.
  const TShpAccount& debit = file.Accounts[posting.Debit - 1];
  const TShpAccount& credit = file.Accounts[posting.Credit - 1];
  // The credit account is asked before the debit one, and a fixed price on either wins over an
  // average from balances.
  for (const TShpAccount* account : {&credit, &debit})
    if (account->PriceType == 1 && account->FixPrice != 0) return account->FixPrice;
  // The average price from the opening balance: Sum 3000 over quantity 2.5 gives 30.00 / 2.5 =
  // 12.0. The result is in whole units, not hundredths, which is why ReadOldPosting multiplies by
  // 100.
  for (const TShpAccount* account : {&credit, &debit})
    if (account->Quantity != 0) return double(account->Sum) / 100 / account->Quantity;
  return 0;
}

bool ValidNumbers(const TShpFile& file, const TShpPosting& posting) {
  auto valid = [&](std::int64_t n) { return n >= 1 && std::uint64_t(n) <= file.Accounts.size(); };
  return valid(posting.Debit) && valid(posting.Credit);
}

// The comment, date (and in 2.0 document and work place) and the posting
// count of a transaction.
bool ReadOldTransactionHead(TByteReader& in, const TShpFile& file, TShpTransaction& transaction, std::uint32_t& postings) {
  const TShpVersion version = file.Version;
  // Version 1.0 has two comment strings. Each is kept to 50 characters, and a non-empty second one
  // is joined on after a carriage return.
  if (version == TShpVersion::V10) {
    transaction.Comment = in.Short(255, 50);
    const std::string second = in.Short(255, 50);
    if (!second.empty()) transaction.Comment += "\r" + second;
  } else {
    transaction.Comment = in.Short(255);
  }
  transaction.Date = in.Number<std::uint16_t>();
  if (version == TShpVersion::V20) {
    transaction.Document = in.Short(15);
    transaction.WorkPlace = in.Number<std::uint8_t>();
  }
  postings = in.Number<std::uint16_t>();
  return in.Ok();
}

// A posting; its quantity flag is that of its accounts unless forced.
bool ReadOldPosting(TByteReader& in, const TShpFile& file, TShpPosting& posting, int forcedQuantities = -1) {
  const TShpVersion version = file.Version;
  // Callers reuse one posting for several reads, so fields this version does not store must not
  // carry over.
  posting = TShpPosting();
  posting.Debit = in.Number<std::uint16_t>();
  posting.Credit = in.Number<std::uint16_t>();
  // Nothing in the posting tells whether it has a quantity; its accounts decide. A forced value of
  // 0 or 1 overrides them, and -1 leaves the decision to them.
  const bool quantities = forcedQuantities >= 0 ? forcedQuantities != 0
                                                : Quantities(file, posting.Debit) || Quantities(file, posting.Credit);
  // In 2.0 the quantity comes in addition to the sum, so a posting takes 12 or 20 bytes. In the
  // 1.x layout it replaces the sum and the posting takes 12 bytes either way.
  if (version == TShpVersion::V20) {
    posting.Sum = in.Number<std::int64_t>();
    if (quantities) posting.Quantity = in.Number<double>();
  } else if (!quantities) {
    posting.Sum = in.Number<std::int64_t>();
  } else {
    const double quantity = in.Number<double>();
    // The price needs both accounts. With a number out of range the quantity's bytes are still
    // consumed, and Sum and Quantity stay 0.
    if (ValidNumbers(file, posting)) {
      // Quantity 4 at a price of 12.0 gives 4 * 12 * 100 = 4800 hundredths. Without a price the
      // sum is 0 and the quantity is kept.
      const double sum = quantity * PostingPrice(file, posting) * 100;
      posting.Quantity = quantity;
      posting.Sum = std::isfinite(sum) && std::fabs(sum) < 9e18 ? Money(std::llround(sum)) : 0;
    }
  }
  return in.Ok();
}

bool ReadOldTransaction(TByteReader& in, TShpFile& file, TShpTransaction& transaction) {
  std::uint32_t postings = 0;
  // The result can be left unread: a failed head gives a count of 0 and a failed reader, so the
  // loop does not run and the last line returns false.
  ReadOldTransactionHead(in, file, transaction, postings);
  while (in.Ok() && postings-- > 0) {
    TShpPosting posting;
    if (ReadOldPosting(in, file, posting)) transaction.Postings.push_back(posting);
  }
  return in.Ok();
}

// ---- tolerant reading of the old versions ----

std::vector<std::string_view> CodeLevels(std::string_view code) {
  // "01/02" gives "01" and "02"; an empty code gives one empty level, so front() is always valid.
  // The levels are views into the code, which must stay alive and unchanged while they are used.
  std::vector<std::string_view> levels;
  std::size_t start = 0;
  for (std::size_t slash; (slash = code.find('/', start)) != std::string_view::npos; start = slash + 1)
    levels.push_back(code.substr(start, slash - start));
  levels.push_back(code.substr(start));
  return levels;
}

// Accounts one by one: a one-level code is the next top-level account
// (asked about when it is long while top levels are expected, or when all
// of them were read); after the last announced top level a code of another
// top level ends the accounts. The reader stays before the record that
// ended them.
void ReadOldAccountsTolerant(TByteReader& in, TShpFile& file, const TShpAskAccount& askAccount) {
  file.TopLevelAccounts = in.Number<std::uint16_t>();
  std::size_t topLevels = 0;
  std::string currentTop;
  while (in.Ok()) {
    // Kept so that a record that turns out not to be an account can be given back; its bytes are
    // then read as the transaction count.
    const std::size_t start = in.Position();
    TShpAccount account;
    const bool read = ReadOldAccount(in, file.Version, account);
    const std::vector<std::string_view> levels = CodeLevels(account.Code);
    const bool allTops = topLevels >= file.TopLevelAccounts;
    bool ends = !read;
    if (read && levels.size() == 1) {
      // While top levels are still expected, "50" is taken without asking and "5001" is asked
      // about. Once all were read, "50" is asked about too. Without a callback the answer counts
      // as no and the accounts end here.
      ends = ((!allTops && account.Code.size() > 3) || allTops) && !(askAccount && askAccount(account.Code));
      if (!ends) {
        ++topLevels;
        currentTop = account.Code;
      }
    } else if (read && allTops) {
      // After the last announced top level "50", the code "50/1" still belongs to it and "51/1"
      // ends the list. Before that point a sub-account is taken whatever its first level is.
      ends = levels.front() != currentTop;
    }
    if (ends) {
      // Also clears the failure of a record that could not be read; otherwise the journal after
      // the accounts could not be read either.
      in.Restore(start);
      return;
    }
    file.Accounts.push_back(std::move(account));
  }
}

// After posting `posting` of transaction `number` (of `postings`): the next
// posting, or the next transaction with postings, reads with valid
// account numbers.
bool LookAheadFits(TByteReader& in, const TShpFile& file, std::uint32_t number, std::uint32_t posting,
                   std::uint32_t postings) {
  // Trial reads into throwaway objects. They move the reader and may leave it failed, so the
  // caller has to restore it afterwards.
  TShpPosting next;
  if (posting + 1 < postings) return ReadOldPosting(in, file, next) && ValidNumbers(file, next);
  for (std::uint32_t following = number + 1; following < file.AnnouncedTransactions; ++following) {
    TShpTransaction transaction;
    std::uint32_t count = 0;
    if (!ReadOldTransactionHead(in, file, transaction, count)) return false;
    // A transaction without postings has no account numbers to test, so the search goes on to the
    // next one.
    if (count == 0) continue;
    while (count-- > 0)
      if (!ReadOldPosting(in, file, next)) return false;
    return ValidNumbers(file, next);
  }
  // No posting follows, so there is nothing to contradict the reading just made.
  return true;
}

bool ReadNewTransaction(TByteReader& in, TShpTransaction& transaction) {
  transaction.Comment = in.Short(255);
  transaction.Date = in.Number<std::uint16_t>();
  transaction.Document = in.Short(15);
  // Size 2, work place 1 and flags 2 make 5. A record of size 3 ends after the work place, and its
  // flags read as 0.
  const std::string place = in.Sized(5);
  transaction.WorkPlace = std::uint8_t(place[0]);
  transaction.Flags = FromBytes<std::uint16_t>(place, 1);
  std::uint32_t postings = in.Number<std::uint16_t>();
  while (in.Ok() && postings-- > 0) {
    TShpPosting posting;
    posting.Debit = in.Number<std::int32_t>();
    posting.Credit = in.Number<std::int32_t>();
    posting.Sum = in.Number<std::int64_t>();
    // Size 2, quantity 8 and flags 1 make 11. A bare size of 2 stands for no quantity and no
    // flags.
    const std::string rest = in.Sized(11);
    posting.Quantity = FromBytes<double>(rest, 0);
    posting.Flags = std::uint8_t(rest[8]);
    if (in.Ok()) transaction.Postings.push_back(posting);
  }
  return in.Ok();
}

// ---- writing ----

// What does not fit a 16-bit count, for the refusal.
constexpr const char* kAccountsWord = "\xF1\xF7\xE5\xF2\xEE\xE2";  // счетов
constexpr const char* kTransactionsWord = "\xEE\xEF\xE5\xF0\xE0\xF6\xE8\xE9";  // операций
constexpr const char* kPostingsWord = "\xEF\xF0\xEE\xE2\xEE\xE4\xEE\xEA \xE2 \xEE\xEF\xE5\xF0\xE0\xF6\xE8\xE8";  // проводок в операции

// The counterpart of TByteReader: what is written here must read back through the method of the
// same purpose there. Callers name the type of each number explicitly, because it sets the width
// in the file.
class TByteWriter {
 public:
  std::string Bytes;
  template <typename T>
  void Number(T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    Bytes.append(raw, sizeof(T));
  }
  void Short(std::string_view text) {
    // The length has to fit one byte, so longer text is cut to keep the length byte equal to what
    // follows it.
    text = text.substr(0, 255);
    Number<std::uint8_t>(std::uint8_t(text.size()));
    Bytes.append(text);
  }
  void Unit(std::string_view unit) {
    // A unit takes 4 bytes whatever its length: "kg" becomes 2, 'k', 'g', 0. UnitFrom relies on
    // this fixed width.
    unit = unit.substr(0, 3);
    Number<std::uint8_t>(std::uint8_t(unit.size()));
    Bytes.append(unit);
    Bytes.append(3 - unit.size(), '\0');
  }
};

}  // namespace

// Used for both writing and recognizing, so the two cannot drift apart. The line break at the end
// belongs to the header and is compared too.
std::string ShpHeader(TShpVersion version) {
  const bool ansi = version == TShpVersion::V85;
  return std::string(ansi ? kTitle1251 : kTitle866) + " " + VersionText(version) + (ansi ? kTail1251 : kTail866);
}

// The whole header has to match; on false the version is left as it was.
bool ShpHeaderVersion(std::string_view header, TShpVersion& version) {
  for (TShpVersion candidate : {TShpVersion::V10, TShpVersion::V107, TShpVersion::V20, TShpVersion::V30, TShpVersion::V85})
    if (header == ShpHeader(candidate)) {
      version = candidate;
      return true;
    }
  return false;
}

// Strict reading: the first record that does not fit ends it with a result naming the part. The
// file structure then still holds what was read before that point, so callers must go by the
// result.
TShpReadResult ParseShpFile(std::string_view bytes, bool withJournal, TShpFile& file) {
  file = TShpFile();
  file.WithJournal = withJournal;
  TByteReader in(bytes);
  const std::string header = in.Short(255);
  if (!in.Ok() || !ShpHeaderVersion(header, file.Version)) return TShpReadResult::UnknownHeader;
  if (ShpOldVersion(file.Version)) {
    file.OldDates[0] = in.Number<std::uint16_t>();
    file.OldDates[1] = in.Number<std::uint16_t>();
    if (!ReadOldAccounts(in, file.Version, file)) return TShpReadResult::DamagedAccounts;
    // Nothing after the accounts is looked at, so a damaged journal does not spoil an import of
    // accounts alone.
    if (!withJournal) return TShpReadResult::Ok;
    file.AnnouncedTransactions = in.Number<std::uint16_t>();
    if (!in.Ok()) return TShpReadResult::DamagedTransactions;
    for (std::uint32_t i = 0; i < file.AnnouncedTransactions; ++i) {
      TShpTransaction transaction;
      if (!ReadOldTransaction(in, file, transaction)) return TShpReadResult::DamagedTransactions;
      file.Transactions.push_back(std::move(transaction));
    }
    return TShpReadResult::Ok;
  }
  // The size word, six 2-byte dates and 4 bytes of flags make 18; hence the flags at offset 12
  // below.
  const std::string head = in.Sized(18);
  for (int i = 0; i < 6; ++i) file.Dates[i] = FromBytes<std::uint16_t>(head, 2 * i);
  file.FileFlags = FromBytes<std::uint32_t>(head, 12);
  // The password field exists in the file only when its flag is set. Reading it in the other case
  // would shift everything behind it.
  if (file.FileFlags & kShpPassword) file.Password = in.Short(10);
  if (file.Version == TShpVersion::V85) {
    const std::uint32_t length = in.Number<std::uint32_t>();
    std::string_view extension;
    // The length comes from the file, but Take refuses more than is left before anything is
    // copied. The content is kept as raw bytes, and BuildShpFile writes it out unchanged.
    if (in.Ok() && in.Take(length, extension)) file.Extension = std::string(extension);
  }
  if (!in.Ok()) return TShpReadResult::DamagedAccounts;
  const std::uint32_t accounts = in.Number<std::uint32_t>();
  // The announced count is not used to reserve memory: a wildly wrong one ends at the first record
  // that cannot be read.
  for (std::uint32_t i = 0; in.Ok() && i < accounts; ++i) {
    TShpAccount account;
    if (!ReadNewAccount(in, account)) return TShpReadResult::DamagedAccounts;
    file.Accounts.push_back(std::move(account));
  }
  if (!in.Ok()) return TShpReadResult::DamagedAccounts;
  if (!withJournal) return TShpReadResult::Ok;
  file.AnnouncedTransactions = in.Number<std::uint32_t>();
  if (!in.Ok()) return TShpReadResult::DamagedTransactions;
  for (std::uint32_t i = 0; i < file.AnnouncedTransactions; ++i) {
    TShpTransaction transaction;
    if (!ReadNewTransaction(in, transaction)) return TShpReadResult::DamagedTransactions;
    file.Transactions.push_back(std::move(transaction));
  }
  return TShpReadResult::Ok;
}

TShpReadResult ParseOldShpFileTolerant(std::string_view bytes, bool withJournal, TShpFile& file,
                                       const TShpAskAccount& askAccount) {
  file = TShpFile();
  file.WithJournal = withJournal;
  TByteReader in(bytes);
  const std::string header = in.Short(255);
  if (!in.Ok() || !ShpHeaderVersion(header, file.Version) || !ShpOldVersion(file.Version)) return TShpReadResult::UnknownHeader;
  file.OldDates[0] = in.Number<std::uint16_t>();
  file.OldDates[1] = in.Number<std::uint16_t>();
  if (!in.Ok()) return TShpReadResult::DamagedAccounts;
  // Has no failure result: unreadable data merely ends the accounts, and damage shows up when the
  // journal is read. Without a journal the accounts found so far count as success.
  ReadOldAccountsTolerant(in, file, askAccount);
  if (!withJournal) return TShpReadResult::Ok;
  file.AnnouncedTransactions = in.Number<std::uint16_t>();
  if (!in.Ok()) return TShpReadResult::DamagedTransactions;
  for (std::uint32_t number = 0; number < file.AnnouncedTransactions; ++number) {
    TShpTransaction transaction;
    std::uint32_t postings = 0;
    if (!ReadOldTransactionHead(in, file, transaction, postings)) return TShpReadResult::DamagedTransactions;
    for (std::uint32_t p = 0; p < postings; ++p) {
      const std::size_t start = in.Position();
      TShpPosting posting;
      bool fits = ReadOldPosting(in, file, posting);
      // Works out the same flag ReadOldPosting used, so that a retry knows which one is the other.
      const bool quantities = Quantities(file, posting.Debit) || Quantities(file, posting.Credit);
      if (fits) {
        const std::size_t end = in.Position();
        fits = LookAheadFits(in, file, number, p, postings);
        // Back to just after this posting, whether the look-ahead succeeded or failed; it also
        // clears a failure from the look-ahead.
        in.Restore(end);
      }
      // The flag the accounts give does not fit what follows: the other
      // one is taken as it reads.
      if (!fits) {
        in.Restore(start);
        // In 2.0 this changes the posting from 20 bytes to 12 or the reverse, which moves the
        // start of what follows. In the 1.x layout it only swaps sum and quantity. There is no
        // second look-ahead: a posting that reads at all is kept.
        if (!ReadOldPosting(in, file, posting, quantities ? 0 : 1)) return TShpReadResult::DamagedTransactions;
      }
      transaction.Postings.push_back(posting);
    }
    file.Transactions.push_back(std::move(transaction));
  }
  return TShpReadResult::Ok;
}

// The output string is replaced only on success; after a refusal it is untouched, and tooMany, if
// given, holds the word for what exceeded the limit.
bool BuildShpFile(const TShpFile& file, std::string& bytes, std::string* tooMany) {
  TByteWriter out;
  out.Short(ShpHeader(file.Version));
  auto fits = [&](std::size_t count, const char* what) {
    if (count <= kShpMax20Count) return true;
    if (tooMany) *tooMany = what;
    return false;
  };
  // Every version counts the postings of a transaction in 16 bits.
  for (const TShpTransaction& transaction : file.Transactions)
    if (!fits(transaction.Postings.size(), kPostingsWord)) return false;
  if (file.Version == TShpVersion::V20) {
    // In 2.0 the account and transaction counts and the account numbers in postings are 16 bits
    // wide, so this must pass before they are narrowed below.
    if (!fits(file.Accounts.size(), kAccountsWord) || !fits(file.Transactions.size(), kTransactionsWord)) return false;
    out.Number<std::uint16_t>(file.OldDates[0]);
    out.Number<std::uint16_t>(file.OldDates[1]);
    // The 2.0 list carries no total number of accounts. The reader finds its end from this count
    // and each SubAccounts, so the accounts must be in preorder and the counts must agree with
    // them.
    out.Number<std::uint16_t>(file.TopLevelAccounts);
    for (const TShpAccount& account : file.Accounts) {
      out.Short(account.Name);
      out.Short(account.Code);
      // The sub-account bit is left out because the reader derives it from the count; the rest is
      // stored in a single byte.
      out.Number<std::uint8_t>(std::uint8_t(account.Flags & ~0x0010));
      out.Number<std::int64_t>(account.Sum);
      // Must be the same test the reader makes on the stored flags, or the two disagree on the
      // record's length.
      if (ShpAccountHasQuantities(account)) {
        out.Unit(account.Unit);
        out.Number<double>(account.Quantity);
      }
      out.Number<std::uint16_t>(account.SubAccounts);
    }
    // Without a journal not even a zero count is written, so such a file reads back only with
    // withJournal false.
    if (file.WithJournal) {
      out.Number<std::uint16_t>(std::uint16_t(file.Transactions.size()));
      for (const TShpTransaction& transaction : file.Transactions) {
        out.Short(transaction.Comment);
        out.Number<std::uint16_t>(transaction.Date);
        // Cut to 15 because the reader fails on a longer document.
        out.Short(std::string_view(transaction.Document).substr(0, 15));
        out.Number<std::uint8_t>(transaction.WorkPlace);
        out.Number<std::uint16_t>(std::uint16_t(transaction.Postings.size()));
        for (const TShpPosting& posting : transaction.Postings) {
          out.Number<std::uint16_t>(std::uint16_t(posting.Debit));
          out.Number<std::uint16_t>(std::uint16_t(posting.Credit));
          out.Number<std::int64_t>(posting.Sum);
          // The reader decides by the same question about the same accounts; no mark in the file
          // says that a quantity follows.
          if (Quantities(file, posting.Debit) || Quantities(file, posting.Credit)) out.Number<double>(posting.Quantity);
        }
      }
    }
    bytes = std::move(out.Bytes);
    return true;
  }
  out.Number<std::uint16_t>(18);
  for (std::uint16_t part : file.Dates) out.Number<std::uint16_t>(part);
  out.Number<std::uint32_t>(file.FileFlags);
  // Cut to the 10 characters the reader accepts at most.
  if (file.FileFlags & kShpPassword) out.Short(std::string_view(file.Password).substr(0, 10));
  if (file.Version == TShpVersion::V85) {
    out.Number<std::uint32_t>(std::uint32_t(file.Extension.size()));
    out.Bytes += file.Extension;
  }
  out.Number<std::uint32_t>(std::uint32_t(file.Accounts.size()));
  for (const TShpAccount& account : file.Accounts) {
    out.Short(account.Name);
    out.Short(account.Code);
    out.Number<std::uint16_t>(12);
    // Puts the price type back as bit 0x0008, undoing the split made in ReadNewAccount.
    out.Number<std::uint16_t>(std::uint16_t(account.Flags | (account.PriceType == 1 ? 0x0008 : 0)));
    out.Number<std::int64_t>(account.Sum);
    if (ShpAccountHasQuantities(account)) {
      out.Number<std::uint16_t>(22);
      out.Unit(account.Unit);
      out.Number<double>(account.Quantity);
      out.Number<double>(account.FixPrice);
    } else {
      // The size alone; the reader fills the unit, quantity and price with zeros. A unit or price
      // on an account without quantities is therefore not stored.
      out.Number<std::uint16_t>(2);
    }
  }
  if (file.WithJournal) {
    out.Number<std::uint32_t>(std::uint32_t(file.Transactions.size()));
    for (const TShpTransaction& transaction : file.Transactions) {
      out.Short(transaction.Comment);
      out.Number<std::uint16_t>(transaction.Date);
      out.Short(std::string_view(transaction.Document).substr(0, 15));
      // 2 + 1 + 2 bytes with flags, 2 + 1 without. The size must match what the next two lines
      // write, because the reader skips by it.
      out.Number<std::uint16_t>(transaction.Flags != 0 ? 5 : 3);
      out.Number<std::uint8_t>(transaction.WorkPlace);
      if (transaction.Flags != 0) out.Number<std::uint16_t>(transaction.Flags);
      out.Number<std::uint16_t>(std::uint16_t(transaction.Postings.size()));
      for (const TShpPosting& posting : transaction.Postings) {
        out.Number<std::int32_t>(std::int32_t(posting.Debit));
        out.Number<std::int32_t>(std::int32_t(posting.Credit));
        out.Number<std::int64_t>(posting.Sum);
        const bool quantities = Quantities(file, posting.Debit) || Quantities(file, posting.Credit);
        // Flags alone also need the long form, since they stand behind the quantity; the quantity
        // is then written as 0.
        if (quantities || posting.Flags != 0) {
          out.Number<std::uint16_t>(11);
          out.Number<double>(quantities ? posting.Quantity : 0);
          out.Number<std::uint8_t>(posting.Flags);
        } else {
          out.Number<std::uint16_t>(2);
        }
      }
    }
  }
  bytes = std::move(out.Bytes);
  return true;
}
