/*
 * Shows one level of the chart of accounts as a table and moves between levels. CurrentCode and
 * AtTop say which account's sub-accounts are listed; AccountTreeFill walks the account table and
 * builds the sorted AccountRows from them. Entering a folder first saves the current place, both
 * in the base window's LevelStack and in entered_, and LoadData compares the two to restore the
 * place after a level is left. The free functions on the view do the searching and moving, and
 * reload once the place is set.
 */
#include "reports/account_tree_view.h"
#include "reports/account_window_shell.h"

#include <algorithm>
#include <new>

#include "accounting/account_codes.h"
#include "accounting/account_order.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/program_tables.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "ui/waiter.h"


namespace {

constexpr uint16_t kTextCheckingChart = 14018;
constexpr uint16_t kTextAccount = 14372;
constexpr uint16_t kTextNameColumn = 14400;
constexpr uint16_t kTextCodeColumn = 14401;
constexpr uint16_t cmLegalReference = 50016;
constexpr uint16_t kTreeStyle = tvsFolders | tvsRowCursor;
constexpr int32_t kHeaderCell = tcCentre | tcPixels | tcNoWrap;

// Code widths of 50 and names of 200 characters at most.
constexpr size_t kCodeLimit = kAccountCodeMax;
constexpr size_t kNameLimit = 200;

// Adds the styles every account tree has to those the caller asks for. The unloaded flag travels
// in the level word and becomes a window style here.
uint16_t ViewStyle(uint16_t levelWord, uint16_t style) {
  style |= kTreeStyle;
  if (levelWord & kTreeCreateUnloaded) style |= tvsCreateUnloaded;
  style |= AccountWindowGridStyle();
  return style;
}

// Equal names are ordered by code, so accounts sharing a name still have a fixed order.
bool RowBefore(const TAccountRow& a, const TAccountRow& b, bool byName) {
  if (byName) {
    const int names = a.Name.View().compare(b.Name.View());
    if (names != 0) return names < 0;
  }
  return CompareAccountCodes(a.Code.View(), b.Code.View()) < 0;
}

}  // namespace

// The low byte of levelWord is the deepest level and the bits above it are flags. An empty
// starting code means the top level, even if the options do not say so.
TAccountTreeView::TAccountTreeView(TWindowBase* parent, const TAccountTreeOptions& options, uint16_t levelWord,
                                   uint16_t style)
    : TReportWindow(parent, ViewStyle(levelWord, style)),
      CurrentCode(options.Code),
      AtTop(options.AtTop || options.Code.Empty()),
      Title(options.Title),
      DeepestLevel(uint8_t(levelWord & 0xFF)),
      AllLevels((levelWord & kTreeAllLevels) != 0),
      SortByName(FirstOption(kFirstSortByName)) {
  CurrentCode.CutAt(kCodeLimit);
  Title.CutAt(127);
}

int TAccountTreeView::RowFilter(TAccountRecord&, TAccountRow&) { return rfKeep; }
void TAccountTreeView::OpenAccount() {}
bool TAccountTreeView::NameColumnShown() { return true; }

// Gives null for a row outside the list, which the callers use as their only range check.
const TAccountRow* TAccountTreeView::RowAt(int row) const {
  return row >= 0 && size_t(row) < AccountRows.size() ? &AccountRows[size_t(row)] : nullptr;
}

// Key-down messages go to the key handler before anything else sees them.
bool TAccountTreeView::Dispatch(TMessage& msg) {
  if (msg.Message == WM_KEYDOWN) {
    OnKeyDown(msg);
    return true;
  }
  return TReportWindow::Dispatch(msg);
}

void TAccountTreeView::OnKeyDown(TMessage& msg) {
  const int key = int(msg.WParam);
  if (key >= '1' && key <= '9' && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
    const int wanted = key - '1';
    // Key 1 stands for level 0, and only levels above the listed one can be reached. Inside an
    // account whose level count is 1 the list shows level 2: Ctrl+1 and Ctrl+2 climb to levels 0
    // and 1, while Ctrl+3 does nothing but is still consumed.
    if (CodeLevelCount(CurrentCode.View()) >= wanted) AccountTreeLeaveToLevel(this, wanted);
    msg.Result = 0;
    return;
  }
  TReportWindow::OnKeyDown(msg);
}

ShortStr TAccountTreeView::GetTitle() {
  std::string title = Title.Str();
  if (!CurrentCode.Empty() && PlScetTable != nullptr) {
    title += "/" + LoadResString(kTextAccount).Str() + " " + AccountDisplayOrCode(*PlScetTable, CurrentCode.View()).Str();
  }
  ShortStr result(title);
  result.CutAt(127);
  return result;
}

