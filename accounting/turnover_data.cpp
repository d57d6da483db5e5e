// The turnover data: the one journal walk and the records built from it.
#include "accounting/turnover_data.h"

#include <algorithm>
#include <map>
#include <set>

#include "accounting/account_codes.h"
#include "accounting/account_texts.h"
#include "accounting/balance_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/pair_turnovers.h"
#include "accounting/program_tables.h"
#include "accounting/user_table.h"
#include "accounting/posting_filter.h"
#include "accounting/transaction_exchange.h"
#include "accounting/work_place_filter.h"
#include "core/res_text.h"
#include "ui/notice_queue.h"
#include "ui/waiter.h"

// Walks the journal to gather, per account, the opening balance and the debit and credit of a
// period, and turns these into turnover records with debit and credit columns. ComputeMovements
// creates the shared movement array and runs a TMovementWalk, whose postings reach the array
// through AddOpeningMovement and AddTurnoverMovement. BuildTurnoverRecord then reads it through
// GetAccountMovement, for one account, a group or the whole chart. GetAccountTurnover walks again
// only if the held array is invalid or of another period; InvalidateTurnoverCache makes it
// invalid.
TTurnoverSettings TurnoverSettings;
// Raised by every InvalidateTurnoverCache, including one that arrives during a walk.
uint32_t TurnoverCacheInvalidations = 0;
// Raised whenever a walk starts, even when there turns out to be no journal.
uint32_t MovementWalks = 0;

