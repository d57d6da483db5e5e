/*
 * Shows a turnover statement or a balance statement as a table over the tree of accounts, and
 * opens account windows from its rows. LoadData takes the working period, has the turnover
 * computed into the balance cache and then runs the base tree's load, during which RowFilter picks
 * the rows, stores their values by code and adds up the totals. Both steps also widen the columns
 * to fit. Columns maps what is visible to logical column numbers, and RowItems builds the header,
 * total and account rows from that map and the stored values. The settings are read once, when the
 * view is constructed, so a reload keeps them.
 */
#include "reports/statement_view.h"

#include <algorithm>
#include <new>

#include "accounting/account_codes.h"
#include "accounting/balance_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_cells.h"
#include "accounting/journal_services.h"
#include "accounting/money.h"
#include "accounting/program_tables.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "reports/account_window_opening.h"
#include "reports/account_window_shell.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/table_window.h"
#include "ui/dialog_utils.h"
#include "ui/message_pumps.h"

// Turns the bits of the options word into settings. NameColumn keeps the masked bits as a number:
// 0 hides the column, and 2 shows it without stretching. DeepestLevel is left for
// CurrentStatementSettings to fill.
TStatementSettings StatementSettingsFromOptions(uint16_t optionsWord, bool extended) {
  TStatementSettings settings;
  settings.NameColumn = uint8_t(optionsWord & kOptionNameColumnMask);
  settings.NoQuantities = (optionsWord & kOptionNoQuantities) != 0;
  settings.KeepEmptyRows = (optionsWord & kOptionKeepEmptyRows) != 0;
  settings.ShowAll = (optionsWord & kOptionShowAllAccounts) != 0;
  settings.AllLevels = (optionsWord & kOptionSubAccountLevels) != 0;
  settings.Extended = extended;
  return settings;
}

TStatementSettings CurrentStatementSettings() {
  TStatementSettings settings =
      StatementSettingsFromOptions(FirstOptionsWord(), (ProgramFlags() & kShellExtendedStatements) != 0);
  settings.DeepestLevel = OptionBlocks.Journal->DeepestLevel;
  return settings;
}
// Gives the period as a first day and the day after the last one. LoadData fails while this hook
// is null or returns false.
bool (*StatementWorkingPeriod)(DayNumber& first, DayNumber& after) = nullptr;
// A null hook counts as no filter.
bool (*StatementFilterActive)() = nullptr;

namespace {

constexpr uint16_t kTextDebit = 14002, kTextCredit = 14003, kTextTotal = 14225, kTextSum = 14228;
constexpr uint16_t kTextFiltered = 14241, kTextCode = 14372, kTextName = 14400;
constexpr uint16_t kTextTurnoverTitle = 14474, kTextTurnover = 14475, kTextBalanceAt = 14476;
constexpr uint16_t kTextBalanceTitle = 14477, kTextQuantity = 14478, kTextAccountWord = 15121;
constexpr uint16_t kTextUnit = 15216, kTextQuantityExt = 15312, kTextPrice = 15313;
// The low bits are left free for the width in pixels, which RowItems ORs in.
constexpr int32_t kHeader = tcCentre | tcPixels;
constexpr uint16_t cmNewStatement = 201, cmRefresh = 50010, cmReload = 50011, cmPeriodChanged = 50053;

// Logical columns: 0 code, 1 name, 2 unit, then for each of the six values
// (opening debit, opening credit, debit turnover, credit turnover, closing
// debit, closing credit) a triple quantity, price, sum from 3 on. The
// standard layout uses the quantity and the sum of a triple only.
constexpr int kFirstValue = 3;
// A logical column is kFirstValue + value * 3 + part, so the sum of the closing debit (value 4) is
// 3 + 12 + 2 = 17.
enum : int { kPartQuantity = 0, kPartPrice = 1, kPartSum = 2 };

// The order of this array is the numbering of the six values. QuantityOf, IsBalanceValue and
// IsDebitValue rely on the same order.
Money SumOf(const TTurnoverRecord& r, int value) {
  const Money sums[6] = {r.OpeningDebit,  r.OpeningCredit, r.DebitTurnover,
                         r.CreditTurnover, r.ClosingDebit, r.ClosingCredit};
  return sums[value];
}
double QuantityOf(const TTurnoverRecord& r, int value) {
  const double quantities[6] = {r.OpeningDebitQuantity,  r.OpeningCreditQuantity, r.DebitTurnoverQuantity,
                                r.CreditTurnoverQuantity, r.ClosingDebitQuantity, r.ClosingCreditQuantity};
  return quantities[value];
}
// Values 2 and 3 are the turnovers; debit values have even numbers.
bool IsBalanceValue(int value) { return value != 2 && value != 3; }
bool IsDebitValue(int value) { return value % 2 == 0; }
// A balance side exists for an account only by its own type.
bool ValueExists(int value, int type) {
  // Turnovers exist for every type. Of the balances, type 1 has the debit side, type 2 the credit
  // side, and other types have both.
  if (!IsBalanceValue(value)) return true;
  return IsDebitValue(value) ? type != 2 : type != 1;
}

std::string Text(uint16_t id) { return LoadResString(id).Str(); }
std::string DateText(DayNumber day) {
  ShortStr text;
  DayNumberToDateText(day, text);
  return text.Str();
}
// Empty when there is no price: no quantity, or a price of 0.
std::string PriceText(Money sum, double quantity) {
  if (quantity == 0) return {};
  // Sums are kept in hundredths: 12345 with a quantity of 5 is 123.45 / 5 = 24.69. The test above
  // avoids dividing by zero.
  const double price = double(sum) / 100.0 / quantity;
  if (price == 0) return {};
  return FormatQuantity(price).Str();
}

}  // namespace

