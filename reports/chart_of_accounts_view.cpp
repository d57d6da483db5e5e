/*
 * Shows one level of the chart of accounts as a table, alone or with opening or current balances,
 * and opens it in a window of its own. LoadData clears the totals and widths, has the balances
 * computed where the mode needs them and finds the level's type before the base class fills the
 * rows. RowFilter keeps each accepted account's figures under its code and widens the columns;
 * RowItems later builds the cells from those figures. The mode asked for is first cut down to what
 * the user's flags allow.
 */
#include "reports/chart_of_accounts_view.h"

#include <algorithm>
#include <new>

#include "accounting/account_codes.h"
#include "accounting/account_filter.h"
#include "accounting/account_store.h"
#include "accounting/account_texts.h"
#include "accounting/balance_cache.h"
#include "accounting/balance_totals_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/code_hierarchy.h"
#include "accounting/program_tables.h"
#include "accounting/turnover_data.h"
#include "accounting/unit_list.h"
#include "accounting/user_table.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "reports/chart_cell_editors.h"
#include "reports/table_editing_options.h"
#include "reports/table_window.h"
#include "ui/dialog_utils.h"

// While this is not set, LoadData in balances mode fails, as it has no period to compute.
bool (*ChartWorkingPeriod)(DayNumber& first, DayNumber& after) = nullptr;
bool (*ChartSharedChangesPending)() = nullptr;

namespace {

constexpr uint16_t kTextChartTitle = 14014, kTextOpeningTitle = 14373, kTextAccountWord = 15121;
constexpr uint16_t kTextType = 14402, kTextQuantityKind = 14403, kTextUnit = 15216, kTextGroup = 14404;
constexpr uint16_t kTextDebit = 14002, kTextCredit = 14003, kTextQuantity = 14371;
constexpr uint16_t kTextDebitMore = 14381, kTextCreditMore = 14382, kTextNoQuantities = 14010;
constexpr uint16_t kTypeTexts[4] = {14006, 14007, 14008, 14009};
constexpr int32_t kHeader = tcCentre | tcPixels;
constexpr int32_t kUserFlagOpeningBalances = 16, kUserFlagBalances = 8;
constexpr int kAccountNameReplaceMax = 200;

// Negative sums are red in addition to whatever flags the caller gives.
std::pair<std::string, int32_t> MoneyText(Money sum, int32_t flags) {
  return {FormatMoney(sum).Str(), tcRight | flags | (sum < 0 ? tcRed : 0)};
}

}  // namespace

// A user without the flag for a balance mode, or an unknown mode, gets the plain chart rather than
// an error.
uint8_t AllowedChartMode(int wanted) {
  if (wanted == kOpeningBalancesMode && CurrentUserHasFlag(kUserFlagOpeningBalances)) return kOpeningBalancesMode;
  if (wanted == kBalancesMode && CurrentUserHasFlag(kUserFlagBalances)) return kBalancesMode;
  return kChartMode;
}

// The base class gets its style from the mode asked for, while Mode holds the allowed one;
// LoadData sets the style again by Mode. Only rows of the chart window get a cell editor.
TChartOfAccountsView::TChartOfAccountsView(TWindowBase* parent, const TAccountTreeOptions& options, uint8_t mode,
                                           uint8_t rowKind, uint16_t levelWord)
    : TAccountTreeView(parent, options, levelWord, mode == kChartMode ? uint16_t(tvsBlocks | tvsAppendRow) : 0),
      Mode(AllowedChartMode(mode)),
      RowKind(rowKind) {
  if (rowKind == kChartWindowRows) CellEditor = CreateChartCellEditor(this);
}

// Each mode keeps its settings under its own name, as their columns differ.
const char* TChartOfAccountsView::SettingsSection() {
  return Mode == kOpeningBalancesMode ? "InitOstTable" : Mode == kBalancesMode ? "OstatTable" : "PlScetTable";
}

