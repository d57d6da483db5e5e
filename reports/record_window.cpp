// The record window: its view over the cross table, its title and the ways
// to open it.
#include "reports/record_window.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_cells.h"
#include "accounting/journal_services.h"
#include "accounting/journal_table.h"
#include "accounting/money.h"
#include "accounting/program_tables.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/period_steps.h"
#include "core/res_text.h"
#include "reports/account_window_shell.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/table_window.h"
#include "reports/zo_form_window.h"
#include "ui/waiter.h"

namespace {

enum : uint16_t {
  kTextDebit = 14002,
  kTextCredit = 14003,
  kTextTotal = 14225,
  kTextFilter = 14241,
  kTextDate = 14243,
  kTextCode = 14372,
  kTextName = 14400,
  kTextBalance = 14481,
  kTextDebitFrom = 14486,
  kTextOpening = 14511,
  kTextClosing = 14512,
  kTextOfAccount = 14513,
  kTextNumber = 14514,
  kTextComment = 14515,
  kTextCreditTo = 14533,
  kTextAccountsWord = 14534,
  kTextAccountMissing = 14306,
  kTextFinishingWidths = 14018,
};
// The waiter of the widths has a stop button.
constexpr uint16_t kWidthWaiterFlags = wfStopButton;

// Help contexts by kind.
constexpr int16_t kKindHelp[kZOFormWindowKinds] = {606, 607, 605, 608, 604};


// Builds the list from the last cell to the first, since each new node takes the rest of the list
// as its successor. No cells give nullptr, and so does a failed node, after the part already built
// is freed.
TStringValueNode* Cells(const std::vector<std::pair<std::string, int32_t>>& cells) {
  TListNode* list = nullptr;
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    TListNode* next = NewStringValueNode(ShortStr(cell->first), cell->second, list);
    if (!next) {
      ListFreeAll(list);
      return nullptr;
    }
    list = next;
  }
  return static_cast<TStringValueNode*>(list);
}

// A value cell: the sum, and with quantities the quantity with its unit on
// a second line.
std::string ValueText(const TRecordCell& cell, const TRecordRow& row) {
  std::string text = FormatMoney(cell.Sum).Str();
  if (row.HasQuantities) text += "\r\n" + QuantityWithUnitText(row.Unit, cell.Quantity).Str();
  return text;
}

std::string DateText(DayNumber day) {
  ShortStr text;
  DayNumberToShortText(day, text);
  return text.Str();
}

}  // namespace

// PeriodEnd is the day after the period, so the topic's last date is one less: a period up to 1
// February ends on 31 January.
TRecordWindowView::TRecordWindowView(TWindowBase* parent, const TRecordWindowOptions& options)
    : TReportWindow(parent, uint16_t(0x2480 | AccountWindowGridStyle())), Model(options) {
  // The kind indexes kKindHelp, so a kind outside the table keeps the inherited help context.
  if (options.Kind < kZOFormWindowKinds) HelpIdValue = kKindHelp[options.Kind];
  TopicAccount = ShortStr(CountedText(options.Accounts));
  // The accounts are the window's filter text in its link topic.
  TopicText = TopicAccount;
  TopicFirstDate = options.PeriodStart;
  TopicLastDate = DayNumber(options.PeriodEnd - 1);
}

// A filter set just for this window is undone when the view goes, whichever way it closes.
TRecordWindowView::~TRecordWindowView() {
  if (Model.Options.RestoreFilter) RestoreTemporaryFilter();
}

const char* TRecordWindowView::SettingsSection() { return "RecordWindow"; }

// Leads lists the columns left of the value columns, in display order. RowItems and FinishWidths
// walk it in step with the cells, and a value column's index is the view column less Leads.size().
// The date lead is in every layout, so Leads is not empty once this has run.
void TRecordWindowView::BuildLeads() {
  Leads.clear();
  const bool withName = Model.Options.NameColumn != 0;
  if (Model.TransactionsMode) {
    Leads.push_back(TLead::Number);
    if (withName) Leads.push_back(TLead::Name);
  } else if (Model.AccountsAsRows()) {
    Leads.push_back(TLead::Code);
    if (withName) Leads.push_back(TLead::Name);
  }
  Leads.push_back(TLead::Date);
}

