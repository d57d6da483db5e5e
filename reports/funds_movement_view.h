// The funds movement window: every posting of one account over a period,
// one row each, with its transaction's number, date and comment, the
// correspondent account, the debit or credit sum and the account's running
// balance, between an opening row and a total row. Restricted to a
// correspondent branch it shows no balances. Sums are exact hundredths.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accounting/money.h"
#include "accounting/turnover_data.h"
#include "core/day_number.h"
#include "core/short_str.h"
#include "reports/report_window.h"

class TAccountRecord;

inline constexpr int16_t kHelpFundsMovement = 603;

struct TFundsMovementParams {
  ShortStr Account;        // at most 50
  ShortStr Correspondent;  // at most 50; empty: every posting
  DayNumber First = 0;
  DayNumber After = 0;     // the day after the period
  uint8_t OwnFilter = 0;
  uint8_t IgnoreJournalNotice = 0;
};

struct TFundsMovementRow {
  int32_t Transaction = 0;  // its record ID
  int32_t Sequence = 0;     // the walk's transaction number
  ShortStr FirstCode;       // the correspondent, or the debit account
  ShortStr SecondCode;      // the credit account (two code columns)
  bool Continuation = false;  // a further posting of the row before's transaction
  Money Debit = 0, Credit = 0;
  Money BalanceDebit = 0, BalanceCredit = 0;
  // Shown on the first posting row of a transaction only.
  DayNumber Date = kNoDate;
  uint8_t WorkPlace = 0;
  ShortStr Comment;
  ShortStr Document;
};

class TFundsMovementView : public TReportWindow {
 public:
  TFundsMovementView(TWindowBase* parent, const TFundsMovementParams& params);
  // A window set up with a temporary posting filter gives it back.
  ~TFundsMovementView() override;

  TFundsMovementParams Params;
  std::unique_ptr<TAccountRecord> Account;
  std::vector<TFundsMovementRow> Movements;
  TTurnoverRecord Totals;
  bool ShowBalances = true;
  bool TwoCodeColumns = false;
  uint8_t SideFilter = 0;  // 1 active, 2 passive, 0 or 3 both sides
  bool MayAdd = false, MayDelete = false;
  int CodeWidth = 0, CommentWidth = 0, MoneyWidth = 0;

  const char* SettingsSection() override;
  int RowCount() override;
  int HeaderLineCount() override;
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

  // The posting row of a view row, nil for the opening and total rows.
  const TFundsMovementRow* MovementAt(int row) const;
  bool ShowsDebitBalance() const { return ShowBalances && (SideFilter == 0 || (SideFilter & 1)); }
  bool ShowsCreditBalance() const { return ShowBalances && (SideFilter == 0 || (SideFilter & 2)); }
  // The transactions of the selected posting rows, each once, in row order.
  std::vector<int32_t> SelectedTransactions();
  // The add command: by typical operation, else a plain transaction.
  void AddTransaction();
};

// "Движение средств по счёту 51 ..." cut to 79 characters.
ShortStr FundsMovementTitle(const ShortStr& account, const ShortStr& correspondent);
TWindowBase* OpenFundsMovementView(const TFundsMovementParams& params);
