// The funds movement window: every posting of one account over a period,
// one row each, with its transaction's number, date and comment, the
// correspondent account, the debit or credit sum and the account's running
// balance, between an opening row and a total row. Restricted to a
// correspondent branch it shows no balances. An account kept in quantities
// shows a quantity column before each sum column. Sums are exact hundredths.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounting/money.h"
#include "accounting/turnover_data.h"
#include "core/day_number.h"
#include "core/short_str.h"
#include "reports/funds_movement_rows.h"
#include "reports/report_window.h"
#include "reports/transaction_dialog.h"
#include "reports/transaction_rows.h"

class TAccountRecord;
class TTransactionRecord;

inline constexpr int16_t kHelpFundsMovement = 603;

struct TFundsMovementParams {
  ShortStr Account;        // at most 50
  ShortStr Correspondent;  // at most 50; empty: every posting
  DayNumber First = 0;
  DayNumber After = 0;     // the day after the period
  uint8_t OwnFilter = 0;
  uint8_t IgnoreJournalNotice = 0;
};

// What a column of the window shows; the values are the debit and credit
// turnovers, then the debit and credit balances.
enum class TMovementColumnKind : uint8_t { Number, Date, Comment, FirstCode, SecondCode, Quantity, Sum };
enum : int { kMovementDebit = 0, kMovementCredit = 1, kMovementBalanceDebit = 2, kMovementBalanceCredit = 3 };
struct TMovementColumn {
  TMovementColumnKind Kind;
  int Value = 0;  // of a quantity or sum column
};
// The comment column by bits 0-1 of the options word.
enum : uint8_t { kMovementNoComment = 0, kMovementStretchedComment = 1, kMovementFixedComment = 2 };

// The date and the content of a transaction's first row are edited in place
// by the journal's row editor; the transaction dialog steps through the rows.
class TFundsMovementView : public TReportWindow, public TTransactionRows, public TTransactionSteps {
 public:
  TFundsMovementView(TWindowBase* parent, const TFundsMovementParams& params);
  // A window set up with a temporary posting filter gives it back.
  ~TFundsMovementView() override;

  TFundsMovementParams Params;
  std::unique_ptr<TAccountRecord> Account;
  TFundsMovementRows Movements;
  TTurnoverRecord Totals;
  bool ShowBalances = true;
  bool TwoCodeColumns = false;
  bool ShowQuantities = false;
  uint8_t CommentColumn = kMovementStretchedComment;
  uint8_t SideFilter = 0;  // 1 active, 2 passive, 0 or 3 both sides
  bool MayAdd = false, MayDelete = false;
  int CodeWidth = 0, CommentWidth = 0, MoneyWidth = 0, QuantityWidth = 0;
  ShortStr Unit;  // at most 3 characters
  // The columns shown, left to right (laid out by every load).
  std::vector<TMovementColumn> Columns;

  const char* SettingsSection() override;
  int RowCount() override;
  int HeaderLineCount() override;
  uint16_t RowLineRange() override { return 0x0301; }
  int FixedColumnCount() override;
  uint8_t ColumnKind(int column) override;
  // Whether the legal-reference system knows the caption (enables 50016).
  bool CaptionChanged(const ShortStr& caption) override;
  // A code cell: the account's name; another cell of a posting row: its
  // transaction's comment in one line.
  ShortStr CellHint(int row, int column, int& line) override;
  bool HintsEnabled() override;
  TStringValueNode* RowItems(int row) override;
  // A posting row's transaction, the caller's to dispose of.
  TRootObject* RowObject(int column, int row, bool flag) override;
  ShortStr GetCaption() override;
  std::vector<std::string> StatusItems() override;
  bool LoadData() override;
  void DoCommand(uint16_t& command) override;
  bool CommandEnabled(uint16_t command) override;

  // The posting row of a view row, nothing for the opening and total rows.
  std::optional<TFundsMovementRow> MovementAt(int row) const;
  int MovementCount() const { return Movements.Count(); }
  // The transaction of a posting row, read from the journal.
  std::unique_ptr<TTransactionRecord> TransactionAt(int row, bool withPostings = false) override;
  void GoToTransaction(int32_t number) override;
  // The first row of a transaction that still exists; the comment column.
  bool TransactionCellEditable(int row, int column) override;
  // The next or previous posting row of another transaction; going back,
  // that transaction's first row.
  int32_t StepTransaction(int step, bool move) override;
  void ReloadAt(int32_t number) override;
  bool ShowsDebitBalance() const { return ShowBalances && (SideFilter == 0 || (SideFilter & 1)); }
  bool ShowsCreditBalance() const { return ShowBalances && (SideFilter == 0 || (SideFilter & 2)); }
  // The transactions of the selected posting rows, one per row in row
  // order (a transaction with several selected rows as often).
  std::vector<int32_t> SelectedTransactions();
  // The column's role, nothing past the columns.
  std::optional<TMovementColumn> ColumnAt(int column) const;
  // The add command: by typical operation, else a plain transaction.
  void AddTransaction();
  // Enter: in place when allowed, refused before the closed period, the
  // dialog when the row editor does not start.
  void OpenRow();

 private:
  void LayColumns();
};

// "Движение средств по счёту 51 ..." cut to 79 characters.
ShortStr FundsMovementTitle(const ShortStr& account, const ShortStr& correspondent);
TWindowBase* OpenFundsMovementView(const TFundsMovementParams& params);