int TAccountTreeView::RowCount() { return int(AccountRows.size()); }

// The code column stays when the view scrolls sideways.
int TAccountTreeView::FixedColumnCount() { return 1; }

TStringValueNode* TAccountTreeView::RowItems(int row) {
  const bool name = NameColumnShown();
  std::vector<std::pair<std::string, int32_t>> cells;
  if (row == kHeaderRow) {
    // The width shares one number with the format flags and is kept at 1 or more.
    cells.emplace_back(LoadResString(kTextCodeColumn).Str(), kHeaderCell | std::max(CodeWidth, 1));
    if (name) cells.emplace_back(LoadResString(kTextNameColumn).Str(), kHeaderCell | tcStretch | std::max(NameWidth, 1));
  } else {
    const TAccountRow* item = RowAt(row);
    if (item == nullptr) return nullptr;
    const int32_t colour = item->Group ? tcBlue : 0;
    // An analytic account adds green to its code cell only. For a group the blue and green flags
    // are combined.
    cells.emplace_back(item->Code.Str(), colour | ((item->Flags & kAccountAnalytic) ? tcGreen : 0));
    if (name) cells.emplace_back(item->Name.Str(), colour);
  }
  TListNode* list = nullptr;
  // Built from the last cell to the first, because each new node is linked in front of the list so
  // far. A cell whose node cannot be made is left out.
  for (size_t i = cells.size(); i-- > 0;)
    if (TListNode* node = NewStringValueNode(ShortStr(cells[i].first), cells[i].second, list)) list = node;
  return static_cast<TStringValueNode*>(list);
}

std::vector<std::string> TAccountTreeView::StatusItems() {
  std::vector<std::string> items;
  if (TableViewOnDataRow(this))
    if (auto account = AccountTreeCurrentAccount(this)) items.push_back(AccountDisplayText(*account).Str());
  std::vector<std::string> own = TReportWindow::StatusItems();
  items.insert(items.end(), own.begin(), own.end());
  return items;
}

// The base window shortens LevelStack when a level is left, and entered_ is then too long. With
// three places saved and one level left on the stack, two are popped and the view stands where the
// second was saved.
void TAccountTreeView::TakeBackLeftLevels() {
  while (entered_.size() > LevelStack.size()) {
    CurrentCode = entered_.back().Code;
    AtTop = entered_.back().AtTop;
    entered_.pop_back();
  }
}

bool TAccountTreeView::LoadData() {
  // Must come before the fill, which reads CurrentCode and AtTop.
  TakeBackLeftLevels();
  return AccountTreeFill(this);
}

bool TAccountTreeView::IsFolderRow(int row) {
  const TAccountRow* item = RowAt(row);
  return item != nullptr && item->Group;
}

TTablePosition* TAccountTreeView::SaveLevelPosition() {
  // The returned position has to reach LevelStack before the next LoadData, otherwise entered_ is
  // the longer one and the move is undone there.
  entered_.push_back({CurrentCode, AtTop});
  return new TAccountTreeLevel(this, CurrentCode, AtTop);
}

bool TAccountTreeView::EnterFolder(int row) {
  const TAccountRow* item = RowAt(row);
  if (item == nullptr || !item->Group) {
    // SaveLevelPosition has already run for this attempt, so its entry is taken back when the row
    // is no folder. Calling this without that save would drop another level's entry, or pop an
    // empty list.
    entered_.pop_back();
    return false;
  }
  CurrentCode = item->Code;
  AtTop = false;
  return true;
}

// Type-ahead looks in the code column, then in the name column.
TSearchPosition TAccountTreeView::SearchStart() { return {0, 0, 0}; }

bool TAccountTreeView::SearchWraps() { return NameColumnShown(); }

// Moves the search on once, from the code column to the name column. Without a name column the
// codes are all there is to search.
bool TAccountTreeView::SearchNextPart(TSearchPosition& position) {
  if (!NameColumnShown() || position.Column != 0) return false;
  position = {1, 0, 0};
  return true;
}