namespace {

constexpr uint16_t kTextSignWarning = 14210;
constexpr uint16_t kTextSignWarningAt = 14211;
constexpr uint16_t kTextAccountWord = 14212;
constexpr uint16_t kTextTypeMix = 14213;
constexpr uint16_t kTextTypeMixAnd = 14214;
constexpr uint16_t kTextTypeMixAt = 14215;
constexpr uint16_t kTextWalkBalances = 14216;
constexpr uint16_t kTextWalkPostings = 14217;
constexpr uint16_t kTextWalkForAccount = 14218;
// The waiter's flags: a stop button, and the bar.
constexpr uint16_t kWalkWaiterFlags = 0x8001;
constexpr int kWaiterCaptionMax = 79;

// Exists from the start of a balance walk, so that the walk can read its own partial results,
// until an invalidation outside any walk.
std::unique_ptr<TMovementArray> Movements;
// Stays false while the array is being filled, and after a joined or stopped walk, although source
// 0 can still read such an array.
bool MovementsValid = false;

// Positive amounts go to the debit column, the negation of others to the
// credit column.
void SplitBySign(Money value, Money& debit, Money& credit) {
  // Adds to what the columns hold: -30 raises the credit by 30, and zero changes neither.
  if (value > 0)
    debit += value;
  else
    credit -= value;
}
void SplitBySign(double value, double& debit, double& credit) {
  if (value > 0)
    debit += value;
  else
    credit -= value;
}

// Opening and closing values of one account placed by its type.
void PlaceByType(int type, Money opening, Money closing, double openingQuantity, double closingQuantity,
                 TTurnoverRecord& out) {
  // Values come in signed, debit positive. Type 1 goes wholly to the debit columns and type 2 to
  // the credit columns with the sign turned, so a balance on the wrong side shows as a negative
  // amount: +20 on type 2 becomes -20 in credit.
  switch (type) {
    case 1:
      out.OpeningDebit += opening;
      out.ClosingDebit += closing;
      out.OpeningDebitQuantity += openingQuantity;
      out.ClosingDebitQuantity += closingQuantity;
      break;
    case 2:
      out.OpeningCredit -= opening;
      out.ClosingCredit -= closing;
      out.OpeningCreditQuantity -= openingQuantity;
      out.ClosingCreditQuantity -= closingQuantity;
      break;
    default:
      // For other types the four values are split separately, so opening and closing, or a sum and
      // its quantity, may land on opposite sides.
      SplitBySign(opening, out.OpeningDebit, out.OpeningCredit);
      SplitBySign(closing, out.ClosingDebit, out.ClosingCredit);
      SplitBySign(openingQuantity, out.OpeningDebitQuantity, out.OpeningCreditQuantity);
      SplitBySign(closingQuantity, out.ClosingDebitQuantity, out.ClosingCreditQuantity);
      break;
  }
}

// One pair of columns to one side: sums by their difference, quantities by
// theirs.
void NetPairApart(Money& debit, Money& credit, double& debitQuantity, double& creditQuantity) {
  // Debit 100 and credit 130 become credit 30, while quantities 5 and 2 become 3 in debit, on the
  // other side from the sum. The pair is zeroed before SplitBySign because that adds.
  Money net = debit - credit;
  debit = credit = 0;
  SplitBySign(net, debit, credit);
  double quantity = debitQuantity - creditQuantity;
  debitQuantity = creditQuantity = 0;
  if (quantity >= 0)
    debitQuantity = quantity;
  else
    creditQuantity = -quantity;
}

// One pair to one side, the quantities following the sum's side.
void NetPairFollowingSum(Money& debit, Money& credit, double& debitQuantity, double& creditQuantity) {
  Money net = debit - credit;
  double quantity = debitQuantity - creditQuantity;
  // With sums 100 and 130 and quantities 5 and 2 the sum goes to credit as 30, and the quantity
  // follows it there as -3 rather than staying in debit.
  if (net > 0) {
    debit = net, credit = 0, debitQuantity = quantity, creditQuantity = 0;
  } else if (net < 0) {
    debit = 0, credit = -net, debitQuantity = 0, creditQuantity = -quantity;
  } else {
    // A zero sum gives no side to follow, so the sign of the quantity decides.
    debit = credit = 0;
    debitQuantity = quantity >= 0 ? quantity : 0;
    creditQuantity = quantity >= 0 ? 0 : -quantity;
  }
}

// Adds one account into the record built for "target" (nil: no account).
bool AddLeaf(const TAccountRecord* target, const TAccountRecord& leaf, int source, TTurnoverRecord& out) {
  // Group accounts hold no amounts of their own here; their leaves are visited separately. True
  // means nothing failed, not that something was added.
  if (AccountIsGroup(leaf)) return true;
  // Type 0 leaves count only towards a type 0 target, which keeps them out of other groups.
  if (AccountType(leaf) == 0 && !(target && AccountType(*target) == 0)) return true;
  TAccountMovement movement;
  if (!GetAccountMovement(leaf.Code.View(), movement, source)) return false;
  out.DebitTurnover += movement.DebitSum;
  out.CreditTurnover += movement.CreditSum;
  out.DebitTurnoverQuantity += movement.DebitQuantity;
  out.CreditTurnoverQuantity += movement.CreditQuantity;
  // The opening is signed, so one formula serves all types: 100 with debit 50 and credit 30 closes
  // at 120.
  Money closing = movement.OpeningSum + movement.DebitSum - movement.CreditSum;
  double closingQuantity = movement.OpeningQuantity + movement.DebitQuantity - movement.CreditQuantity;
  PlaceByType(AccountType(leaf), movement.OpeningSum, closing, movement.OpeningQuantity, closingQuantity, out);
  return true;
}

// ---- the walk -----------------------------------------------------------

class TMovementWalk {
 public:
  TMovementWalk(DayNumber start, DayNumber end, unsigned mode, const TMovementScanRequest* request,
                const TMovementStop* stop, TPairCache* pairs)
      : Start(start), End(end), Balances(mode & kMovementBalances), Request(request), Stop(stop) {
    HasCallback = request && request->Callback;
    // Joined means both branches are named: only postings between the two are wanted.
    Joined = request && !request->FirstBranch.empty() && !request->SecondBranch.empty();
    // Pairs need the complete set of postings, so a joined walk gathers none.
    PairsOn = (mode & kMovementPairs) && !Joined && pairs && pairs->Computed;
    Pairs = pairs;
    CheckSigns = Balances && CheckBalanceSigns();
    CheckTypes = Balances && CheckTypeMix();
    // Asked once, so that Visible can answer at once for users without a mask.
    Masked = UserHasAccountMask();
  }
  ~TMovementWalk() {
    // Being in the destructor, this closes the waiter on failed and stopped walks too.
    if (Waiter) DisposeObject(Waiter);
  }
  bool Run();

 private:
  bool WalkPostingsTable(THozOpTable& journal);
  bool WalkTransactions(THozOpTable& journal, bool restricted);
  // false fails the walk.
  bool VisitPosting(const TPostingRecord& posting, DayNumber date, TTransactionRecord* transaction,
                    int32_t recordNumber);
  bool StopsAt(DayNumber date, int32_t transaction, int32_t posting) const;
  TAccountRecord* Account(const std::string& code);
  bool Visible(const std::string& code);
  void CheckBalanceSign(TAccountRecord& account, TTransactionRecord& transaction, int32_t recordNumber);
  void CheckAccountTypeMix(TTransactionRecord& transaction, int32_t recordNumber, TAccountRecord& debit,
                           TAccountRecord& credit);
  void StartWaiter(int32_t total);
  bool Step() { return WaiterStep(Waiter, ++Steps); }