namespace {

// Packs the flag and the depth into one word for the base tree; 0 when sub-account levels are off.
uint16_t LevelWord(const TStatementSettings& settings) {
  return settings.AllLevels ? uint16_t(kTreeAllLevels | settings.DeepestLevel) : 0;
}

}  // namespace

// The base class is built before the member Settings exists, so its level word comes from a
// separate reading of the current settings.
TStatementView::TStatementView(TWindowBase* parent, const TStatementOptions& options)
    : TAccountTreeView(parent, options, LevelWord(CurrentStatementSettings()), tvsTotalRow),
      Balance(options.Kind != 0),
      Options(options),
      Settings(CurrentStatementSettings()) {
  Options.SecondCode.CutAt(50);
}

TStatementView::~TStatementView() {
  // OpenAccount clears this flag when it hands the filter to a new window, so the filter is not
  // given back twice.
  if (Options.RestoreFilter) RestoreTemporaryFilter();
}

// The two statements have different columns, so their table settings are kept in separate
// sections.
const char* TStatementView::SettingsSection() { return Balance ? "OstVedTable" : "ObVedTable"; }

bool TStatementView::NameColumnShown() { return Settings.NameColumn != 0; }

// Lists the logical columns in display order. A balance statement with names, no quantities and
// ParentType 3 gives 0, 1, 17, 20. The result depends on ParentType and QuantitiesShown, so it can
// change with a reload.
std::vector<int> TStatementView::Columns() const {
  std::vector<int> columns{0};
  if (Settings.NameColumn != 0) columns.push_back(1);
  const bool extended = Settings.Extended;
  if (extended && QuantitiesShown) columns.push_back(2);
  for (int value = 0; value < 6; ++value) {
    if (Balance && value < 4) continue;
    // Below an account with one balance side, the columns of the other side are left out.
    if (IsBalanceValue(value) && !ValueExists(value, ParentType)) continue;
    const int base = kFirstValue + value * 3;
    if (QuantitiesShown) columns.push_back(base + kPartQuantity);
    if (QuantitiesShown && extended) columns.push_back(base + kPartPrice);
    columns.push_back(base + kPartSum);
  }
  return columns;
}