// The order matters: the leads depend on the mode and rows that Reload leaves, the widths need
// both, and registration comes last so that only a window with data is registered. Any result but
// Done returns false, with a message only for the two account failures.
bool TRecordWindowView::LoadData() {
  const TRecordReloadResult result = Model.Reload();
  BuildLeads();
  if (result == TRecordReloadResult::MissingAccount || result == TRecordReloadResult::AccountVanished) {
    // The resource text serves as the format, with the missing code as its argument; a longer
    // message is cut at 299 characters.
    char text[300];
    std::snprintf(text, sizeof text, ResText(kTextAccountMissing).c_str(), Model.MissingCode.c_str());
    ShowErrorBox(this, text);
    // Gone between the walks: the journal and the chart no longer agree.
    if (result == TRecordReloadResult::AccountVanished) ShowWarningBox(this, LoadResString(kTextJournalOrderBroken).View());
  }
  if (result != TRecordReloadResult::Done) return false;
  FinishWidths();
  return RegisterReportWindow(this);
}

namespace {

// Width in characters of the longest line. "\r\n" is seen as two breaks with an empty line
// between, which cannot win: "1200.00\r\n5 kg" gives 7, 0 and 4, hence 7. Empty text gives 0.
int TextWidth(const std::string& text) {
  int widest = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    widest = std::max(widest, int(end - start));
    start = end + 1;
  }
  return widest;
}

bool IsCorrespondentColumn(uint8_t kind) { return kind == rcDebitCorrespondent || kind == rcCreditCorrespondent; }

}  // namespace

// Measures the lead columns from the very cells RowItems builds, then the value columns from the
// model's cells. RowItems can be called before ColumnWidths is filled, because only the texts are
// read here and MatrixColumnWidth has a fallback.
void TRecordWindowView::FinishWidths() {
  // The lead columns start at their headers' texts and grow to every row's.
  const int textWidth = TextWidth(ResText(kTextCode));
  // The patterns stand for a month with its year, 7 characters, and a full date, 10; longer labels
  // still widen the column below.
  DateWidth = TextWidth(Model.Options.PeriodStep > 1 ? "00.0000" : "00.00.0000");
  CodeWidth = std::max(textWidth, TextWidth(ResText(kTextTotal)));
  NumberWidth = TextWidth(ResText(kTextNumber));
  NameWidth = TextWidth(ResText(Model.TransactionsMode ? kTextComment : kTextName));
  for (int r = 0; r < RowCount(); ++r) {
    TStringValueNode* items = RowItems(r);
    size_t lead = 0;
    // The leads come first in every row's list, so the walk ends where the value cells begin.
    for (TListNode* node = items; node && lead < Leads.size(); node = node->Next, ++lead) {
      const int width = TextWidth(ShortStr(HeapStrView(static_cast<TStringValueNode*>(node)->Text)).Str());
      switch (Leads[lead]) {
        case TLead::Number: NumberWidth = std::max(NumberWidth, width); break;
        case TLead::Name: NameWidth = std::max(NameWidth, width); break;
        case TLead::Code: CodeWidth = std::max(CodeWidth, width); break;
        case TLead::Date: DateWidth = std::max(DateWidth, width); break;
      }
    }
    // RowItems hands over a fresh list for each row, which has to be freed here.
    ListFreeAll(items);
  }

  // The value columns start at their headers' words.
  int valueWidth = TextWidth(ResText(kTextDebitFrom));
  if (Model.AccountsAsRows() && (Model.Flags() & rwBalances))
    valueWidth = std::max({valueWidth, TextWidth(ResText(kTextOpening)), TextWidth(ResText(kTextClosing))});
  const size_t count = Model.Columns.size();
  // Filled before the waiter starts, so columns not reached after a stop still have the header
  // width.
  ColumnWidths.assign(count, valueWidth);
  TWaiter* waiter = ShowWaiter(int32_t(count), kTextFinishingWidths, kWidthWaiterFlags);
  int shared = valueWidth;
  const bool ownWidths = (Model.Flags() & rwOwnWidths) != 0;
  for (size_t c = 0; c < count; ++c) {
    // A stop only ends the measuring. The window opens all the same, with widths taken from the
    // columns done so far.
    if (!WaiterStep(waiter, int32_t(c))) break;
    // A correspondent's code is a header line of its own and may be longer than the header words.
    int width = std::max(valueWidth, int(Model.Columns[c].Code.size()));
    for (size_t r = 0; r < Model.Rows.size(); ++r) {
      const TRecordCell* cell = Model.Cell(int(r), int(c));
      if (cell == nullptr) continue;
      width = std::max(width, TextWidth(ValueText(*cell, Model.Rows[r])));
    }
    ColumnWidths[c] = width;
    // With rwOwnWidths the correspondent columns neither raise the shared width nor take it. With
    // totals measured at 12 and 15 and a correspondent at 20, the totals become 15 and the
    // correspondent stays 20; without the flag all three become 20.
    if (!(ownWidths && IsCorrespondentColumn(Model.Columns[c].Kind))) shared = std::max(shared, width);
  }
  if (waiter) DisposeObject(waiter);
  // A second pass, because the shared width is known only after the last column is measured.
  for (size_t c = 0; c < count; ++c)
    if (!(ownWidths && IsCorrespondentColumn(Model.Columns[c].Kind))) ColumnWidths[c] = shared;
}