  DayNumber Start, End;
  bool Balances;
  const TMovementScanRequest* Request;
  const TMovementStop* Stop;
  TPairCache* Pairs = nullptr;
  bool HasCallback = false, Joined = false, PairsOn = false, CheckSigns = false, CheckTypes = false;
  bool Masked = false;
  TWaiter* Waiter = nullptr;
  // Progress for the waiter: postings when the postings table is walked, transactions otherwise.
  int32_t Steps = 0;
  // Transactions finished so far; the one being visited is not yet counted.
  int32_t Walked = 0;
  // A code missing from the chart is kept as a null entry, so it is looked up just once.
  std::map<std::string, std::unique_ptr<TAccountRecord>> Accounts;
  std::map<std::string, bool> VisibleCodes;
  // Codes that already had a sign notice in this walk.
  std::set<std::string> Warned;
};

bool TMovementWalk::Visible(const std::string& code) {
  if (!Masked) return true;
  auto found = VisibleCodes.find(code);
  if (found != VisibleCodes.end()) return found->second;
  bool allowed = AccountAllowedForUser(code, false);
  VisibleCodes.emplace(code, allowed);
  return allowed;
}

// The pointer belongs to the map and lasts as long as the walk.
TAccountRecord* TMovementWalk::Account(const std::string& code) {
  auto found = Accounts.find(code);
  if (found != Accounts.end()) return found->second.get();
  std::unique_ptr<TAccountRecord> account = PlScetTable ? FindAccountInTable(*PlScetTable, code) : nullptr;
  TAccountRecord* kept = account.get();
  Accounts.emplace(code, std::move(account));
  return kept;
}

void TMovementWalk::StartWaiter(int32_t total) {
  ShortStr caption = LoadResString(Balances ? kTextWalkBalances : kTextWalkPostings);
  if (Request && !Request->FirstBranch.empty()) {
    caption += ' ';
    caption += LoadResString(kTextWalkForAccount).View();
    caption += ' ';
    caption += Request->FirstBranch;
    // The branch code makes the length vary, so this caption is cut; the plain one is not.
    caption.CutAt(kWaiterCaptionMax);
  }
  Waiter = TWaiter::Create(total, caption, kWalkWaiterFlags);
}

bool TMovementWalk::StopsAt(DayNumber date, int32_t transaction, int32_t posting) const {
  // End itself is outside the period: with End at day 110, day 109 is the last one counted.
  if (date >= End) return true;
  if (!Stop) return false;
  if (Stop->Date != kNoDate && date > Stop->Date) return true;
  // The stop posting is excluded as well: a stop at posting 3 of a transaction lets 1 and 2
  // through.
  return transaction == Stop->Transaction && posting >= Stop->Posting;
}

void TMovementWalk::CheckBalanceSign(TAccountRecord& account, TTransactionRecord& transaction,
                                     int32_t recordNumber) {
  int type = AccountType(account);
  if (type != 1 && type != 2) return;
  // With this factor a proper balance is zero or more for both types. A type 2 account opened at
  // -100 and debited 150 closes at 50, which becomes -50 and is reported.
  int sign = type == 1 ? 1 : -1;
  TAccountMovement movement;
  // Reads the array as it stands in mid-walk, so the posting must already have been added to it.
  if (!GetAccountMovement(account.Code.View(), movement, 0)) return;
  Money closing = movement.OpeningSum + movement.DebitSum - movement.CreditSum;
  if (sign * movement.OpeningSum >= 0 && sign * closing >= 0) return;
  // Entered only once the sign is wrong, so each account is reported at the first posting where
  // that shows.
  if (!Warned.insert(account.Code.Str()).second) return;
  QueueNotice("(-) " + LoadResString(kTextSignWarning).Str() + " " + AccountDisplayText(account).Str());
  QueueNotice(LoadResString(kTextSignWarningAt).Str() + " " + std::to_string(recordNumber + 1) + " \"" +
              transaction.Comment + "\"");
}

void TMovementWalk::CheckAccountTypeMix(TTransactionRecord& transaction, int32_t recordNumber,
                                        TAccountRecord& debit, TAccountRecord& credit) {
  // True when both accounts or neither are of type 0; only a mixed pair goes on. Unlike the sign
  // notice, this one is repeated for every such posting.
  if ((AccountType(debit) == 0) == (AccountType(credit) == 0)) return;
  auto describe = [](const TAccountRecord& account) {
    ShortStr type = AccountTypeText(&account);
    type.CutAt(127);
    return type.Str() + " " + LoadResString(kTextAccountWord).Str() + " " + account.Code.Str();
  };
  QueueNotice(LoadResString(kTextTypeMix).Str() + " " + describe(debit) + " " + LoadResString(kTextTypeMixAnd).Str() +
              " " + describe(credit) + "\r" + LoadResString(kTextTypeMixAt).Str() + " " +
              std::to_string(recordNumber + 1) + " \"" + transaction.Comment + "\"");
}

bool TMovementWalk::VisitPosting(const TPostingRecord& posting, DayNumber date, TTransactionRecord* transaction,
                                 int32_t recordNumber) {
  if (posting.Flags & kPostingFrozen) return true;
  const std::string debit = posting.Debit.Str(), credit = posting.Credit.Str();
  // A user with an account mask sees nothing of the accounts it hides.
  const bool debitSeen = Visible(debit), creditSeen = Visible(credit);
  // Earlier postings only carry the opening balance forward to Start. They reach neither the
  // callback nor the checks.
  if (date < Start) {
    if (!Balances) return true;
    if (debitSeen && !AddOpeningMovement(debit, posting.Sum, posting.Quantity, false)) return false;
    if (creditSeen && !AddOpeningMovement(credit, posting.Sum, posting.Quantity, true)) return false;
    return true;
  }
  uint8_t match = 0;
  if (HasCallback || Joined) {
    const std::string_view first = Request->FirstBranch;
    // Bit 1 marks the debit side as lying in the first branch and bit 2 the credit side, so 3
    // means both.
    if (AccountCodeInBranch(credit, first)) match |= 2;
    if (AccountCodeInBranch(debit, first)) match |= 1;
    // Without a first branch a callback hears every posting.
    if (first.empty() && !Joined) match = 3;
    if (Joined) {
      const std::string_view second = Request->SecondBranch;
      // The side opposite the match must lie in the second branch. With the debit in the first
      // branch and the credit outside the second, the posting is passed over; if both sides are in
      // the first, either may satisfy the second.
      bool taken = match == 1   ? AccountCodeInBranch(credit, second)
                   : match == 2 ? AccountCodeInBranch(debit, second)
                   : match == 3 ? AccountCodeInBranch(debit, second) || AccountCodeInBranch(credit, second)
                                : false;
      if (!taken) return true;
    }
  }
  if (Balances) {
    if (debitSeen && !AddTurnoverMovement(debit, posting.Sum, posting.Quantity, false)) return false;
    if (creditSeen && !AddTurnoverMovement(credit, posting.Sum, posting.Quantity, true)) return false;
    // A pair needs both accounts visible. When the pair cache cannot take one, pairs are given up
    // for the rest of the walk, but the movements go on.
    if (PairsOn && debitSeen && creditSeen && !Pairs->Add(debit, credit, posting.Sum, posting.Quantity))
      PairsOn = false;
  }
  // A joined walk sees only part of an account's postings, so its balances say nothing about
  // signs; the type check looks at one posting and still applies.
  const bool checks = Balances && ((CheckSigns && !Joined) || CheckTypes);
  if ((HasCallback && match != 0) || checks) {
    TAccountRecord* debitAccount = Account(debit);
    TAccountRecord* creditAccount = Account(credit);
    // The callback and the checks dereference all three, so a missing one fails the walk here.
    if (!debitAccount || !creditAccount || !transaction) {
      // An account gone from the chart is named before the journal's order
      // is questioned.
      if (!debitAccount) SetAccountCaption(nullptr, debit);
      else if (!creditAccount) SetAccountCaption(nullptr, credit);
      ShowJournalOrderWarning();
      return false;
    }
    if (HasCallback && match != 0) {
      TMovementEvent event;
      event.Transaction = transaction;
      event.Debit = debitAccount;
      event.Credit = creditAccount;
      // Without balances the event keeps its default sum and quantity, so a callback must look at
      // BalanceMode before using them.
      if (Balances) {
        event.Sum = posting.Sum;
        event.Quantity = posting.Quantity;
      }
      event.Walked = Walked;
      event.RecordNumber = recordNumber;
      event.Match = match;
      event.BalanceMode = Balances ? 1 : 0;
      // A false answer from the callback fails the whole walk, after which ComputeMovements
      // invalidates the cache.
      if (!Request->Callback(event)) return false;
    }
    if (CheckSigns && !Joined) {
      CheckBalanceSign(*debitAccount, *transaction, recordNumber);
      CheckBalanceSign(*creditAccount, *transaction, recordNumber);
    }
    if (CheckTypes) CheckAccountTypeMix(*transaction, recordNumber, *debitAccount, *creditAccount);
  }
  return true;
}

// Every posting in table order (date order), without transaction records.
bool TMovementWalk::WalkPostingsTable(THozOpTable& journal) {
  TProvodTable& postings = *journal.Postings;
  StartWaiter(int32_t(postings.GetRecordCount()));
  int32_t previous = -1;
  bool failed = false;
  // True from the callback ends the scan for any reason; failed tells an error from simply
  // reaching the end of the period.
  int32_t scanned = postings.ScanRecords([&](TDbRecord& record) {
    auto& posting = static_cast<TPostingRecord&>(record);
    if (!posting.ReadOk) {
      failed = true;
      return true;
    }
    // Postings of one transaction lie together, so a change of number means the previous
    // transaction is finished.
    if (posting.TransactionNumber != previous) {
      if (previous != -1) ++Walked;
      previous = posting.TransactionNumber;
    }
    if (StopsAt(posting.Date, posting.TransactionNumber, posting.NumberInTransaction)) return true;
    // Without opening balances to build, an early posting only moves the bar. Step answers false
    // when the walk is to stop, and that counts as failure.
    if (posting.Date < Start && !(Balances && !Joined)) return !Step() && (failed = true);
    if (!VisitPosting(posting, posting.Date, nullptr, Walked)) return failed = true;
    if (!Step()) return failed = true;
    return false;
  });
  return !failed && scanned != kVisitFailed;
}

// The transactions with their postings: of the journal's answer when it is
// restricted, else of the journal table in its stored order.
bool TMovementWalk::WalkTransactions(THozOpTable& journal, bool restricted) {
  // Taken before the walk; rows beyond this number are treated below as a disordered table.
  const int32_t total = restricted ? journal.RowCount() : int32_t(journal.GetRecordCount());
  StartWaiter(total);
  int32_t lastPosting = 0;
  int32_t number = 0;
  DayNumber previousDate = 0;
  bool failed = false, ended = false;
  auto visit = [&](TTransactionRecord& transaction) -> bool {  // true to stop
    if (!transaction.ReadOk) return failed = true;
    // StopsAt ends the walk at the first date past the period, which is right only if dates never
    // go back; an earlier date further on would be missed.
    if (!restricted && (transaction.Date < previousDate || number >= total)) {
      ShowJournalOrderWarning();
      return ended = true;
    }
    previousDate = transaction.Date;
    const int32_t recordNumber = number++;
    if (StopsAt(transaction.Date, transaction.Id, lastPosting)) return ended = true;
    // Transactions before Start whose postings are not needed are still counted and still move the
    // bar.
    if ((Balances && !Joined) || transaction.Date >= Start) {
      for (const auto& posting : transaction.Postings) {
        lastPosting = posting->NumberInTransaction;
        if (Stop && transaction.Id == Stop->Transaction && lastPosting >= Stop->Posting) return ended = true;
        if (!VisitPosting(*posting, transaction.Date, &transaction, recordNumber)) return failed = true;
      }
    }
    ++Walked;
    return !Step() && (failed = true);
  };
  if (restricted) {
    // The result of visit is not used here; the two flags it sets end the loop.
    for (int32_t row = 0; row < total && !failed && !ended; ++row) {
      std::unique_ptr<TDbRecord> record(journal.GetRecordAt(row, 0));
      auto* transaction = dynamic_cast<TTransactionRecord*>(record.get());
      if (!transaction) return false;
      visit(*transaction);
    }
    return !failed;
  }
  int32_t scanned =
      journal.ScanRecords([&](TDbRecord& record) { return visit(static_cast<TTransactionRecord&>(record)); });
  return !failed && scanned != kVisitFailed;
}

bool TMovementWalk::Run() {
  ++MovementWalks;
  THozOpTable* journal = HozOpTable;
  if (!journal) return true;  // no journal: nothing moved
  // The postings table holds all rows, whatever the mask or filter, so a restricted journal has to
  // be walked through its answer.
  bool restricted = JournalRestricted();
  if (restricted) return WalkTransactions(*journal, true);
  // The shorter walk hands VisitPosting no transaction, which would fail as soon as a callback or
  // check wanted one. It is therefore taken only when none is active.
  if (!HasCallback && !(Balances && (CheckBalanceSigns() || CheckTypeMix())) &&
      journal->Postings)
    return WalkPostingsTable(*journal);
  return WalkTransactions(*journal, false);
}

// The chart's and the balances' caches held over one walk.
class TWalkCaches {
 public:
  // Notes which caches were really taken, so the destructor lets go of just those. The destructor
  // goes to the same two globals, so neither may change during the walk.
  TWalkCaches() {
    if (PlScetTable) Chart = ChartCacheAcquire(*PlScetTable);
    if (TurnoverSettings.Balances) Balances = BeginBalanceCache(*TurnoverSettings.Balances);
  }
  ~TWalkCaches() {
    if (Chart) ChartCacheRelease(*PlScetTable);
    if (Balances) EndBalanceCache(*TurnoverSettings.Balances);
  }