// Decides whether an account gets a row and, if it does, collects its values, widths and share of
// the totals. It relies on the cache, ParentType and the cleared totals that LoadData prepares
// beforehand.
int TStatementView::RowFilter(TAccountRecord& account, TAccountRow& row) {
  const int type = AccountType(account);
  // Accounts of type 0 are listed on request or where the parent is itself of type 0.
  if (type == 0 && !(Options.ShowAll || Settings.ShowAll) && ParentType != 0) return rfDrop;
  // Set before the test for empty rows, so an account that is then dropped can still bring in the
  // quantity columns.
  if (!Settings.NoQuantities && !AtTop && (account.Flags & kAccountQuantities)) QuantitiesShown = true;
  TTurnoverRecord values;
  BalanceCacheLookup(&account, values);
  // An account counts as filled when a value this statement shows for its type is not zero.
  // Turnovers and opening balances do not count in a balance statement: an account that opened
  // with 500 and closed at 0 is dropped there but kept in the turnover statement.
  bool hasValues = !Balance && (values.DebitTurnover != 0 || values.CreditTurnover != 0);
  if (type != 2) hasValues = hasValues || values.ClosingDebit != 0 || (!Balance && values.OpeningDebit != 0);
  if (type != 1) hasValues = hasValues || values.ClosingCredit != 0 || (!Balance && values.OpeningCredit != 0);
  if (!hasValues && !Settings.KeepEmptyRows) return rfDrop;
  for (int value = 0; value < 6; ++value) {
    if (!ValueExists(value, type)) continue;
    // Widths only grow, and dropped accounts do not reach this point, so they do not widen the
    // columns.
    MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, FormatMoney(SumOf(values, value))));
    if (account.Flags & kAccountQuantities) {
      QuantityWidth = std::max(QuantityWidth, TableViewTextWidth(this, FormatQuantity(QuantityOf(values, value))));
      PriceWidth = std::max(PriceWidth, TableViewTextWidth(this, ShortStr(PriceText(SumOf(values, value),
                                                                                      QuantityOf(values, value)))));
    }
  }
  // Sub-accounts listed below their parents are not counted twice.
  if ((type != 0 || ParentType == 0) && CodeLevelCount(row.Code.View()) == AccountTreeLevel(this))
    AddTurnoverRecords(Totals, values);
  // RowItems finds the values again by the same code text.
  Values[row.Code.Str()] = values;
  return rfKeep;
}

// Rebuilds everything shown. The order matters: the accumulators are cleared, then the period, the
// cache and the parent's data are set, and only then does the base load run, since RowFilter reads
// all of these.
bool TStatementView::LoadData() {
  TakeBackLeftLevels();
  FilterWasActive = StatementFilterActive != nullptr && StatementFilterActive();
  // RowFilter adds to these, so without the reset a reload would count every account twice.
  Totals = TTurnoverRecord{};
  Values.clear();
  QuantitiesShown = false;
  // The widths start from the header texts and are then raised by the cells.
  MoneyWidth = std::max(TableViewTextWidth(this, LoadResString(kTextDebit)),
                        TableViewTextWidth(this, LoadResString(kTextCredit)));
  QuantityWidth = TableViewTextWidth(this, LoadResString(Settings.Extended ? kTextQuantityExt : kTextQuantity));
  PriceWidth = TableViewTextWidth(this, LoadResString(kTextPrice));
  if (PlScetTable == nullptr || StatementWorkingPeriod == nullptr || !StatementWorkingPeriod(Start, End)) return false;
  // Every value column is as wide as its header texts: the closing and (in
  // the turnover statement) the opening date line and the turnover header.
  MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, ShortStr(DateText(End) + " " + Text(kTextBalanceAt))));
  if (!Balance)
    MoneyWidth = std::max({MoneyWidth, TableViewTextWidth(this, LoadResString(kTextTurnover)),
                           TableViewTextWidth(this, ShortStr(DateText(Start) + " " + Text(kTextBalanceAt)))});
  // The turnover is computed for the current level and loaded into the cache, where RowFilter
  // looks up each account. If either step fails, the base load is not run.
  if (!GetAccountTurnover(CurrentCode.View(), Start, End, nullptr) || !BalanceCacheLoad(*PlScetTable)) return false;
  // Type 3 keeps both balance sides. It stands at the top level and when the parent account is not
  // found.
  ParentType = 3;
  ParentQuantities = false;
  ParentUnit = ShortStr();
  if (!AtTop && !CurrentCode.Empty())
    if (auto parent = FindAccountInTable(*PlScetTable, CurrentCode.View())) {
      ParentType = uint8_t(AccountType(*parent));
      ParentQuantities = (parent->Flags & kAccountQuantities) != 0;
      ParentUnit = parent->Unit;
    }
  const bool filled = TAccountTreeView::LoadData();
  // A total can be wider than any row (600 + 700 = 1300), so it is measured after the rows have
  // been added up.
  for (int value = 0; value < 6; ++value) {
    MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, FormatMoney(SumOf(Totals, value))));
    // The totals show quantities and prices when the level keeps them.
    if (ParentQuantities) {
      QuantityWidth = std::max(QuantityWidth, TableViewTextWidth(this, FormatQuantity(QuantityOf(Totals, value))));
      PriceWidth = std::max(PriceWidth, TableViewTextWidth(this, ShortStr(PriceText(SumOf(Totals, value),
                                                                                      QuantityOf(Totals, value)))));
    }
  }
  // The code column also carries its header and the label of the total row.
  CodeWidth = std::max({CodeWidth, TableViewTextWidth(this, LoadResString(kTextTotal)),
                        TableViewTextWidth(this, LoadResString(kTextCode))});
  // The topic names the account whose items are shown (none at the top).
  TopicAccount = AtTop ? ShortStr() : CurrentCode;
  RegisterReportWindow(this);
  return filled;
}