// Before the widths are measured the answer is 1; a column past the end takes the first column's
// width.
int TRecordWindowView::MatrixColumnWidth(size_t column) const {
  return column < ColumnWidths.size() ? ColumnWidths[column] : (ColumnWidths.empty() ? 1 : ColumnWidths.front());
}

// 1 for a value column, 2 for the date lead, 0 for the other leads and for a negative column.
uint8_t TRecordWindowView::ColumnKind(int column) {
  if (column < 0) return 0;
  if (size_t(column) >= Leads.size()) return 1;
  return Leads[size_t(column)] == TLead::Date ? 2 : 0;
}

ShortStr TRecordWindowView::GetCaption() {
  std::string caption = TReportWindow::GetCaption().Str();
  // PeriodEnd is exclusive, so the caption names the day before it.
  caption += " " + FormatPeriodText(Model.Options.PeriodStart, DayNumber(Model.Options.PeriodEnd - 1)).Str();
  ShortStr result(caption);
  result.CutAt(127);
  return result;
}

std::vector<std::string> TRecordWindowView::StatusItems() {
  ShortStr period;
  PeriodCaption(Model.Options.PeriodStart, Model.Options.PeriodEnd, period);
  std::vector<std::string> items{period.Str()};
  if (Model.FilterActive) items.push_back(ResText(kTextFilter));
  for (std::string& item : TReportWindow::StatusItems()) items.push_back(std::move(item));
  return items;
}

// Without the shell's hook the answer is false.
bool TRecordWindowView::CaptionChanged(const ShortStr& caption) {
  return AccountWindowShell.LegalRefPresent != nullptr && AccountWindowShell.LegalRefPresent(caption);
}

// Opens the funds movement of the account, correspondent and period that the current cell stands
// for. On a lead column the correspondent is the one from the options.
void TRecordWindowView::OpenCurrentCell() {
  if (CurRow < 0 || CurRow >= RowCount()) return;
  const TRecordRow& row = Model.Rows[size_t(CurRow)];
  // Rows without a code of their own belong to the analysed account.
  std::string account = row.Code.empty() ? Model.AnalysedCode : row.Code;
  std::string correspondent(CountedText(Model.Options.SecondCode));
  // Negative on a lead column: with three leads, view column 1 gives -2 and view column 4 gives
  // value column 1.
  const int column = CurColumn - int(Leads.size());
  if (column >= 0 && column < int(Model.Columns.size()) && IsCorrespondentColumn(Model.Columns[size_t(column)].Kind))
    correspondent = Model.Columns[size_t(column)].Code;
  // With no account known, the correspondent takes its place and the correspondent is left empty,
  // so the window is still opened for one account.
  if (account.empty()) account.swap(correspondent);
  DayNumber first = Model.Options.PeriodStart, last = DayNumber(Model.Options.PeriodEnd - 1);
  // A sub-period row narrows the dates to its own span; other rows use the whole period.
  if (row.Kind == rrSubPeriod) {
    first = row.Start;
    last = row.End;
  }
  OpenFundsMovementWindow(ShortStr(account), ShortStr(), ShortStr(correspondent), first, last, 0, 0);
}

int TRecordWindowView::RowCount() { return int(Model.Rows.size()); }

// Within what BuildLeads provides: transactions mode has at least the number and the date, the
// other layouts at least the date.
int TRecordWindowView::FixedColumnCount() { return Model.TransactionsMode ? 2 : 1; }

// The same condition as threeLines in RowItems; change both together, or the header texts and the
// line count disagree.
int TRecordWindowView::HeaderLineCount() { return Model.AccountsAsRows() && (Model.Flags() & rwBalances) ? 3 : 2; }