 private:
  bool Chart = false, Balances = false;
};

}  // namespace

// ---- the sorted array ----------------------------------------------------

template <class Data>
typename std::vector<typename TCodeRecordArray<Data>::Item>::const_iterator TCodeRecordArray<Data>::LowerBound(
    std::string_view code) const {
  // Relies on Items being sorted by Code; Put keeps that order by inserting at this position.
  return std::lower_bound(Items.begin(), Items.end(), code,
                          [](const Item& item, std::string_view key) { return item.Code < key; });
}

template <class Data>
bool TCodeRecordArray<Data>::Put(std::string_view code, const Data& data) {
  // Cut in the same way as in Find, so a long code is found again under its shortened form.
  code = code.substr(0, kAccountCodeMax);
  auto at = LowerBound(code);
  size_t index = size_t(at - Items.begin());
  if (at != Items.end() && at->Code == code)
    Items[index].Value = data;
  else
    Items.insert(Items.begin() + ptrdiff_t(index), Item{std::string(code), data});
  return true;
}

template <class Data>
const Data* TCodeRecordArray<Data>::Find(std::string_view code) const {
  code = code.substr(0, kAccountCodeMax);
  auto at = LowerBound(code);
  return at != Items.end() && at->Code == code ? &at->Value : nullptr;
}