void TAccountTreeView::DoCommand(uint16_t& command) {
  switch (command) {
    case cmOpenRow:
      if (TableViewIsEmbedded(this)) {
        // In a dialog the row is not opened; the host is told, and only if the row's account can
        // be read.
        if (AccountTreeCurrentAccount(this)) TableViewNotifyHost(this);
      } else {
        OpenAccount();
      }
      command = 0;
      return;
    case cmOpenSecond:
      if (TableViewIsEmbedded(this)) {
        auto account = AccountTreeCurrentAccount(this);
        // The second way of opening reaches the host for groups only. Outside a dialog the command
        // is consumed without effect.
        if (account && AccountIsGroup(*account)) TableViewNotifyHost(this);
      }
      command = 0;
      return;
    case cmLegalReference:
      OpenLegalReferenceAt(HWnd);
      command = 0;
      return;
    default:
      TReportWindow::DoCommand(command);
  }
}

bool TAccountTreeView::CommandEnabled(uint16_t command) {
  switch (command) {
    case cmOpenRow:
    case cmOpenSecond:
      return TableViewOnDataRow(this);
    case cmLegalReference:
      return true;
    default:
      return TReportWindow::CommandEnabled(command);
  }
}

std::unique_ptr<TAccountRecord> TAccountTreeView::ListCurrentAccount() { return AccountTreeCurrentAccount(this); }

bool TAccountTreeView::ListGoToCode(const ShortStr& code) {
  // AccountTreeGoToCode can only go down, so a code outside this branch needs a climb to the top
  // first. So does CurrentCode itself: its row is one level up, not among its own sub-accounts.
  if (!AccountCodeInBranch(code.View(), CurrentCode.View()) || code == CurrentCode) AccountTreeLeaveToLevel(this, 0);
  AccountTreeGoToCode(this, code);
  const TAccountRow* item = RowAt(CurRow);
  return item != nullptr && item->Code == code;
}

// ---- fill and navigation -------------------------------------------------------

bool AccountTreeFill(TAccountTreeView* view) {
  // Widths start from the headings and grow with the rows, so a heading fits even over an empty
  // list.
  view->CodeWidth = TableViewTextWidth(view, LoadResString(kTextCodeColumn));
  view->NameWidth = TableViewTextWidth(view, LoadResString(kTextNameColumn));
  // Cleared before the table is checked, so a failed load shows no rows of the previous level.
  view->AccountRows.clear();
  if (PlScetTable == nullptr) return false;
  // The top level is in code order whatever the option says; names order only the levels below.
  const bool byName = view->SortByName && !view->AtTop;
  const int level = AccountTreeLevel(view);
  // The deleter disposes of the progress window on every way out of the function.
  std::unique_ptr<TWaiter, void (*)(TWaiter*)> waiter(
      ShowWaiter(int32_t(PlScetTable->GetRecordCount()), kTextCheckingChart, 0x2002),
      [](TWaiter* w) { DisposeObject(w); });
  int32_t visited = 0;
  const std::string code = view->AtTop ? std::string() : view->CurrentCode.Str();
  const int32_t walked = ForEachSubAccount(
      *PlScetTable, code,
      [&](TCatalogRecord& record) {
        WaiterStep(waiter.get(), ++visited);
        auto* account = dynamic_cast<TAccountRecord*>(&record);
        // False goes on to the next record and true ends the walk, so a record that is no account
        // is merely skipped.
        if (account == nullptr) return false;
        const int depth = CodeLevelCount(account->Code.View());
        // The listed level is taken, and with AllLevels the deeper ones below DeepestLevel. At
        // level 1 with DeepestLevel 3, depths 1 and 2 are taken and 3 is not.
        const bool taken =
            depth == level || (view->AllLevels && level < depth && depth < int(view->DeepestLevel));
        if (!taken) return false;
        TAccountRow row;
        row.Code = account->Code;
        row.Code.CutAt(kCodeLimit);
        row.Name = AccountNameOneLine(*account);
        row.Name.CutAt(kNameLimit);
        row.Flags = account->Flags;
        row.Group = AccountIsGroup(*account);
        // The filter gets the finished row and can still change it; widths and sorting come
        // afterwards and use what it left.
        const int answer = view->RowFilter(*account, row);
        if (answer == rfStop) return true;
        if (answer != rfKeep) return false;
        view->CodeWidth = std::max(view->CodeWidth, TableViewTextWidth(view, row.Code));
        view->NameWidth = std::max(view->NameWidth, TableViewTextWidth(view, row.Name));
        // Each row goes in at its sorted place, after any equal ones, so the list is in order at
        // every step and needs no final sort.
        const auto at = std::upper_bound(view->AccountRows.begin(), view->AccountRows.end(), row,
                                         [byName](const TAccountRow& a, const TAccountRow& b) {
                                           return RowBefore(a, b, byName);
                                         });
        view->AccountRows.insert(at, std::move(row));
        return false;
      },
      view->AllLevels ? kSubAccountsAll : kSubAccountsDirect);
  // A walk cut short, by the filter for instance, counts as a failed load, though the rows
  // gathered so far stay.
  return walked == kVisitedAll;
}

