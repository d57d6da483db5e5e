// The turnover statement (opening balance, turnovers, closing balance) and
// the balance statement (balance at the end of the period) over one level
// of the chart, for the working period, with a total line. Every figure is
// the balance cache's value in hundredths; the totals add those values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "accounting/turnover_data.h"
#include "core/day_number.h"
#include "reports/account_tree_view.h"

inline constexpr uint16_t kKindTurnoverStatement = 82, kKindBalanceStatement = 83;
inline constexpr int16_t kHelpTurnoverStatement = 601, kHelpBalanceStatement = 602;

// How the program options shape the statements: the first options word
// (bits 0-1 the name column, 2 no quantities, 3 sub-accounts down to the
// deepest level, 4 rows without values kept, 5 off-balance rows shown),
// its deepest level and the program flags' extended columns.
struct TStatementSettings {
  uint8_t NameColumn = 1;      // 0 no name column; 2 without stretching
  bool NoQuantities = false;
  bool KeepEmptyRows = false;
  bool ShowAll = false;
  bool Extended = false;       // unit, quantity, price and sum per value
  bool AllLevels = false;      // sub-accounts listed down to the deepest level
  uint8_t DeepestLevel = 0;
};
TStatementSettings StatementSettingsFromOptions(uint16_t optionsWord, bool extended);
// What a statement opened now takes.
TStatementSettings CurrentStatementSettings();

struct TStatementOptions : TAccountTreeOptions {
  uint8_t Kind = 0;  // 0 turnover, 1 balance
  bool ShowAll = false;
  ShortStr SecondCode;
  bool RestoreFilter = false;
  bool KeepOnRefresh = false;
};

class TStatementView : public TAccountTreeView {
 public:
  TStatementView(TWindowBase* parent, const TStatementOptions& options);
  // A window holding a temporary posting filter gives it back.
  ~TStatementView() override;

  bool Balance;  // the balance statement
  TStatementOptions Options;
  TStatementSettings Settings;  // taken at construction
  DayNumber Start = 0, End = 0;  // end exclusive
  bool FilterWasActive = false;
  uint8_t ParentType = 3;
  bool ParentQuantities = false;
  ShortStr ParentUnit;
  bool QuantitiesShown = false;
  TTurnoverRecord Totals;
  std::map<std::string, TTurnoverRecord> Values;  // by code, for the rows
  int MoneyWidth = 0, QuantityWidth = 0, PriceWidth = 0;

  // The logical columns shown, in order (see the .cpp for the numbering).
  std::vector<int> Columns() const;

  int RowFilter(TAccountRecord& account, TAccountRow& row) override;
  void OpenAccount() override;
  bool NameColumnShown() override;
  const char* SettingsSection() override;
  ShortStr GetTitle() override;
  ShortStr GetCaption() override;
  // The account rows and the total line after them.
  int RowCount() override;
  TStringValueNode* RowItems(int row) override;
  uint8_t ColumnKind(int column) override;
  // Any cell of an account row: the account's name.
  ShortStr CellHint(int row, int column, int& line) override;
  bool HintsEnabled() override;
  int HeaderLineCount() override;
  std::vector<std::string> StatusItems() override;
  bool LoadData() override;
  void DoCommand(uint16_t& command) override;
  bool CommandEnabled(uint16_t command) override;

 private:
  std::pair<std::string, int32_t> ValueCell(int logical, const TTurnoverRecord& values, int type, bool quantities,
                                            const ShortStr& unit, int32_t flags) const;
  std::string HeaderText(int logical) const;
};

// The program's working period for the statements; the shell fills it.
extern bool (*StatementWorkingPeriod)(DayNumber& first, DayNumber& after);
// Whether the posting filter is active; the shell fills it.
extern bool (*StatementFilterActive)();

// Without allowDuplicates an open statement of the kind comes forward
// instead (the menu commands).
TWindowBase* OpenStatementWindow(const TStatementOptions& options, bool allowDuplicates = false);
