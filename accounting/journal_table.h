// The journal: the table HOZOP of business transactions and its postings
// table PROVOD. A transaction and its postings are written as one unit: on
// a Paradox journal inside one engine transaction, so that a refused
// posting leaves nothing of the transaction (nor the numbers shifted for
// it); the record IDs and the outcome of every statement go to the shared
// event services outside that transaction (see journal_write_scope.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "accounting/journal_filter_match.h"
#include "accounting/transaction_records.h"
#include "db/tables/bde_table.h"

struct TPostingFilter;

class THozOpTable;
class TRootObject;

// The information the callers show when a write was refused for the work
// place; the frozen scan's waiter; the journal order warning.
constexpr uint16_t kTextWorkPlaceNotEditable = 15077;
constexpr uint16_t kTextScanningFrozen = 14217;
constexpr uint16_t kTextJournalOrderBroken = 16015;

class TProvodTable : public TDbTable {
 public:
  TProvodTable(hBdeDb database, uint16_t flags, THozOpTable& journal);
  TDbRecord* NewRecord(TPositionContext& context) override;
  TDbRecord* BlankRecord() override;
  void MarkChanged() override;
  bool Renumber(hBdeCur cursor, void* buffer, std::int32_t newId, std::int32_t oldId) override;

  THozOpTable& Journal;
};

// The text of a save refused for an account another work place deleted.
constexpr uint16_t kTextPostingAccountDeleted = 16045;

class THozOpTable : public TBdeTable {
 public:
  // Construct opens both tables unless kTableNoOpen.
  THozOpTable(hBdeDb database, uint16_t flags);
  ~THozOpTable() noexcept(false) override;

  bool Open(bool createIfMissing) override;
  void Close() override;
  void SetDatabase(hBdeDb database, bool readOnly) override;
  bool Empty() override;
  TDbRecord* NewRecord(TPositionContext& context) override;
  TDbRecord* BlankRecord() override;
  bool AcceptField(const BdeFieldDesc& field) override;
  void MarkChanged() override;
  bool Renumber(hBdeCur cursor, void* buffer, std::int32_t newId, std::int32_t oldId) override;
  bool GetSelectionSql(std::string& text, bool& failed) override;
  // Only the transactions of the work places the current user may see.
  hBdeFilter GetAnswerFilter(hBdeCur cursor) override;
  // The posting filter's test of each transaction, when the selection
  // cannot be put as SQL; nil without a filter.
  TRecordFilter* GetFilterObject() override { return Filter ? &FilterObject : nullptr; }
  // Rows read without their postings are read to be shown (the journal's
  // pages): the answer's copy serves; a read with postings is for a change.
  bool AnswerCopyServes(int32_t recordKind) const override { return (recordKind & kReadWithoutPostings) != 0; }

  // Writes of a transaction whose work place the current user may not
  // change are refused without a message of their own (the callers tell,
  // ShowWorkPlaceNotEditable); an update or deletion is also refused
  // when the stored row belongs to such a work place.
  // kInsertOk when the transaction and all its postings were written; on
  // any failure nothing of it stays.
  int InsertRecord(TDbRecord& record) override;
  // Numbers the transaction after the last one of its date, then inserts.
  int AppendRecord(TDbRecord* record) override;
  // The row and its postings (the edited list against the stored rows);
  // true on success, and on failure nothing changed. The number within the
  // date is the stored one, or on a date moved the next of the new date:
  // read under the numbering lock, never the copy's.
  bool UpdateRecord(TDbRecord& record) override;
  // The postings and the row; the numbers within the date keep their gaps.
  bool DeleteRecord(TDbRecord& record, bool notify) override;

  // The postings of the transaction as stored, in their order.
  bool LoadTransactionPostings(TTransactionRecord& transaction);
  // The transaction of the number with its postings; nil when none.
  std::unique_ptr<TTransactionRecord> FindTransaction(std::int32_t number);
  std::unique_ptr<TTransactionRecord> TransactionOfPosting(const TPostingRecord& posting);

  int CommentColumnWidth() const { return CommentWidth ? CommentWidth : 101; }
  int DocumentColumnWidth() const { return DocumentWidth ? DocumentWidth : 15; }
  bool HasFrozen() const { return HasFrozenFlag; }
  void SetHasFrozen(bool on) { HasFrozenFlag = on; }

  std::unique_ptr<TProvodTable> Postings;
  // The posting filter the selection follows (the program's own); none
  // shows the whole journal.
  const TPostingFilter* Filter = nullptr;
  TJournalRecordFilter FilterObject{Filter};
  // The program-wide mark the database refresh tests and clears.
  static inline bool JournalChanged = false;

  // Drops the last numbers within their dates learnt by the appends of the
  // current unit (any other change of the journal may move them).
  void ForgetNumbersInDate();

  // The numbering lock (journal_numbering_lock.h) for a write that reads
  // or changes numbers within a date: false when it could not be had. The
  // lock stays until the last hold is dropped and the unit of work it was
  // taken in has ended (the unit commits the numbers it read).
  bool HoldNumbering();
  void DropNumbering();
  // The end of a unit of work (TJournalWriteScope): the lock goes unless a
  // write still holds it.
  void EndNumberingUnit();