// A row takes one to three lines (a sum and its quantity, a date and its
// document).
uint16_t TRecordWindowView::RowLineRange() { return 0x0301; }

// A title in the options wins over the kind's default name. MakeRecordWindow uses this for the
// frame before a view exists, and GetTitle for the view, so the two agree.
ShortStr RecordWindowTitle(const TRecordWindowOptions& options) {
  ShortStr title(CountedText(options.Title));
  if (title.Empty()) title = LoadResString(ZOFormDefaultNameId(options.Kind));
  const std::string_view accounts = CountedText(options.Accounts);
  if (!accounts.empty()) title = ZOFormCaption(title, ShortStr(accounts));
  // The correspondent account as the other account windows name it.
  return AccountWindowTitle(title, ShortStr(CountedText(options.SecondCode)));
}

ShortStr TRecordWindowView::GetTitle() { return RecordWindowTitle(Model.Options); }

// Builds one row's cells, leads first and then one for each model column, with empty cells kept so
// that positions match the header. kHeaderRow gives the header, a row outside the model nullptr.
// The caller frees the list.
TStringValueNode* TRecordWindowView::RowItems(int row) {
  std::vector<std::pair<std::string, int32_t>> cells;
  const auto& columns = Model.Columns;
  if (row == kHeaderRow) {
    const bool threeLines = Model.AccountsAsRows() && (Model.Flags() & rwBalances);
    for (TLead lead : Leads) {
      switch (lead) {
        // Width and tc flags share one number, so a width must stay below the flag bits.
        case TLead::Number: cells.push_back({ResText(kTextNumber), NumberWidth | tcCentre}); break;
        case TLead::Name:
          // The name column takes the room left unless the option fixes it.
          cells.push_back({ResText(Model.TransactionsMode ? kTextComment : kTextName),
                           NameWidth | tcCentre | (Model.Options.NameColumn != 2 ? tcStretch : 0)});
          break;
        case TLead::Code: cells.push_back({ResText(kTextCode), CodeWidth | tcCentre}); break;
        case TLead::Date: cells.push_back({ResText(kTextDate), DateWidth | tcCentre}); break;
      }
    }
    for (size_t c = 0; c < columns.size(); ++c) {
      const TRecordColumn& column = columns[c];
      std::string text;
      switch (column.Kind) {
        case rcOpeningDebit:
        case rcOpeningCredit:
        case rcClosingDebit:
        case rcClosingCredit: {
          // Relies on the order of the rc values: both opening kinds must come before both closing
          // kinds.
          const bool opening = column.Kind <= rcOpeningCredit;
          const bool debit = column.Kind == rcOpeningDebit || column.Kind == rcClosingDebit;
          text = ResText(kTextBalance);
          // The middle line tells opening from closing, giving balance, opening, debit; otherwise
          // the header has just balance and debit.
          if (threeLines) text += "\r\n" + ResText(opening ? kTextOpening : kTextClosing);
          text += "\r\n" + ResText(debit ? kTextDebit : kTextCredit);
          break;
        }
        case rcDebitCorrespondent: text = ResText(kTextDebitFrom) + "\r\n" + column.Code; break;
        case rcCreditCorrespondent: text = ResText(kTextCreditTo) + "\r\n" + column.Code; break;
        case rcTotalDebit: text = ResText(kTextTotal) + "\r\n" + ResText(kTextDebit); break;
        case rcTotalCredit: text = ResText(kTextTotal) + "\r\n" + ResText(kTextCredit); break;
      }
      cells.push_back({text, MatrixColumnWidth(c) | tcCentre});
    }
    return Cells(cells);
  }
  if (row < 0 || row >= RowCount()) return nullptr;
  const TRecordRow& r = Model.Rows[size_t(row)];
  for (TLead lead : Leads) {
    std::string text;
    int32_t value = 0;
    switch (lead) {
      case TLead::Number:
        // Record numbers count from 0 in the model and from 1 on screen.
        if (r.Kind == rrTransaction) text = std::to_string(r.RecordNumber + 1);
        value = tcRight;
        break;
      case TLead::Name:
        if (r.Kind == rrTransaction) {
          text = r.Comment;
        } else if (r.Kind == rrAccount && PlScetTable) {
          // Without the chart table the name stays blank.
          text = AccountDisplayOrCode(*PlScetTable, r.Code).Str();
        }
        break;
      case TLead::Code:
      case TLead::Date: {
        // The rows' labels stand in the code column, or the date column
        // where there is none.
        const bool codeHere =
            lead == TLead::Code ||
            (lead == TLead::Date && std::find(Leads.begin(), Leads.end(), TLead::Code) == Leads.end());
        // The three label kinds are tested before the plain code. Otherwise a heading or an
        // account total in the code column would show its bare code without the words. When there
        // is a code column, the date column of these rows stays empty.
        if (r.Kind == rrGrandTotal) {
          if (codeHere) text = ResText(kTextTotal);
        } else if (r.Kind == rrHeading) {
          if (codeHere) text = ResText(kTextAccountsWord) + " " + r.Code;
        } else if (r.Kind == rrAccountTotal) {
          if (codeHere) text = ResText(kTextTotal) + " " + ResText(kTextOfAccount) + " " + r.Code;
        } else if (lead == TLead::Code) {
          text = r.Code;
        } else if (r.Kind == rrSubPeriod) {
          ShortStr caption;
          PeriodCaptionByKind(r.Start, r.End, Model.Options.PeriodStep, caption);
          text = caption.Str();
        } else if (r.Kind == rrTransaction) {
          text = DateText(r.Start);
          // The document goes on a second line, and only when the journal's display option asks
          // for it.
          if ((JournalDisplayOptions() & kJournalShowDocument) && !r.Document.empty()) text += "\r\n" + r.Document;
        }
        value = tcRight;
        break;
      }
    }
    cells.push_back({text, value});
  }
  // Opening and heading rows fill only the closing balance columns; their other cells stay blank
  // even if the model holds a sum there.
  const bool onlyBalances = r.Kind == rrOpening || r.Kind == rrHeading;
  for (size_t c = 0; c < columns.size(); ++c) {
    const TRecordCell* cell = Model.Cell(row, int(c));
    const uint8_t kind = columns[c].Kind;
    const bool balance = kind == rcClosingDebit || kind == rcClosingCredit;
    const bool correspondent = kind == rcDebitCorrespondent || kind == rcCreditCorrespondent;
    std::string text;
    bool negative = false;
    // A zero sum is left blank unless the row has a quantity to show: sum 0 with quantity 5 still
    // prints both lines.
    if (cell && (!onlyBalances || balance) &&
        (cell->Sum != 0 || (r.HasQuantities && cell->Quantity != 0))) {
      text = ValueText(*cell, r);
      negative = cell->Sum < 0 || (r.HasQuantities && cell->Quantity < 0);
    }
    // Only an empty cell carries the column's width; one with text passes 0. Red is added when
    // either the sum or the quantity is negative, even if the other is positive.
    cells.push_back({text, (text.empty() ? MatrixColumnWidth(c) : 0) | (correspondent ? 0 : tcBlue) | tcRight |
                               (negative ? tcRed : 0)});
  }
  return Cells(cells);
}