uint8_t TStatementView::ColumnKind(int column) {
  // The argument is a visible position and has to be mapped to a logical column before it can be
  // compared with kFirstValue.
  const std::vector<int> columns = Columns();
  if (column >= 0 && column < int(columns.size()) && columns[column] >= kFirstValue) return 1;
  return TAccountTreeView::ColumnKind(column);
}

ShortStr TStatementView::CellHint(int row, int, int&) {
  // The header and the total row lie outside AccountRows and get no hint.
  const TAccountRow* item = row >= 0 && row < int(AccountRows.size()) ? RowAt(row) : nullptr;
  return item != nullptr ? item->Name : ShortStr();
}

bool TStatementView::HintsEnabled() { return true; }

// Must agree with the number of lines HeaderText builds for a value column: the date or turnover
// line, the side, and with quantities the name of the part.
int TStatementView::HeaderLineCount() { return QuantitiesShown ? 3 : 2; }

std::string TStatementView::HeaderText(int logical) const {
  if (logical == 0) return Text(kTextCode);
  if (logical == 1) return Text(kTextName);
  if (logical == 2) return Text(kTextUnit);
  // Reverses the numbering: column 10 gives 7 / 3 = 2 and 7 % 3 = 1, the price of the debit
  // turnover.
  const int value = (logical - kFirstValue) / 3, part = (logical - kFirstValue) % 3;
  std::string text = IsBalanceValue(value) ? Text(kTextBalanceAt) + " " + DateText(value < 2 ? Start : End)
                                           : Text(kTextTurnover);
  // A carriage return separates the header lines.
  text += "\r" + Text(IsDebitValue(value) ? kTextDebit : kTextCredit);
  if (QuantitiesShown) {
    const bool extended = Settings.Extended;
    text += "\r" + Text(part == kPartSum       ? kTextSum
                        : part == kPartPrice   ? kTextPrice
                        : extended             ? kTextQuantityExt
                                               : kTextQuantity);
  }
  return text;
}

// Makes the text and flags of one value cell for account rows and the total row alike. A side the
// type lacks, or a quantity that is not kept, gives an empty cell, so the columns stay aligned.
std::pair<std::string, int32_t> TStatementView::ValueCell(int logical, const TTurnoverRecord& values, int type,
                                                          bool quantities, const ShortStr& unit,
                                                          int32_t flags) const {
  const int value = (logical - kFirstValue) / 3, part = (logical - kFirstValue) % 3;
  if (!ValueExists(value, type)) return {};
  const Money sum = SumOf(values, value);
  const double quantity = QuantityOf(values, value);
  // Negative sums are shown in red.
  if (part == kPartSum) return {FormatMoney(sum).Str(), tcRight | flags | (sum < 0 ? tcRed : 0)};
  if (!quantities) return {};
  if (part == kPartPrice) return {PriceText(sum, quantity), tcRight | flags};
  std::string text = FormatQuantity(quantity).Str();
  // The standard layout has no unit column, so the unit follows the quantity; the extended layout
  // shows it in a column of its own.
  if (!Settings.Extended && !unit.Empty()) text += " " + unit.Str();
  return {text, tcRight | flags};
}

// One more than the accounts, for the total row at the end.
int TStatementView::RowCount() { return int(AccountRows.size()) + 1; }