  // The chart the saves check their postings' accounts in, and the window
  // a refusal is told over, while a TPostingAccountsCheck lives.
  TDbTable* CheckedChart = nullptr;
  TRootObject* CheckOwner = nullptr;

 private:
  friend bool InsertTransactionBefore(THozOpTable&, TTransactionRecord*, const TTransactionRecord*);
  int InsertUnit(TTransactionRecord& transaction);
  // The transaction's work place, and the stored row's, may be changed.
  bool MayChange(const TTransactionRecord& transaction);
  bool DeletePostingRows(std::int32_t number);

  // The numbering lock is kept to the end of the write scope's unit, so
  // the last number of a date, read once, is carried on by its appends.
  std::map<DayNumber, std::int32_t> LastNumbersInDate;
  std::unique_ptr<class TJournalNumberingLock> NumberingLock;
  int NumberingHolds = 0;
  const class TJournalWriteScope* NumbersScope = nullptr;
  bool Appending = false;
  bool HasFrozenFlag = false;
  uint16_t CommentWidth = 0;
  uint16_t DocumentWidth = 0;
};

// NUMINDATE after the last transaction of the transaction's date (0 for the
// first of its date); false when the journal could not be read. Kept only
// when read under the numbering lock (THozOpTable::HoldNumbering).
bool AssignNextNumberInDate(THozOpTable& table, TTransactionRecord& transaction);
// The OPER_NUMB of every stored transaction of the date in NUMINDATE order
// (whatever the answer shows); false when the journal could not be read.
bool TransactionNumbersOfDate(THozOpTable& table, DayNumber date, std::vector<std::int32_t>& numbers);
// Inserts the transaction in front of "before" (at the end of its own date
// when before is nil or of a later date), shifting the numbers of its date
// when there is no gap; true when written. On failure the shifts are undone.
bool InsertTransactionBefore(THozOpTable& table, TTransactionRecord* transaction, const TTransactionRecord* before);
// Writes the postings of the transaction numbered "number": all of them
// (insert) or the edited list against the stored rows (update).
bool SaveTransactionPostings(THozOpTable& table, TTransactionRecord& transaction, std::int32_t number, bool update);
// Walks the journal for a transaction with a frozen posting (under a
// waiter); sets the flag.
void ScanFrozenTransactions(THozOpTable& table);
// The row of the first transaction dated on or after the date: in the
// answer shown (a selection, or the journal of the work places the user
// sees), else the position in the journal's order; the row count when
// there is none.
int32_t FirstSeqNoOfDate(THozOpTable& table, DayNumber date);
// The dates of the first and the last transaction, read under a waiter;
// false when the journal has none or cannot be read.
bool JournalDateRange(THozOpTable& table, DayNumber& first, DayNumber& last);
// The warning that the journal's order or count is broken (text 16015).
void ShowJournalOrderWarning(TRootObject* owner = nullptr);
// The information that the user may not change the transactions of the
// work place (text 15077), for the callers of a refused write.
void ShowWorkPlaceNotEditable(TRootObject* owner = nullptr);
// Give the row held in the record buffer (read through the cursor) a new
// OPER_NUMB, or a new PROVID: the statement selects the row by all its key
// columns and the old number, and is kept only when exactly one row
// changed (rows alike in all of them are left as they are: false). False
// too when the buffer does not hold the old number.
bool ChangeTransactionId(THozOpTable& table, hBdeCur cursor, void* buffer, std::int32_t newId, std::int32_t oldId);
bool ChangePostingId(THozOpTable& table, hBdeCur cursor, void* buffer, std::int32_t newId, std::int32_t oldId);

// While one lives, the journal's saves (a new transaction, or a changed
// one) check under their locks, once their row is written and before their
// postings are, that every account their postings name and the stored
// postings did not is in the chart as stored: another work place may have
// deleted it since it was typed. Its deletion holds the journal's locks
// from its look for postings to the account's removal, which this save's
// written row keeps off, so the chart cannot change between the check and
// the save's end. A missing account refuses the save (text
// kTextPostingAccountDeleted, the account named) and nothing of it stays.
// The user's saves check; imports carry codes the chart may lack.
class TPostingAccountsCheck {
 public:
  TPostingAccountsCheck(THozOpTable& journal, TDbTable* chart, TRootObject* owner)
      : Journal(journal), SavedChart(journal.CheckedChart), SavedOwner(journal.CheckOwner)
  {
    journal.CheckedChart = chart;
    journal.CheckOwner = owner;
  }
  ~TPostingAccountsCheck()
  {
    Journal.CheckedChart = SavedChart;
    Journal.CheckOwner = SavedOwner;
  }
  TPostingAccountsCheck(const TPostingAccountsCheck&) = delete;
  TPostingAccountsCheck& operator=(const TPostingAccountsCheck&) = delete;

 private:
  THozOpTable& Journal;
  TDbTable* SavedChart;
  TRootObject* SavedOwner;
};
