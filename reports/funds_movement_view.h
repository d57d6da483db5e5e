// The funds movement window: every posting of one account over a period,
// one row each, with its transaction's number, date and comment, the
// correspondent account, the debit or credit sum and the account's running
// balance, between an opening row and a total row. Restricted to a
// correspondent branch it shows no balances. Sums are exact hundredths.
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

// The date and the content of a transaction's first row are edited in place
// by the journal's row editor.
class TFundsMovementView : public TReportWindow, public TTransactionRows {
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
  uint8_t SideFilter = 0;  // 1 active, 2 passive, 0 or 3 both sides
  bool MayAdd = false, MayDelete = false;
  int CodeWidth = 0, CommentWidth = 0, MoneyWidth = 0;

  const char* SettingsSection() override;
  int RowCount() override;
  int HeaderLineCount() override;
  uint16_t RowLineRange() override { return 0x0301; }
  int FixedColumnCount() override;
  uint8_t ColumnKind(int column) override;
  // A code cell: the account's name; another cell of a posting row: its
  // transaction's comment in one line.
  ShortStr CellHint(int row, int column, int& line) override;
  bool HintsEnabled() override;
  TStringValueNode* RowItems(int row) override;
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
  bool ShowsDebitBalance() const { return ShowBalances && (SideFilter == 0 || (SideFilter & 1)); }
  bool ShowsCreditBalance() const { return ShowBalances && (SideFilter == 0 || (SideFilter & 2)); }
  // The transactions of the selected posting rows, each once, in row order.
  std::vector<int32_t> SelectedTransactions();
  // The add command: by typical operation, else a plain transaction.
  void AddTransaction();
  // Enter: in place when allowed, refused before the closed period, the
  // dialog when the row editor does not start.
  void OpenRow();
};

// "Движение средств по счёту 51 ..." cut to 79 characters.
ShortStr FundsMovementTitle(const ShortStr& account, const ShortStr& correspondent);
TWindowBase* OpenFundsMovementView(const TFundsMovementParams& params);
