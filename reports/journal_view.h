// The journal of business transactions as a table: one row per transaction
// of the journal table's answer (the posting filter's selection when it is
// on), with its number, date and document, content, sums and frozen mark;
// the commands that add, change, mark, duplicate and delete transactions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/day_number.h"
#include "reports/ext_action_hooks.h"
#include "reports/report_window.h"
#include "reports/transaction_rows.h"

class TTransactionRecord;
class TPostingsView;

// Commands of the journal view.
enum : std::uint16_t {
  cmJournalEditDialog = 130,
  cmJournalNew = 131,
  cmJournalInsert = 132,
  cmJournalOpen = 134,
  cmJournalMarkSet = 136,
  cmJournalMarkClear = 137,
  cmJournalMarkToggle = 138,
  cmJournalDuplicate = 139,
  cmJournalTakeOver = 150,
  cmJournalExportFiltered = 151,
  cmJournalLoadDataFile = 194,
  cmJournalExportAll = 195,
  cmJournalOpenAnother = 201,
  cmJournalEmpty = 24329,
  cmChartChanged = 50001,
  cmJournalChanged = 50004,
  cmPostingFilterChanged = 50007,
  cmJournalSettingsChanged = 50054,
};

inline constexpr std::uint16_t kJournalViewStyle = 0x0D70;
// The transaction mark of HOZFLAGS.
inline constexpr std::uint16_t kTransactionMarked = 0x0001;

class TJournalView : public TReportWindow, public TTransactionRows {
 public:
  explicit TJournalView(TWindowBase* parent);

  bool SumsShown = false, BothSums = false, FrozenShown = false;
  bool KeepPosition = false, RestorePending = false, Filtered = false;
  bool Busy = false;  // rows are not built while transactions go
  bool ReplacedAny = false;  // a replacement of the current run wrote
  // One row per posting (display option bit 3), from the postings statement.
  bool PostingsMode = false;
  DayNumber FirstDate = kNoDate, LastDate = kNoDate;
  std::int32_t RestoreNumber = -1;  // the transaction current before a filter change
  // A new transaction made current at the next reload (outside postings
  // mode); -1 for none.
  std::int32_t CurrentOnReload = -1;
  TPostingsView* Postings = nullptr;  // the lower pane (a sibling window), nil without one

  const char* SettingsSection() override { return "HozOpTable"; }
  TStringValueNode* RowItems(int row) override;
  // The row's transaction, the caller's to dispose of.
  TRootObject* RowObject(int column, int row, bool flag) override;
  int RowCount() override;
  ShortStr GetTitle() override;
  uint16_t RowLineRange() override { return 0x0301; }
  bool LoadData() override;
  std::vector<std::string> StatusItems() override;
  bool CommandEnabled(uint16_t command) override;
  void DoCommand(uint16_t& command) override;
  void Refill() override;
  void CurrentChanged(int column, int row) override;
  int HintText(uint16_t command, char* buffer) override;
  void OnKeyDown(TMessage& msg) override;
  int WindowMenuSet() override { return kJournalMenuSet; }
  bool ReplaceInCurrent(const ShortStr& find, const ShortStr& replace, bool ignoreCase) override;
  // In the row-number column a whole number n from 1 to the row count is
  // row n - 1 (transactions outside a selection only).
  int SearchRows(const ShortStr& text, const TSearchPosition& position) override;
  // Postings mode: the sum and the frozen column after it are numbers
  // (block sums, exports).
  uint8_t ColumnKind(int column) override;
  // Postings mode: the account's name over a debit or credit cell.
  ShortStr CellHint(int row, int column, int& line) override;
  bool HintsEnabled() override;
  void BeginReplace() override;
  void EndReplace(bool changed) override;

  // The transaction of a row (the caller owns it), nil outside the rows.
  std::unique_ptr<TTransactionRecord> TransactionAt(int row, bool withPostings = false) override;
  // The OPER_NUMB of the selected rows (the current row without a block).
  std::vector<std::int32_t> SelectedNumbers();
  // Makes the transaction's row current (after a reload).
  void GoToTransaction(std::int32_t number) override;
  // Postings mode: the OPER_NUMB of a row (-1 outside the rows).
  std::int32_t PostingRowTransaction(int row);
  // Postings mode: only a transaction's first posting row (NUMINHOZ 0)
  // edits it in place.
  bool TransactionCellEditable(int row, int column) override;

 private:
  void SetUp();
  // Postings mode: runs the postings statement in the view's sort order;
  // false when it fails (the view then shows transactions).
  bool LoadPostingRows();
  TStringValueNode* PostingRowItems(int row);
  // Postings mode, debit or credit column: the row's posting takes the
  // account the replaced code names.
  bool ReplaceInPostingCode(const ShortStr& find, const ShortStr& replace, bool ignoreCase);
  // Writes a transaction a replacement changed (the ModOper hook after).
  // replace: the change of the stored transaction; false when it changes nothing.
  bool StoreReplaced(std::unique_ptr<TTransactionRecord>& transaction,
                     const std::function<bool(TTransactionRecord&)>& replace);
  // Whether the find column may be replaced: the document number and the
  // content, in postings mode the debit and credit codes too.
  bool ReplaceableColumn() const;
  void Mark(uint16_t command);
  void Duplicate();
  void InsertBefore();
  void DeleteSelected();
  // Postings mode: deletes the current row's transaction.
  void DeleteCurrentTransaction();
  void EmptyJournal();
  void EditInPlace();
  void NewTransaction();
  void RunExtAction(uint16_t command);
};

// Reads InsBefore of section HozOp in the private settings file.
bool JournalInsertsBefore();
// Whether the journal's frozen column mode shows the frozen column: always,
// or while the journal holds a frozen posting.
bool JournalFrozenColumnByMode();