// Opening balances come from the balance totals, the other mode from the closing figures of the
// balance cache. LoadData must have built the one needed; false means there are no figures for the
// account.
bool TChartOfAccountsView::BalanceOf(const TAccountRecord& account, TRowValues& values) {
  if (Mode == kOpeningBalancesMode) {
    TBalanceTotals totals;
    if (!GetBalanceTotals(&account, totals)) return false;
    values.Debit = totals.DebitSum;
    values.Credit = totals.CreditSum;
    values.DebitQuantity = totals.DebitQuantity;
    values.CreditQuantity = totals.CreditQuantity;
    return true;
  }
  TTurnoverRecord totals;
  if (!BalanceCacheLookup(&account, totals)) return false;
  values.Debit = totals.ClosingDebit;
  values.Credit = totals.ClosingCredit;
  values.DebitQuantity = totals.ClosingDebitQuantity;
  values.CreditQuantity = totals.ClosingCreditQuantity;
  return true;
}

ShortStr TChartOfAccountsView::QuantityText(const TAccountRecord& account, const TRowValues& values,
                                            bool group) const {
  // Only the first three characters of the unit go into the quantity text.
  const std::string_view unit = values.Unit.View().substr(0, 3);
  Money sum = values.Debit - values.Credit;
  double quantity = values.DebitQuantity - values.CreditQuantity;
  // Below a passive level the credit side is the positive one.
  if (TypeFilter == 2) {
    // With debit 100 and credit 250 the net sum is -150; below a passive account it is turned to
    // 150, and the quantity with it.
    sum = -sum;
    quantity = -quantity;
  }
  // An account with a fixed price shows that price. A group has no single price of its own to
  // show, so it is handled by sum and quantity like the rest.
  if (AccountHasFixedPrice(account) && !group) return QuantityPriceText(unit, values.FixPrice, quantity);
  return QuantityPriceTextFromSum(unit, sum, quantity);
}

int TChartOfAccountsView::RowFilter(TAccountRecord& account, TAccountRow& row) {
  // The account filter applies only to a view embedded in another window; a chart window shows the
  // accounts it would drop.
  if (TableViewIsEmbedded(this) && AccountFilterIsOn() && !AccountMatchesFilter(GetAccountFilter(), account, PlOstTable))
    return rfDrop;
  TRowValues values;
  // The unit and prices are copied because RowItems rebuilds a record from the row and these
  // values without going back to the table.
  values.Unit = account.Unit;
  values.PriceType = account.PriceType;
  values.FixPrice = account.FixPrice;
  if (Mode == kChartMode) {
    // A single account of this sort is enough to bring out the unit column for the whole level.
    if (AccountIsQuantityLeaf(account)) ShowUnit = true;
  } else {
    // An account without figures stops the filling instead of showing up with zeros.
    if (!BalanceOf(account, values)) return rfStop;
    const int type = AccountType(account);
    // Type 1 accounts widen the money columns by their debit only, type 2 by their credit only,
    // others by both. Debit and credit share one width.
    if (type != 2) MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, FormatMoney(values.Debit)));
    if (type != 1) MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, FormatMoney(values.Credit)));
    // Added up at the top level only, without the off-balance accounts of type 0, for the status
    // line to show whether debit and credit agree.
    if (AtTop && type != 0) Difference += values.Debit - values.Credit;
    if (!AtTop && (account.Flags & kAccountQuantities)) {
      ShowQuantities = true;
      const std::string text = QuantityText(account, values, row.Group).Str();
      // Measures each line of the text by itself. For "10 kg\r5.00" the first pass ends at 5 and
      // the next starts at 6 and ends at 10; start is then 11, past the size, and the loop stops.
      for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\r', start), text.size());
        QuantityWidth = std::max(QuantityWidth, TableViewTextWidth(this, ShortStr(text.substr(start, end - start))));
        start = end + 1;
      }
    }
  }
  // Stored last, so accounts that were dropped or had no figures leave no entry.
  Values[row.Code.Str()] = values;
  return rfKeep;
}