template <class Data>
bool TCodeRecordArray<Data>::Get(std::string_view code, Data& out) const {
  const Data* found = Find(code);
  // A missing code clears out, so no values of an earlier account remain in it.
  out = found ? *found : Data{};
  return found != nullptr;
}

// The template bodies are in this source file, so each data type used elsewhere must be
// instantiated here or the program will not link.
template class TCodeRecordArray<TAccountMovement>;
template class TCodeRecordArray<TTurnoverRecord>;

// ---- the operations ------------------------------------------------------

bool UserHasAccountMask() { return !AccountMaskWhereClause().empty(); }

bool JournalRestricted() {
  return UserHasAccountMask() || TurnoversNeedFiltering(HozOpTable ? HozOpTable->Filter : nullptr);
}

// May return an array that is partial or out of date; HeldMovementsValid tells whether it can be
// relied on.
const TMovementArray* HeldMovements() { return Movements.get(); }
bool HeldMovementsValid() { return MovementsValid && Movements; }

namespace {
// Walks filling the array now, and whether the cache was invalidated while
// one ran: the walk's waiter dispatches messages, among them the journal's
// change notice, whose invalidation must not take the array and the pair
// caches from under the walk.
int WalksRunning = 0;
bool InvalidatedDuringWalk = false;
}  // namespace

