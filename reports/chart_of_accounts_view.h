// The chart-of-accounts window in its three modes: the chart with each
// account's type and quantity accounting (0), the opening balances (1) and
// the balances at the end of the working period (2). A mode the user's
// rights refuse falls back to the chart. The same view is the account
// chooser's list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "accounting/money.h"
#include "core/day_number.h"
#include "reports/account_tree_view.h"

enum : uint8_t { kChartMode = 0, kOpeningBalancesMode = 1, kBalancesMode = 2 };
// Row kinds: the chart window's view and the chooser's.
inline constexpr uint8_t kChartWindowRows = 112, kChooserRows = 171;
inline constexpr uint16_t kKindChartWindow = 76, kKindOpeningBalancesWindow = 77;
inline constexpr int16_t kHelpChartWindow = 701, kHelpOpeningBalancesWindow = 702;

// The working period the balances of mode 2 stand at; the shell fills it.
extern bool (*ChartWorkingPeriod)(DayNumber& first, DayNumber& after);
// Whether other work places changed the accounting data; the shell fills it.
extern bool (*ChartSharedChangesPending)();


// The mode the current user may see: 1 needs user flag 16, 2 flag 8.
uint8_t AllowedChartMode(int wanted);

class TDialog;

class TChartOfAccountsView : public TAccountTreeView {
 public:
  TChartOfAccountsView(TWindowBase* parent, const TAccountTreeOptions& options, uint8_t mode, uint8_t rowKind,
                       uint16_t levelWord);

  uint8_t Mode;
  uint8_t RowKind;
  uint8_t TypeFilter = 3;  // of the level's account; 3 at the top
  bool ShowUnit = false;
  bool ShowQuantities = false;  // modes 1 and 2 inside a level with quantity accounts
  Money Difference = 0;    // modes 1 and 2 at the top: debit minus credit
  int TypeWidth = 0, KindWidth = 0, MoneyWidth = 0, UnitWidth = 0, QuantityWidth = 0;

  int RowFilter(TAccountRecord& account, TAccountRow& row) override;
  const char* SettingsSection() override;
  TStringValueNode* RowItems(int row) override;
  uint8_t ColumnKind(int column) override;
  std::vector<std::string> StatusItems() override;
  bool LoadData() override;
  void DoCommand(uint16_t& command) override;
  bool CommandEnabled(uint16_t command) override;
  int HintText(uint16_t command, char* buffer) override;
  void OnKeyDown(TMessage& msg) override;
  void OnSysKeyDown(TMessage& msg) override;
  // A window's view has the extension actions; the chooser's list has none.
  bool HasExtensionActions();
  int WindowMenuSet() override;
  bool RunExtensionActionKey(const TMessage& msg);
  ShortStr CellHint(int row, int column, int& line) override;
  bool HintsEnabled() override;
  uint16_t RowLineRange() override;
  // Enter on an account: the cell editor where in-place editing is on,
  // else the account's or its balance's dialog.
  void OpenAccount() override;
  // Replaces the find text in the current account's name and writes the
  // account; true whenever there is a current account.
  bool ReplaceInCurrent(const ShortStr& find, const ShortStr& replace, bool ignoreCase) override;

  // The chart window's own switch of the in-place editing switch word.
  bool InPlaceEditing() const;
  // Where the balance columns stand (-1 when not shown).
  int QuantityColumn() const { return Mode != kChartMode && ShowQuantities ? 2 : -1; }
  int DebitColumn() const { return Mode == kChartMode || !ShowsDebit() ? -1 : 2 + (ShowQuantities ? 1 : 0); }
  int CreditColumn() const {
    return Mode == kChartMode || !ShowsCredit() ? -1 : 2 + (ShowQuantities ? 1 : 0) + (ShowsDebit() ? 1 : 0);
  }

  // The code a new account of the shown level starts with: "" at the top,
  // else the level's code and "/".
  std::string LevelPrefix() const;
  // The rows of the block selection, else the current row.
  std::vector<const TAccountRow*> SelectedRows() const;

  struct TRowValues;
  // The balance sides of an account in modes 1 and 2.
  bool BalanceOf(const TAccountRecord& account, TRowValues& values);
  bool ShowsDebit() const { return Mode == kBalancesMode || TypeFilter != 2; }
  bool ShowsCredit() const { return Mode == kBalancesMode || TypeFilter != 1; }

  struct TRowValues {
    Money Debit = 0, Credit = 0;
    double DebitQuantity = 0, CreditQuantity = 0;
    ShortStr Unit;
    uint8_t PriceType = 0;
    double FixPrice = 0;
  };
  // The quantity cell's text (quantity, unit and price on two lines).
  ShortStr QuantityText(const TAccountRecord& account, const TRowValues& values, bool group) const;
  std::map<std::string, TRowValues> Values;  // by code, for the shown rows
};

// The chooser's mode (18001): a small dialog offers the chart, the opening
// balances and the balances (those the user's rights allow), starting on
// the view's mode; the choice is kept in [ScetSelDlg] SelType and the view
// reloads in it. False when cancelled.
bool ChooseSelectionMode(TChartOfAccountsView* view);
// Told when the mode dialog is shown (tests answer it from here).
extern void (*SelectionModeDialogShown)(TDialog& dialog);

// "План счетов счёт 41 "Товары"": the code is given when it names the
// account or its analytic owner.
ShortStr AccountWindowTitle(const ShortStr& title, const ShortStr& code);
// A window of the mode over the root; with another, a further one beside a
// window of the same kind already open.
TWindowBase* OpenChartWindow(const ShortStr& root, uint8_t mode, bool another = false);