bool TChartOfAccountsView::LoadData() {
  TakeBackLeftLevels();
  // Block selection and the append row belong to the chart itself.
  TableViewSetStyle(this, tvsBlocks | tvsAppendRow, Mode == kChartMode);
  // RowFilter only adds to these and widens them, so without the reset a reload would count the
  // difference twice and keep old widths.
  Difference = 0;
  ShowUnit = false;
  ShowQuantities = false;
  QuantityWidth = TableViewTextWidth(this, LoadResString(kTextQuantity));
  Values.clear();
  // The captions give the least width; RowFilter widens it by the sums.
  MoneyWidth = std::max(TableViewTextWidth(this, LoadResString(kTextDebit)),
                        TableViewTextWidth(this, LoadResString(kTextCredit)));
  if (PlScetTable == nullptr) return false;
  if (Mode != kChartMode) {
    // The chooser's OK and Cancel wait for the computation.
    const HWND host = TableViewIsEmbedded(this) && HWnd ? GetParent(HWnd) : nullptr;
    const HWND buttons[2] = {host ? GetDlgItem(host, IDOK) : nullptr, host ? GetDlgItem(host, IDCANCEL) : nullptr};
    for (HWND button : buttons)
      if (button) EnableWindow(button, FALSE);
    bool computed = true;
    if (Mode == kOpeningBalancesMode) {
      // Without the table of opening balances the computation counts as failed.
      computed = PlOstTable != nullptr && BuildBalanceTotals(*PlScetTable, *PlOstTable);
    } else {
      DayNumber first = 0, after = 0;
      TTurnoverRecord all;
      // Each step runs only if the one before it succeeded. The turnover of all accounts is not
      // read here afterwards; only its success counts.
      computed = ChartWorkingPeriod != nullptr && ChartWorkingPeriod(first, after) &&
                 GetAccountTurnover("", first, after, &all) && BalanceCacheLoad(*PlScetTable);
    }
    // Must come before the return on failure, or the chooser would be left with both buttons
    // disabled.
    for (HWND button : buttons)
      if (button) EnableWindow(button, TRUE);
    if (!computed) return false;
  }
  // Below an untyped (off-balance) group the level is untyped too: its new
  // and pasted accounts take type 0.
  TypeFilter = 3;
  // The level takes the type of the account it belongs to; at the top, or when that account is not
  // found, it stays 3. This has to precede the base class's LoadData, because QuantityText reads
  // it while the rows are filtered.
  if (!AtTop && !CurrentCode.Empty())
    if (auto root = FindAccountInTable(*PlScetTable, CurrentCode.View())) TypeFilter = uint8_t(AccountType(*root));
  const bool filled = TAccountTreeView::LoadData();
  TypeWidth = TableViewTextWidth(this, LoadResString(kTextType));
  for (uint16_t id : kTypeTexts) TypeWidth = std::max(TypeWidth, TableViewTextWidth(this, LoadResString(id)));
  KindWidth = std::max(TableViewTextWidth(this, LoadResString(kTextQuantityKind)),
                       TableViewTextWidth(this, LoadResString(kTextNoQuantities)));
  UnitWidth = TableViewTextWidth(this, LoadResString(kTextUnit));
  // Known only after the rows are filled, since RowFilter sets ShowUnit.
  if (ShowUnit)
    for (const std::string& unit : UnitNames()) UnitWidth = std::max(UnitWidth, TableViewTextWidth(this, ShortStr(unit)));
  RegisterReportWindow(this);
  return filled;
}

uint8_t TChartOfAccountsView::ColumnKind(int column) {
  // The sums are added up in the status line.
  return column >= 0 && (column == DebitColumn() || column == CreditColumn()) ? 1 : TAccountTreeView::ColumnKind(column);
}