// Returns how many numbers the cell gives: 0 without a cell, 1 for the sum, 2 with a quantity.
// Outputs beyond that count are not written, so the caller must go by the result.
int TRecordWindowView::NumericValue(int column, int row, double& first, double& second) {
  const int matrixColumn = column - int(Leads.size());
  const TRecordCell* cell = Model.Cell(row, matrixColumn);
  if (!cell) return 0;
  // Sums are held in hundredths: 12345 becomes 123.45.
  first = double(cell->Sum) / 100.0;
  if (row >= 0 && row < RowCount() && Model.Rows[size_t(row)].HasQuantities) {
    second = cell->Quantity;
    return 2;
  }
  return 1;
}

// The common report commands get the first chance. A command set to 0 counts as done, so each case
// here clears it, and what is not known here goes on to the base class.
void TRecordWindowView::DoCommand(uint16_t& command) {
  ReportWindowCommand(this, command);
  switch (command) {
    case 0: return;
    case cmRecordWindowOpenCell:
      OpenCurrentCell();
      command = 0;
      return;
    case cmRecordWindowLegalRef:
      if (TableViewTitleFlag(this) && AccountWindowShell.LegalRefOpen) AccountWindowShell.LegalRefOpen(GetCaption());
      command = 0;
      return;
    case cmRecordWindowRefresh:
      // With KeepOnRefresh the command is consumed without reloading, so the window keeps its
      // data; cmRecordWindowReload reloads regardless.
      if (!Model.Options.KeepOnRefresh) TableViewReload(this);
      command = 0;
      return;
    case cmRecordWindowReload:
      TableViewReload(this);
      command = 0;
      return;
    default: TReportWindow::DoCommand(command); return;
  }
}