TStringValueNode* TStatementView::RowItems(int row) {
  // The row after the last account is the total, so an empty statement shows it at row 0.
  if (row == int(AccountRows.size())) row = kTotalRow;
  const std::vector<int> columns = Columns();
  std::vector<std::pair<std::string, int32_t>> cells;
  if (row == kHeaderRow) {
    for (int logical : columns) {
      // The code and name columns keep a width of at least 1 even when nothing has been measured.
      int width = logical == 0   ? std::max(CodeWidth, 1)
                  : logical == 1 ? std::max(NameWidth, 1)
                  : logical == 2 ? TableViewTextWidth(this, LoadResString(kTextUnit))
                  : (logical - kFirstValue) % 3 == kPartSum   ? MoneyWidth
                  : (logical - kFirstValue) % 3 == kPartPrice ? PriceWidth
                                                              : QuantityWidth;
      int32_t flags = kHeader | width;
      if (logical == 1 && Settings.NameColumn != 2) flags |= tcStretch;
      cells.emplace_back(HeaderText(logical), flags);
    }
  } else if (row == kTotalRow) {
    // Quantities of different accounts are summed for display only under a parent that keeps
    // quantities itself, and only in the extended layout.
    const bool quantities = Settings.Extended && ParentQuantities;
    for (int logical : columns) {
      if (logical == 0) cells.emplace_back(Text(kTextTotal), tcBlue | tcRight);
      else if (logical == 1) cells.emplace_back();
      else if (logical == 2) cells.emplace_back(ParentUnit.Str(), 0);
      else cells.push_back(ValueCell(logical, Totals, 3, quantities, ParentUnit, 0));
    }
  } else {
    const TAccountRow* item = RowAt(row);
    if (item == nullptr) return nullptr;
    auto found = Values.find(item->Code.Str());
    // A row without stored values is shown with zeros.
    const TTurnoverRecord values = found != Values.end() ? found->second : TTurnoverRecord{};
    std::unique_ptr<TAccountRecord> account =
        PlScetTable != nullptr ? FindAccountInTable(*PlScetTable, item->Code.View()) : nullptr;
    // The type is read from the table again because the row does not supply it here. If the
    // account is gone, the value cells below stay empty.
    const int type = account != nullptr ? AccountType(*account) : 3;
    const bool quantities = account != nullptr && (account->Flags & kAccountQuantities) != 0;
    const ShortStr unit = account != nullptr ? account->Unit : ShortStr();
    const int32_t blue = item->Group ? tcBlue : 0;
    for (int logical : columns) {
      if (logical == 0)
        cells.emplace_back(item->Code.Str(), blue | ((item->Flags & kAccountAnalytic) ? tcGreen : 0));
      else if (logical == 1) cells.emplace_back(item->Name.Str(), blue);
      else if (logical == 2) cells.emplace_back(quantities ? unit.Str() : std::string(), blue);
      else if (account == nullptr) cells.emplace_back();
      else cells.push_back(ValueCell(logical, values, type, quantities, unit, blue));
    }
  }
  TListNode* list = nullptr;
  // Built from the last cell to the first, since each new node is put in front of the list so far;
  // the head is then the first column. A node that could not be made is skipped and the list built
  // so far is kept.
  for (size_t i = cells.size(); i-- > 0;)
    if (TListNode* node = NewStringValueNode(ShortStr(cells[i].first), cells[i].second, list)) list = node;
  return static_cast<TStringValueNode*>(list);
}

ShortStr TStatementView::GetTitle() {
  std::string title = TAccountTreeView::GetTitle().Str();
  // The second code is worked into the title before it is cut to 127 characters.
  if (!Options.SecondCode.Empty()) title = AccountWindowTitle(ShortStr(title), Options.SecondCode).Str();
  ShortStr result(title);
  result.CutAt(127);
  return result;
}

ShortStr TStatementView::GetCaption() {
  std::string caption = TAccountTreeView::GetCaption().Str();
  if (Balance) {
    std::string at = Text(kTextBalanceAt);
    // The text is used in mid-sentence here, so it is lowered in place; the length is passed
    // because the call works on a buffer.
    CharLowerBuffA(at.data(), DWORD(at.size()));
    caption += " " + at + " " + DateText(End);
  } else {
    // End is the day after the period: for January it is 1 February, and End - 1 shows 31 January.
    caption += " " + FormatPeriodText(Start, DayNumber(End - 1)).Str();
  }
  ShortStr result(caption);
  result.CutAt(127);
  return result;
}

std::vector<std::string> TStatementView::StatusItems() {
  std::vector<std::string> items = TAccountTreeView::StatusItems();
  // Uses the state noted by LoadData, so the mark describes the data shown even if the filter has
  // changed since.
  if (FilterWasActive) items.insert(items.begin(), Text(kTextFiltered));
  return items;
}