// Adds this view's cells after those of the base class. The header and the rows must add them in
// the same order and under the same conditions, or values would stand under the wrong captions.
TStringValueNode* TChartOfAccountsView::RowItems(int row) {
  TStringValueNode* base = TAccountTreeView::RowItems(row);
  if (base == nullptr) return nullptr;
  std::vector<std::pair<std::string, int32_t>> cells;
  const bool typeColumns = Mode != kBalancesMode;
  if (row == kHeaderRow) {
    if (Mode != kChartMode) {
      if (ShowQuantities) cells.emplace_back(ResText(kTextQuantity), kHeader | QuantityWidth);
      if (ShowsDebit()) cells.emplace_back(ResText(kTextDebit), kHeader | MoneyWidth);
      if (ShowsCredit()) cells.emplace_back(ResText(kTextCredit), kHeader | MoneyWidth);
    }
    if (typeColumns) {
      cells.emplace_back(ResText(kTextType), kHeader | TypeWidth);
      cells.emplace_back(ResText(kTextQuantityKind), kHeader | KindWidth);
      if (Mode == kChartMode && ShowUnit) cells.emplace_back(ResText(kTextUnit), kHeader | UnitWidth);
    }
  } else {
    const TAccountRow* item = RowAt(row);
    // A row without an account keeps only the base class's cells.
    if (item == nullptr) return base;
    const TRowValues& values = Values[item->Code.Str()];
    // A temporary record, never posted, so that the functions that judge an account can be asked
    // about a row.
    TAccountRecord account(item->Code.View(), item->Flags, item->Name.View());
    account.Unit = values.Unit;
    account.PriceType = values.PriceType;
    const int32_t blue = item->Group ? tcBlue : 0;
    account.FixPrice = values.FixPrice;
    if (Mode != kChartMode) {
      if (ShowQuantities) {
        if (account.Flags & kAccountQuantities) {
          const ShortStr text = QuantityText(account, values, item->Group);
          // The colour follows the sign that QuantityText shows: debit 2 and credit 5 give -3 and
          // red, but below a passive account they give 3 and no red.
          const bool negative = (values.DebitQuantity - values.CreditQuantity) * (TypeFilter == 2 ? -1 : 1) < 0;
          cells.emplace_back(text.Str(), tcRight | blue | (negative ? tcRed : 0));
        } else {
          // The empty cell holds the column's place; without it the sums would move one column to
          // the left.
          cells.emplace_back(std::string(), 0);
        }
      }
      const bool twoSided = AccountIsTwoSided(account);
      const int type = AccountType(account);
      // A one-sided account fills only the column of its own side; a two-sided one fills both.
      if (ShowsDebit())
        cells.push_back(twoSided || type == 1 ? MoneyText(values.Debit, blue) : std::pair{std::string(), 0});
      if (ShowsCredit())
        cells.push_back(twoSided || type == 2 ? MoneyText(values.Credit, blue) : std::pair{std::string(), 0});
    }
    if (typeColumns) {
      cells.emplace_back(AccountTypeText(&account).Str(), blue);
      cells.emplace_back(item->Group ? ResText(kTextGroup) : QuantityKindText(&account).Str(), blue);
      if (Mode == kChartMode && ShowUnit)
        cells.emplace_back(AccountIsQuantityLeaf(account) ? values.Unit.Str() : std::string(), blue);
    }
  }
  TListNode* head = base;
  for (const auto& [text, value] : cells)
    if (TListNode* node = NewStringValueNode(ShortStr(text), value, nullptr)) ListAppend(head, node);
  return static_cast<TStringValueNode*>(head);
}

std::vector<std::string> TChartOfAccountsView::StatusItems() {
  std::vector<std::string> items = TAccountTreeView::StatusItems();
  // Debit 500 against credit 300 gives 200 under the text for more debit; the reverse gives 200,
  // without its sign, under the one for more credit. Equal sides add nothing.
  if (Mode == kOpeningBalancesMode && Difference != 0)
    items.push_back(ResText(Difference > 0 ? kTextDebitMore : kTextCreditMore) + " " +
                    FormatMoney(Difference > 0 ? Difference : -Difference).Str());
  return items;
}

ShortStr TChartOfAccountsView::CellHint(int row, int column, int& line) {
  // The editor shows its own text over the cell it edits.
  if (CellEditor != nullptr && CellEditor->Editor != nullptr && CellEditor->Row == row && CellEditor->Column == column)
    return {};
  // The first two columns both give the account's full name as the hint.
  if (column != 0 && column != 1) return {};
  const TAccountRow* item = RowAt(row);
  if (item == nullptr) return {};
  (void)line;
  return item->Name;
}

bool TChartOfAccountsView::HintsEnabled() { return true; }

// A quantity cell takes a second line for its price.
uint16_t TChartOfAccountsView::RowLineRange() { return 0x0201; }

// The balances mode is never edited in place; the other two each follow their own option.
bool TChartOfAccountsView::InPlaceEditing() const {
  if (Mode == kChartMode) return InPlaceEditingAllowed(kNoInPlaceChart);
  if (Mode == kOpeningBalancesMode) return InPlaceEditingAllowed(kNoInPlaceOpeningBalances);
  return false;
}

