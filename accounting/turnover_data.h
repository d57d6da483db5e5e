// The turnover data: every account's opening balance, debit and credit
// turnovers and closing balance for a period [start, end), in sums (exact
// hundredths) and quantities, made by one walk of the journal and kept
// until the accounting data change; the turnover record of an account or a
// group built from it; and the same walk with a callback for the views that
// list postings by account. Pair turnovers (debit branch to credit branch)
// live in pair_turnovers.h. Not here: the statement windows that show it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accounting/money.h"
#include "core/option_blocks.h"
#include "core/day_number.h"

class TAccountRecord;
class TTransactionRecord;
class TPostingRecord;
class TPlOstTable;

// What the walk accumulates per account. A debit balance is positive. The
// credit turnover comes before the debit one, in both halves (the built-ins
// read records in this order).
struct TAccountMovement {
  Money OpeningSum = 0;
  Money CreditSum = 0;
  Money DebitSum = 0;
  double OpeningQuantity = 0;
  double CreditQuantity = 0;
  double DebitQuantity = 0;
  bool operator==(const TAccountMovement&) const = default;
};

// The turnover record of an account or a set of accounts: the credit
// columns hold positive amounts (the negated balance).
struct TTurnoverRecord {
  Money OpeningDebit = 0;
  Money OpeningCredit = 0;
  Money DebitTurnover = 0;
  Money CreditTurnover = 0;
  Money ClosingDebit = 0;
  Money ClosingCredit = 0;
  double OpeningDebitQuantity = 0;
  double OpeningCreditQuantity = 0;
  double DebitTurnoverQuantity = 0;
  double CreditTurnoverQuantity = 0;
  double ClosingDebitQuantity = 0;
  double ClosingCreditQuantity = 0;
  bool operator==(const TTurnoverRecord&) const = default;
};

// Items of equal data kept sorted by code (byte order, codes cut to 50).
template <class Data>
class TCodeRecordArray {
 public:
  struct Item {
    std::string Code;
    Data Value;
  };
  // Replaces the item of the code or inserts a new one.
  bool Put(std::string_view code, const Data& data);
  // The item's data; zeros and false when the code is absent.
  bool Get(std::string_view code, Data& out) const;
  const Data* Find(std::string_view code) const;
  Data* Find(std::string_view code) { return const_cast<Data*>(std::as_const(*this).Find(code)); }
  void Clear() { Items.clear(); }
  size_t Count() const { return Items.size(); }
  const std::vector<Item>& All() const { return Items; }

 private:
  typename std::vector<Item>::const_iterator LowerBound(std::string_view code) const;
  std::vector<Item> Items;
};

// The movements of one period: only accounts a posting of the walk touched.
struct TMovementArray : TCodeRecordArray<TAccountMovement> {
  DayNumber Start = DayNumber(-1);
  DayNumber End = DayNumber(-1);
};

// What the callback of a walk receives for one posting.
struct TMovementEvent {
  TTransactionRecord* Transaction = nullptr;
  TAccountRecord* Debit = nullptr;
  TAccountRecord* Credit = nullptr;
  Money Sum = 0;           // only in balance mode
  double Quantity = 0;
  int32_t Walked = 0;      // transactions walked so far
  int32_t RecordNumber = 0;
  uint8_t Match = 0;       // bit 0 debit, bit 1 credit lies in the first branch
  uint8_t BalanceMode = 0;
};
using TMovementCallback = std::function<bool(TMovementEvent& event)>;

struct TMovementScanRequest {
  TMovementCallback Callback;
  std::string FirstBranch;   // at most 50; empty: every posting is heard
  std::string SecondBranch;  // both set: only postings joining the two
};

// Where a walk stops early: the posting of a transaction, or a date.
struct TMovementStop {
  int32_t Transaction = -1;
  int32_t Posting = 0;
  DayNumber Date = kNoDate;
};

// Mode bits of ComputeMovements.
inline constexpr unsigned kMovementBalances = 1;
inline constexpr unsigned kMovementPairs = 2;

class TPairCache;

// One walk of the journal for [start, end). Balance mode makes a new
// movement array; pair mode also totals every debit/credit pair into the
// cache. True when the walk ran to its end (a broken journal order ends it
// as complete); on a failure everything is dropped.
bool ComputeMovements(DayNumber start, DayNumber end, unsigned mode, const TMovementScanRequest* request = nullptr,
                      const TMovementStop* stop = nullptr, TPairCache* pairs = nullptr);

// The record of the code for the period (an empty or unknown code: every
// top-level account of a type other than 0); the walk runs only when the
// held period differs or the data changed. False only when the walk failed.
bool GetAccountTurnover(std::string_view code, DayNumber start, DayNumber end, TTurnoverRecord* out);
// From the held movements (source 0) or the opening balances alone (1);
// a nil account totals the top-level accounts.
bool BuildTurnoverRecord(const TAccountRecord* account, TTurnoverRecord& out, int source);
// The account's movement from the array, else its opening balance.
bool GetAccountMovement(std::string_view code, TAccountMovement& out, int source);
bool PutAccountMovement(std::string_view code, const TAccountMovement& movement);
bool AddOpeningMovement(std::string_view code, Money sum, double quantity, bool credit);
bool AddTurnoverMovement(std::string_view code, Money sum, double quantity, bool credit);
// One account without group summing.
void TurnoverRecordFromMovement(const TAccountRecord& account, const TAccountMovement& movement,
                                TTurnoverRecord& out);
void AddTurnoverRecords(TTurnoverRecord& target, const TTurnoverRecord& source);
// Nets the opening and the closing pairs; quantities follow the sum's side.
void NetTurnoverRecordBalances(TTurnoverRecord& record);
bool MovementHasValues(const TAccountMovement& movement, bool withQuantities);

// Drops the movements, the pair caches and marks the balance caches stale.
void InvalidateTurnoverCache();
// Every call counts (for those who watch the drops).
extern uint32_t TurnoverCacheInvalidations;

// What the walk needs besides the chart and the journal of the program:
// the opening balances table (nil: every account opens at zero) and the
// program options that turn on the checks.
struct TTurnoverSettings {
  TPlOstTable* Balances = nullptr;
};
extern TTurnoverSettings TurnoverSettings;
// The walk's checks, bits of the first options word: the balance signs
// (notices 14210/14211 once per account) and postings between a type-0 and
// a typed account (notice 14213).
inline bool CheckBalanceSigns() { return FirstOption(kFirstCheckBalanceSigns); }
inline bool CheckTypeMix() { return FirstOption(kFirstCheckTypeMix); }

// The held movement array (nil before the first balance walk) and whether
// it is valid for its period; how many walks ran (for those who watch).
const TMovementArray* HeldMovements();
bool HeldMovementsValid();
extern uint32_t MovementWalks;

// The journal is restricted when the user has an account mask or the
// posting filter the journal follows is active.
bool JournalRestricted();
bool UserHasAccountMask();
