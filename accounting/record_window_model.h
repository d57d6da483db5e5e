// The cross table of a record window: the postings of one account, of a
// list or mask of accounts, or of every account over a period, crossed by
// correspondent account (columns) and by transaction, sub-period or account
// (rows), with totals and, on request, balances. Two journal walks build
// it: the first collects the columns (and the transaction rows), the
// second adds the amounts into the matrix. Figures are exact hundredths.
//
// Not here: the window that shows it (reports/record_window.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "accounting/money.h"
#include "accounting/record_window_options.h"
#include "core/day_number.h"

class TAccountRecord;
struct TMovementEvent;
struct TTurnoverRecord;

// Flag bits of the options.
enum : uint16_t {
  rwDebitSide = 0x01,
  rwDebitCorrespondents = 0x02,
  rwCreditSide = 0x04,
  rwCreditCorrespondents = 0x08,
  rwKeepEmptyPeriods = 0x10,
  rwBalances = 0x20,
  rwNoQuantities = 0x40,
  rwOwnWidths = 0x80,
  rwAccountsAsRows = 0x1000,
};

// Column kinds in their order on screen.
enum : uint8_t {
  rcOpeningDebit = 0,
  rcOpeningCredit = 1,
  rcDebitCorrespondent = 2,
  rcTotalDebit = 3,
  rcCreditCorrespondent = 4,
  rcTotalCredit = 5,
  rcClosingDebit = 6,
  rcClosingCredit = 7,
};

// Row kinds.
enum : uint8_t {
  rrOpening = 0,
  rrHeading = 1,
  rrTransaction = 2,
  rrAccount = 3,
  rrSubPeriod = 4,
  rrAccountTotal = 5,
  rrGrandTotal = 6,
};

struct TRecordColumn {
  std::string Code;  // correspondent columns only
  uint8_t Kind = 0;
};

struct TRecordRow {
  DayNumber Start = 0;
  DayNumber End = 0;  // last day
  std::string Code;
  int32_t RecordNumber = -1;  // transaction rows
  std::string Document;
  std::string Comment;
  uint8_t Kind = 0;
  std::string Unit;
  bool HasQuantities = false;
  bool Counted = false;
};

struct TRecordCell {
  Money Sum = 0;
  double Quantity = 0;
};

// Why a reload stopped.
// An analysed account that was there for the walks and gone for the
// balances after them is one that vanished meanwhile.
enum class TRecordReloadResult { Done, MissingAccount, AccountVanished, Failed };

class TRecordWindowModel {
 public:
  explicit TRecordWindowModel(const TRecordWindowOptions& options) : Options(options) {}

  TRecordWindowOptions Options;
  std::vector<TRecordColumn> Columns;  // in their order
  std::vector<TRecordRow> Rows;        // in their order
  // One line of cells per row, one cell per column.
  std::vector<std::vector<TRecordCell>> Matrix;
  std::string AnalysedCode;  // the one analysed account, empty with several
  std::string MissingCode;   // the account a reload did not find
  int UnionType = 0;         // 1 active, 2 passive, 3 both
  bool Multi = false;
  bool TransactionsMode = false;
  bool FilterActive = false;
  bool AnyQuantities = false;

  // Builds the table again over the program's chart and journal.
  TRecordReloadResult Reload();

  std::string AccountText() const { return std::string(CountedText(Options.Accounts)); }
  uint16_t Flags() const { return Options.Flags; }
  bool AccountsAsRows() const { return (Options.Flags & rwAccountsAsRows) != 0; }
  // The column of the kind (and code), -1 when the table has none.
  int ColumnOf(uint8_t kind, const std::string& code = {}) const;
  int RowOf(uint8_t kind, const std::string& code) const;
  const TRecordCell* Cell(int row, int column) const;

 private:
  struct TAccountInfo {
    std::string Code;
    int Type = 0;
    bool Quantities = false;
    std::string Unit;
  };
  std::vector<TAccountInfo> chart_;  // non-group accounts in code order

  bool BuildRows();
  void AddAccountRows(const std::string& code, const TAccountInfo* account);
  // The row code of an account, empty when it does not belong.
  bool Belongs(const std::string& code, int type, std::string& rowCode) const;
  bool BelongsCode(const std::string& code, std::string& rowCode) const;
  void InsertRow(const TRecordRow& row);
  void InsertColumn(uint8_t kind, const std::string& code);
  bool Collect(TMovementEvent& event);
  bool Accumulate(TMovementEvent& event);
  void AccumulateSide(TMovementEvent& event, bool debit);
  void AddInto(int row, int column, Money sum, double quantity);
  void PutBalances(int row, const TTurnoverRecord& record, bool opening, bool intoClosing);
  bool ApplyBalances();
  void CarryOrRemove();
  const TAccountInfo* AccountInfo(const std::string& code) const;
  std::string CutToLevel(const std::string& code, int level) const;
};