// False means there was no row or no table. True says only that the row was dealt with, even if
// the name was left as it was.
bool TChartOfAccountsView::ReplaceInCurrent(const ShortStr& find, const ShortStr& replace, bool ignoreCase) {
  const TAccountRow* row = RowAt(CurRow);
  if (row == nullptr || PlScetTable == nullptr) return false;
  // The name as stored, changed under the account's lock and where the
  // user may change the chart.
  std::unique_ptr<TAccountRecord> account = FindAccountInTable(*PlScetTable, row->Code.View());
  if (!account || !ChartWriteAllowed(account->Code.View())) return true;
  ShortStr name = account->Name;
  // The replacement is tried on a copy of the name first, so an account without a match is neither
  // locked nor written.
  if (!ReplaceInShort(name, kAccountNameReplaceMax, find, replace, ignoreCase)) return true;
  if (!LockRecordOrWarn(*account, this, 1)) return true;
  account->Name = name;
  account->Table = PlScetTable;
  const bool written = PlScetTable->PostRecord(account.get());
  // Unlocked before the result is looked at, so that a failed write does not leave the account
  // locked.
  account->Unlock();
  if (!written) return true;
  // Others are told only after the new name is stored and the lock released.
  NotifyChartOfAccountsChanged();
  if (AccountHookRunner) AccountHookRunner(this, kHookAccountChanged, account->Code.View());
  return true;
}

ShortStr AccountWindowTitle(const ShortStr& title, const ShortStr& given) {
  if (given.Empty()) return title;
  // An analytic item is shown by the account it belongs to.
  ShortStr code = given;
  // If no owner is found, the code given is used as it is.
  if (!IsAnalyticRootCode(given.View()) && PlScetTable != nullptr)
    if (const std::string owner = AnalyticOwnerCode(*PlScetTable, given.View()); !owner.empty())
      code = ShortStr(owner);
  // The code is cut to 50 characters first so that a long one leaves room for the name; the whole
  // title is cut to 127 at the end.
  code.CutAt(50);
  std::string text = title.Str() + " " + ResText(kTextAccountWord) + " " + code.Str();
  if (PlScetTable != nullptr)
    if (auto account = FindAccountInTable(*PlScetTable, code.View()))
      text += " \"" + AccountNameOneLine(*account).Str() + "\"";
  ShortStr out(text);
  out.CutAt(127);
  return out;
}

namespace {

// Carries the root and mode from OpenChartWindow to the view, which MakeTableView creates later.
class TChartOfAccountsWindow : public TTableWindow {
 public:
  TChartOfAccountsWindow(TWindowBase* parent, uint8_t kind, const char* title, ShortStr root, uint8_t mode)
      : TTableWindow(parent, kind, title), Root(std::move(root)), Mode(mode) {
    Kind = mode == kOpeningBalancesMode ? kKindOpeningBalancesWindow : kKindChartWindow;
    HelpIdValue = mode == kOpeningBalancesMode ? kHelpOpeningBalancesWindow : kHelpChartWindow;
  }
  // Empty for the top level of the chart.
  ShortStr Root;
  uint8_t Mode;
  TTableView* MakeTableView(void*) override {
    TAccountTreeOptions options;
    options.Code = Root;
    options.AtTop = Root.Empty();
    return new (std::nothrow) TChartOfAccountsView(this, options, Mode, kChartWindowRows, 0);
  }
};

}  // namespace

TWindowBase* OpenChartWindow(const ShortStr& root, uint8_t mode, bool another) {
  // Done before the title is chosen, so that a user who may not see opening balances gets the
  // chart under the chart's own title.
  mode = AllowedChartMode(mode);
  const ShortStr title = LoadResString(mode == kOpeningBalancesMode ? kTextOpeningTitle : kTextChartTitle);
  auto* window = TTableWindow::CreateSimple<TChartOfAccountsWindow>(title.Str().c_str(), nullptr, root, mode);
  // Null when the window could not be made; otherwise the opening is left to OpenWindowEx, with
  // the caller's wish for another window.
  return window != nullptr ? OpenWindowEx(window, another) : nullptr;
}