void InvalidateTurnoverCache() {
  ++TurnoverCacheInvalidations;
  MovementsValid = false;
  BalanceCacheReset();
  if (WalksRunning > 0) {
    // The walk ends on its own data; its result stays unconfirmed, so the
    // next reader walks again.
    InvalidatedDuringWalk = true;
    return;
  }
  Movements.reset();
  FreePairCaches();
}

bool ComputeMovements(DayNumber start, DayNumber end, unsigned mode, const TMovementScanRequest* request,
                      const TMovementStop* stop, TPairCache* pairs) {
  const bool balances = (mode & kMovementBalances) != 0;
  // A walk without balances leaves the held array alone, so a callback scan does not cost the next
  // reader a new walk.
  if (balances) {
    Movements = std::make_unique<TMovementArray>();
    MovementsValid = false;
    BalanceCacheReset();
  }
  bool done;
  bool joined = request && !request->FirstBranch.empty() && !request->SecondBranch.empty();
  // Only the outermost walk clears the mark; a walk started inside another must not hide an
  // invalidation the outer one has yet to see.
  if (WalksRunning == 0) InvalidatedDuringWalk = false;
  ++WalksRunning;
  {
    TWalkCaches caches;
    TMovementWalk walk(start, end, mode, request, stop, pairs);
    done = walk.Run();
  }
  --WalksRunning;
  // An array is confirmed only if it covers the whole period for all postings, which a joined or
  // stopped walk does not. The period is stored for GetAccountTurnover to compare.
  if (done && balances && !joined && !stop) {
    Movements->Start = start;
    Movements->End = end;
    MovementsValid = !InvalidatedDuringWalk;
  }
  // Comes after the count is lowered, so a failed outermost walk frees its partial array at once.
  if (!done) InvalidateTurnoverCache();
  // Notices queued during the walk are shown now, on failure too.
  ShowQueuedNotices();
  return done;
}