int AccountTreeLevel(TAccountTreeView* view) {
  // The top lists level 0. Inside an account whose level count is 0 the list shows level 1.
  return view->AtTop ? 0 : CodeLevelCount(view->CurrentCode.View()) + 1;
}

std::unique_ptr<TAccountRecord> AccountTreeRowAccount(TAccountTreeView* view, int row) {
  const TAccountRow* item = view->RowAt(row);
  if (item == nullptr || PlScetTable == nullptr) return nullptr;
  // Rows keep only a few fields, so the full record is read from the table again. The result is
  // null if the code is no longer found.
  return FindAccountInTable(*PlScetTable, item->Code.View());
}

std::unique_ptr<TAccountRecord> AccountTreeCurrentAccount(TAccountTreeView* view) {
  return AccountTreeRowAccount(view, view->CurRow);
}

bool AccountTreeFindRow(TAccountTreeView* view, const ShortStr& code) {
  for (size_t i = 0; i < view->AccountRows.size(); ++i)
    if (view->AccountRows[i].Code == code) {
      TableViewGoTo(view, 0, int(i));
      return true;
    }
  // When the code is not listed the cursor stays where it is.
  return false;
}

void AccountTreeGoToCode(TAccountTreeView* view, const ShortStr& code) {
  for (int i = AccountTreeLevel(view); PlScetTable != nullptr; ++i) {
    const std::string prefix = CodeLevelPrefix(code.View(), i);
    // Stops at the code itself, so that its row is listed rather than entered, and at the first
    // prefix with no account. From the top, a code reaching level 2 enters its level 0 and level 1
    // prefixes and then stops.
    if (prefix == code.View() || prefix.empty() || !FindAccountInTable(*PlScetTable, prefix)) break;
    // The place is saved before CurrentCode changes, as SaveLevelPosition records the current
    // values.
    TableViewPushLevel(view, view->SaveLevelPosition());
    view->CurrentCode = ShortStr(prefix);
    view->AtTop = false;
  }
  view->FirstColumn = view->TopRow = 0;
  // One reload serves all the levels entered. LevelStack and entered_ have grown equally, so
  // LoadData takes nothing back.
  TableViewReload(view);
  AccountTreeFindRow(view, code);
}

// Leaves the levels entered from here; a view opened deeper than the
// levels it entered goes straight to the wanted level's code.
void AccountTreeLeaveToLevel(TAccountTreeView* view, int level) {
  while (AccountTreeLevel(view) > level && !view->LevelStack.empty()) TableViewLeaveLevel(view);
  if (AccountTreeLevel(view) > level) {
    // Level n lists the sub-accounts of a level n - 1 account: for level 2 the code is cut to its
    // level 1 prefix. An empty prefix means the top.
    view->CurrentCode = ShortStr(CodeLevelPrefix(view->CurrentCode.View(), level - 1));
    view->AtTop = view->CurrentCode.Empty();
    // The old cursor and scroll place belong to another list, so they are reset before the reload.
    view->CurColumn = view->CurRow = view->FirstColumn = view->TopRow = 0;
    TableViewReload(view);
  }
}

// ---- the dialog page ------------------------------------------------------------

TAccountTreePage::TAccountTreePage(TWindowBase* parent, uint8_t kind, const char* title,
                                   TAccountTreeOptions options, uint16_t levelWord)
    : TTableWindow(parent, kind, title), options_(std::move(options)), levelWord_(levelWord) {}

TTableView* TAccountTreePage::MakeTableView(void*) {
  // No extra style is passed; the constructor adds the common ones.
  return new (std::nothrow) TAccountTreeView(this, options_, levelWord_, 0);
}

TAccountTreePage* CreateAccountTreePage(TWindowBase* dialog, const TAccountTreeOptions& options, uint16_t levelWord) {
  return TTableWindow::CreateEmbedded<TAccountTreePage>(dialog, nullptr, options, levelWord);
}

void AccountTreePageGoToCode(TAccountTreePage* page, const ShortStr& code) {
  // A missing page is accepted, and so is a page without a tree; both leave everything as it was.
  TAccountTreeView* view = page != nullptr ? page->Tree() : nullptr;
  if (view == nullptr) return;
  // Climbs to the top first, since the code may lie in another branch and the next call only goes
  // down.
  AccountTreeLeaveToLevel(view, 0);
  AccountTreeGoToCode(view, code);
}