bool TRecordWindowView::CommandEnabled(uint16_t command) {
  switch (command) {
    // The total row too: its cells open like the others.
    case cmRecordWindowOpenCell: return CurRow >= 0 && CurRow < RowCount();
    case cmRecordWindowLegalRef: return TableViewTitleFlag(this);
    case cmRecordWindowRefresh:
    case cmRecordWindowReload:
    // Printing is enabled here without asking the base class.
    case cmPrint:
    case cmPrintPreview:
    case cmPrintNow: return true;
    default: return TReportWindow::CommandEnabled(command);
  }
}

// ---------------------------------------------------------------- opening --

TTableWindow* OpenRecordWindow(const TRecordWindowOptions& options) { return MakeRecordWindow(nullptr, options); }

// Creates the frame, which makes its view through the callback, and then the window handle.
// Returns nullptr on failure, leaving the caller nothing to dispose of.
TTableWindow* MakeRecordWindow(TWindowBase* parent, const TRecordWindowOptions& options) {
  const std::string title = RecordWindowTitle(options).Str();
  // The callback captures the options by value, so it does not depend on the caller's object
  // staying alive.
  auto* window = TTableWindow::Create<TMadeTableWindow>(
      parent, twPlain, nullptr, title.c_str(), [options](TTableWindow& frame, void*) -> TTableView* {
        // If memory runs out the frame's creation receives nullptr instead of an exception.
        return new (std::nothrow) TRecordWindowView(&frame, options);
      });
  if (!window) return nullptr;
  if (options.Kind < kZOFormWindowKinds) window->HelpIdValue = kKindHelp[options.Kind];
  if (!window->CreateHandle()) {
    DisposeObject(window);
    return nullptr;
  }
  return window;
}

// Turns the saved form of a kind into options and opens the window. A kind out of range, a missing
// hook or form, or a cancelled dialog gives nullptr.
TTableWindow* OpenRecordWindowByKind(const ShortStr& code, const ShortStr& secondCode, DayNumber start,
                                     DayNumber end, int kind, bool editFirst, bool restoreFilter,
                                     bool keepOnRefresh) {
  if (kind < 0 || kind >= kZOFormWindowKinds || !ZOFormShellHooks.DefaultForm) return nullptr;
  TZOForm* saved = ZOFormShellHooks.DefaultForm(kind);
  if (!saved) return nullptr;
  // The window is built from a copy: an account named by a choice or by
  // another program (a link topic) never becomes the user's saved form;
  // only what the user confirms in the dialog does.
  TZOForm form = *saved;
  // Set before the dialog so that the user sees this account there; an empty code keeps the saved
  // accounts.
  if (!code.Empty()) form.Accounts = code;
  if (editFirst) {
    // Cancelling returns before the copy back, so the saved form is unchanged.
    if (!EditObjectByKind(nullptr, &form, kind, false)) return nullptr;
    *saved = form;
  }
  TRecordWindowOptions options;
  ZOFormToShellViewParams(&form, options);
  // The caller's period, correspondent and flags are set after the form's conversion, so they have
  // the last word.
  options.PeriodStart = start;
  options.PeriodEnd = end;
  SetCountedText(options.SecondCode, secondCode.View());
  options.RestoreFilter = restoreFilter ? 1 : 0;
  options.KeepOnRefresh = keepOnRefresh ? 1 : 0;
  return OpenRecordWindow(options);
}

namespace {

// Always shows the dialog first, and leaves the accounts to the saved form. Without the shell's
// hook both dates stay 0.
void OpenKindOverWorkingPeriod(int kind) {
  DayNumber start = 0, end = 0;
  if (ZOFormShellHooks.WorkingPeriod) ZOFormShellHooks.WorkingPeriod(start, end);
  OpenRecordWindowByKind(ShortStr(), ShortStr(), start, end, kind, true, false, false);
}

}  // namespace

// Entries without parameters, one for each kind from 0 to 4; the number selects the saved form,
// the default title and the help context.
void OpenRecordWindowKind0() { OpenKindOverWorkingPeriod(0); }
void OpenRecordWindowKind1() { OpenKindOverWorkingPeriod(1); }
void OpenRecordWindowKind2() { OpenKindOverWorkingPeriod(2); }
void OpenRecordWindowKind3() { OpenKindOverWorkingPeriod(3); }
void OpenRecordWindowKind4() { OpenKindOverWorkingPeriod(4); }