bool GetAccountMovement(std::string_view code, TAccountMovement& out, int source) {
  // Source 0 looks in the array first; any other source goes directly to the stored opening
  // balance.
  if (source == 0) {
    if (!Movements) return false;
    if (Movements->Get(code, out)) return true;
  }
  // An account without movement in the array still has its opening balance, so it is answered with
  // that and zero turnovers. A code missing from the chart gives false with out cleared.
  out = TAccountMovement{};
  std::unique_ptr<TAccountRecord> account = PlScetTable ? FindAccountInTable(*PlScetTable, code) : nullptr;
  if (!account) return false;
  if (TurnoverSettings.Balances) {
    if (std::unique_ptr<TBalanceRecord> balance = FindBalanceRecord(*TurnoverSettings.Balances, code)) {
      out.OpeningSum = balance->SumValue();
      if (account->Flags & kAccountQuantities) out.OpeningQuantity = balance->QuantityValue();
    }
  }
  return true;
}

bool PutAccountMovement(std::string_view code, const TAccountMovement& movement) {
  return Movements && Movements->Put(code, movement);
}

namespace {

// The account's movement in the array, made from its opening balance when
// it is not there yet; nil without an array or when storing fails.
TAccountMovement* MovementSlot(std::string_view code) {
  if (!Movements) return nullptr;
  // The pointer is good only until the next insertion, so the two sides of a posting each ask for
  // their own.
  if (TAccountMovement* held = Movements->Find(code)) return held;
  TAccountMovement movement;
  GetAccountMovement(code, movement, 0);
  return PutAccountMovement(code, movement) ? Movements->Find(code) : nullptr;
}

}  // namespace

bool AddOpeningMovement(std::string_view code, Money sum, double quantity, bool credit) {
  TAccountMovement* movement = MovementSlot(code);
  if (!movement) return false;
  // Before the period both sides run into one signed balance: an opening of 100 with an earlier
  // credit of 30 becomes 70.
  movement->OpeningSum += credit ? -sum : sum;
  movement->OpeningQuantity += credit ? -quantity : quantity;
  return true;
}

bool AddTurnoverMovement(std::string_view code, Money sum, double quantity, bool credit) {
  TAccountMovement* movement = MovementSlot(code);
  if (!movement) return false;
  // Within the period debit and credit are kept apart, as the report shows both turnovers.
  if (credit) {
    movement->CreditSum += sum;
    movement->CreditQuantity += quantity;
  } else {
    movement->DebitSum += sum;
    movement->DebitQuantity += quantity;
  }
  return true;
}

bool BuildTurnoverRecord(const TAccountRecord* account, TTurnoverRecord& out, int source) {
  out = TTurnoverRecord{};
  if (!PlScetTable) return false;
  // No account means the total of the chart, summed from the top-level accounts other than type 0.
  // Each is built by a further call of this function.
  if (!account) {
    bool ok = true;
    int32_t walked = ForEachSubAccount(
        *PlScetTable, "",
        [&](TCatalogRecord& record) {
          auto& top = static_cast<TAccountRecord&>(record);
          if (CodeLevelCount(top.Code.View()) != 0 || AccountType(top) == 0) return false;
          TTurnoverRecord one;
          // A failing account does not end the loop; the others are still added, and the final
          // answer is false.
          if (!BuildTurnoverRecord(&top, one, source)) ok = false;
          AddTurnoverRecords(out, one);
          return false;
        },
        kSubAccountsDirect);
    return ok && walked == kVisitedAll;
  }
  // A leaf is its own target, so a type 0 leaf asked for directly is counted.
  if (!AccountIsGroup(*account)) return AddLeaf(account, *account, source, out);
  bool ok = true;
  int32_t walked = ForEachSubAccount(
      *PlScetTable, account->Code.View(),
      [&](TCatalogRecord& record) {
        if (!AddLeaf(account, static_cast<TAccountRecord&>(record), source, out)) ok = false;
        // Inside a group the first failure ends the scan.
        return !ok;
      },
      kSubAccountsAll);
  if (!ok || walked != kVisitedAll) return false;
  int type = AccountType(*account);
  // Netting touches balances, not turnovers. Sub-accounts at 100 debit and 40 credit then show 60
  // debit; without the flag both columns stay filled.
  if ((type == 0 || type == 3) && (account->Flags & kAccountNetting)) {
    NetPairApart(out.OpeningDebit, out.OpeningCredit, out.OpeningDebitQuantity, out.OpeningCreditQuantity);
    NetPairApart(out.ClosingDebit, out.ClosingCredit, out.ClosingDebitQuantity, out.ClosingCreditQuantity);
  }
  return true;
}