void TStatementView::OpenAccount() {
  auto account = AccountTreeCurrentAccount(this);
  if (account == nullptr) return;
  const bool analyticChoice = AccountWindowOption(kOptionAnalyticChoice);
  TAccountWindowRequest request;
  request.Code = account->Code;
  const int choice =
      ChooseAccountWindow(this, request.Code, AccountIsAnalytic(*account) && analyticChoice, request.Second);
  if (choice == awCancelled) return;
  // A second code chosen in the dialog wins; otherwise the one this statement was opened with
  // carries over.
  if (request.Second.Empty()) request.Second = Options.SecondCode;
  // The second code works as a temporary filter that the new window gives
  // back; without the option it is dropped.
  bool temporaryFilter = false;
  if (!request.Second.Empty() && analyticChoice && AccountWindowShell.SetTemporaryFilter) {
    AccountWindowShell.SetTemporaryFilter(request.Second);
    temporaryFilter = true;
  } else {
    // Without a filter behind it the second code would have no effect on the figures, so the new
    // window is not given one.
    request.Second = ShortStr();
  }
  request.Start = Start;
  request.End = End;
  request.RestoreFilter = temporaryFilter;
  request.ShowAll = true;
  OpenAccountWindowOfChoice(choice, request);
  if (temporaryFilter) {
    // The new window now gives the filter back. If the flag stayed set, closing this statement
    // would remove the filter while the new window still uses it.
    Options.RestoreFilter = false;
    // The close is posted, not sent, because this method still runs inside the view that closing
    // would destroy.
    if (auto* frame = dynamic_cast<TTableWindow*>(Parent); frame != nullptr && frame->HWnd != nullptr)
      PostMessageA(frame->HWnd, WM_CLOSE, 0, 0);
  }
}

// Setting command to 0 marks it as handled. Commands not listed go on to the base tree.
void TStatementView::DoCommand(uint16_t& command) {
  switch (command) {
    case cmNewStatement: {
      // Built from fresh options and not copied whole, so that RestoreFilter is not inherited and
      // two windows do not both give back the same filter.
      TStatementOptions options;
      options.Kind = Options.Kind;
      options.SecondCode = Options.SecondCode;
      options.Title = Options.Title;
      OpenStatementWindow(options, true);
      command = 0;
      return;
    }
    case cmPeriodChanged:
      command = 0;
      // A changed period reloads only if the option asks for it, and not in a statement marked
      // KeepOnRefresh. cmRefresh checks the mark alone, and cmReload checks neither.
      if (!AccountWindowOption(kOptionPeriodReloads) || Options.KeepOnRefresh) return;
      DrainMessages();
      TableViewReload(this);
      return;
    case cmRefresh:
      command = 0;
      if (Options.KeepOnRefresh) return;
      DrainMessages();
      TableViewReload(this);
      return;
    case cmReload:
      command = 0;
      TableViewReload(this);
      return;
    default:
      TAccountTreeView::DoCommand(command);
  }
}

bool TStatementView::CommandEnabled(uint16_t command) {
  // These stay enabled whatever row is current; for other commands the base tree decides.
  if (command == cmNewStatement || command == cmRefresh || command == cmReload || command == cmPeriodChanged ||
      command == cmPrint || command == cmPrintPreview || command == cmPrintNow)
    return true;
  return TAccountTreeView::CommandEnabled(command);
}

namespace {

class TStatementWindow : public TTableWindow {
 public:
  TStatementWindow(TWindowBase* parent, uint8_t kind, const char* title, TStatementOptions options)
      : TTableWindow(parent, kind, title), Options(std::move(options)) {
    // Reads the member, because the parameter has been moved from by now.
    Kind = Options.Kind != 0 ? kKindBalanceStatement : kKindTurnoverStatement;
    HelpIdValue = Options.Kind != 0 ? kHelpBalanceStatement : kHelpTurnoverStatement;
  }
  TStatementOptions Options;
  // The nothrow form gives null instead of an exception when memory runs out. The view receives
  // the options kept in this window.
  TTableView* MakeTableView(void*) override { return new (std::nothrow) TStatementView(this, Options); }
};

}  // namespace

// The caller's options are copied so that a default title can be filled in. Returns null when the
// window could not be made; otherwise OpenWindowEx decides what is returned.
TWindowBase* OpenStatementWindow(const TStatementOptions& given, bool allowDuplicates) {
  TStatementOptions options = given;
  if (options.Title.Empty()) options.Title = LoadResString(options.Kind != 0 ? kTextBalanceTitle : kTextTurnoverTitle);
  auto* window = TTableWindow::CreateSimple<TStatementWindow>(options.Title.Str().c_str(), nullptr, options);
  return window != nullptr ? OpenWindowEx(window, allowDuplicates) : nullptr;
}