void TurnoverRecordFromMovement(const TAccountRecord& account, const TAccountMovement& movement,
                                TTurnoverRecord& out) {
  out = TTurnoverRecord{};
  // Quantities are passed on only for a leaf that keeps them; otherwise all quantity columns stay
  // zero.
  const bool quantities = AccountIsQuantityLeaf(account);
  out.DebitTurnover = movement.DebitSum;
  out.CreditTurnover = movement.CreditSum;
  Money closing = movement.OpeningSum + movement.DebitSum - movement.CreditSum;
  double openingQuantity = 0, closingQuantity = 0;
  if (quantities) {
    out.DebitTurnoverQuantity = movement.DebitQuantity;
    out.CreditTurnoverQuantity = movement.CreditQuantity;
    openingQuantity = movement.OpeningQuantity;
    closingQuantity = movement.OpeningQuantity + movement.DebitQuantity - movement.CreditQuantity;
  }
  PlaceByType(AccountType(account), movement.OpeningSum, closing, openingQuantity, closingQuantity, out);
}

void AddTurnoverRecords(TTurnoverRecord& target, const TTurnoverRecord& source) {
  // Adds column by column without netting, so 100 debit and 40 credit stay side by side. A column
  // added to the record has to be added here too.
  target.OpeningDebit += source.OpeningDebit;
  target.OpeningCredit += source.OpeningCredit;
  target.DebitTurnover += source.DebitTurnover;
  target.CreditTurnover += source.CreditTurnover;
  target.ClosingDebit += source.ClosingDebit;
  target.ClosingCredit += source.ClosingCredit;
  target.OpeningDebitQuantity += source.OpeningDebitQuantity;
  target.OpeningCreditQuantity += source.OpeningCreditQuantity;
  target.DebitTurnoverQuantity += source.DebitTurnoverQuantity;
  target.CreditTurnoverQuantity += source.CreditTurnoverQuantity;
  target.ClosingDebitQuantity += source.ClosingDebitQuantity;
  target.ClosingCreditQuantity += source.ClosingCreditQuantity;
}

void NetTurnoverRecordBalances(TTurnoverRecord& record) {
  // Opening and closing are netted separately and can end on different sides; the turnover columns
  // stay as they are.
  NetPairFollowingSum(record.OpeningDebit, record.OpeningCredit, record.OpeningDebitQuantity,
                      record.OpeningCreditQuantity);
  NetPairFollowingSum(record.ClosingDebit, record.ClosingCredit, record.ClosingDebitQuantity,
                      record.ClosingCreditQuantity);
}

bool MovementHasValues(const TAccountMovement& movement, bool withQuantities) {
  // Looks at the parts and not at the closing balance, so debit 50 against credit 50 still counts
  // as movement.
  if (movement.OpeningSum != 0 || movement.CreditSum != 0 || movement.DebitSum != 0) return true;
  return withQuantities &&
         (movement.OpeningQuantity != 0 || movement.CreditQuantity != 0 || movement.DebitQuantity != 0);
}

bool GetAccountTurnover(std::string_view code, DayNumber start, DayNumber end, TTurnoverRecord* out) {
  if (out) *out = TTurnoverRecord{};
  // The array serves any number of accounts as long as both dates match exactly; a shorter period
  // inside the held one still needs its own walk.
  if (!MovementsValid || !Movements || Movements->Start != start || Movements->End != end) {
    if (!ComputeMovements(start, end, kMovementBalances)) return false;
  }
  // With a null out the call just makes sure that the movements of the period are held.
  if (out) {
    std::unique_ptr<TAccountRecord> account =
        PlScetTable && !code.empty() ? FindAccountInTable(*PlScetTable, code) : nullptr;
    BuildTurnoverRecord(account.get(), *out, 0);
  }
  return true;
}
