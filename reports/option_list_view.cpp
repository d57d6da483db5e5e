// Record list views: commands by option bits, their enabled states and the
// row transfer.
#include "reports/option_list_view.h"

#include <cstring>

#include "reports/choice_dialog.h"
#include "ui/dialog.h"
#include "ui/message.h"
#include "ui/record_item.h"

// Turns option bits into table style bits. With olAdd alone the view gets both line styles, the
// row cursor and the append row; adding olKeepColumn removes the row cursor, so single columns can
// be current.
uint16_t OptionListStyle(uint32_t options) {
  uint16_t style = tvsVertLines | tvsHorzLines;
  if (!(options & olKeepColumn)) style |= tvsRowCursor;
  if (options & olAdd) style |= tvsAppendRow;
  return style;
}

TOptionListView::TOptionListView(TWindowBase* parent, uint32_t options)
    : TListTableView(parent, OptionListStyle(options)), Options(options) {}

// The toggle state is remembered only by views that offer the toggle; others leave the remembered
// value alone.
TOptionListView::~TOptionListView() {
  if (Options & olToggle) SetRememberedToggle((Options & olToggleOn) != 0);
}

bool TOptionListView::IsOptionCommand(uint16_t command) {
  switch (command) {
    case cmListModify:
    case cmListAdd:
    case cmListChoose:
    case cmListSelectAll:
    case cmListUnselect:
    case cmListToggle:
    case cmList175:
    case cmList176:
    case cmCut:
    case cmCopy:
    case cmListPaste:
    case cmListDelete: return true;
    default: return false;
  }
}

// The position is taken from the view as it stands, but its column is set back to FirstColumn, so
// the current column is not kept.
TTablePosition* TOptionListView::SaveLevelPosition() {
  auto* position = new TTablePosition(this);
  position->Column = position->FirstColumn;
  return position;
}

bool TOptionListView::HasRows() { return RowCount() > 0; }
bool TOptionListView::CurrentRowInside() { return CurRow >= 0 && CurRow < RowCount(); }

// The option commands are consumed here whether or not their bit is set;
// other commands keep the view's routing.
void TOptionListView::OnCommand(TMessage& msg) {
  uint16_t command = msg.WParamLo();
  // Menu and accelerator commands arrive with LParam 0, and a button click with a zero high word.
  // A control's notification with another code fails both tests and goes to the base class, even
  // if its id equals an option command.
  if ((msg.LParam == 0 || HIWORD(msg.WParam) == 0) && IsOptionCommand(command)) {
    DoCommand(command);
    msg.Result = 0;
    return;
  }
  TListTableView::OnCommand(msg);
}

void TOptionListView::DoCommand(uint16_t& command) {
  // Select all is settled before the shared handling below and never reaches it. It is consumed
  // even when olSelect is not set.
  if (command == cmListSelectAll) {
    if (Options & olSelect) RunAction(command);
    command = 0;
    return;
  }
  if (!IsOptionCommand(command)) {
    ReportWindowCommand(this, command);
    return;
  }
  // The report windows' shared handling first (cut and copy also put the
  // selected cells on the clipboard as text), then the option's own action.
  uint16_t shared = command;
  // The shared handler receives a copy because it may set its argument to 0; RunAction still needs
  // the original command number.
  ReportWindowCommand(this, shared);
  RunAction(command);
  command = 0;
}

// The menu's command set is switched off during the action and on again afterwards. Every case
// therefore leaves by break; an early return would leave the set inactive. A view without a
// command set gives null, and both calls are skipped.
void TOptionListView::RunAction(uint16_t command) {
  TViewCommandSet* set = MenuCommandSet();
  if (set) set->Deactivate();
  switch (command) {
    // Commands that change records run only with their right; without it
    // they are still consumed.
    case cmListModify:
      if (Options & olModify) EditCurrent(false);
      break;
    case cmListAdd:
      if (Options & olAdd) EditCurrent(true);
      break;
    case cmListChoose:
      // With the toggle off, choosing a row tells the host. With it on, the row is opened instead:
      // through OpenSpecial if one of the view's items is of kind 8, otherwise through
      // EditCurrent.
      if (!(Options & olToggleOn)) {
        TableViewNotifyHost(this);
      } else {
        bool special = false;
        for (int i = 0; Items && i < Items->Count; ++i) {
          auto* item = dynamic_cast<TRecordItem*>(static_cast<TRootObject*>(Items->ItemAt(i)));
          if (item && item->Kind() == 8) special = true;
        }
        if (special)
          OpenSpecial();
        else
          EditCurrent(false);
      }
      break;
    case cmCut:
      if (Options & olDelete) CutRecords();
      break;
    case cmCopy: CopyRecords(); break;
    case cmListPaste:
      if (Options & olAdd) PasteRecords();
      break;
    case cmListDelete:
      if (Options & olDelete) DeleteRecords();
      break;
    case cmListSelectAll:
      if (Options & olSelect) SelectRows(true);
      break;
    case cmListUnselect:
      if (Options & olSelect) SelectRows(false);
      break;
    case cmListToggle:
      // Only the state bit is flipped; olToggle, which grants the command, stays set. The
      // destructor later saves the resulting state.
      if (Options & olToggle) Options ^= olToggleOn;
      break;
    case cmList175:
      if (Options & olCommand175) Command175();
      break;
    case cmList176:
      if (Options & olCommand176) Command176();
      break;
    default: break;
  }
  if (set) set->Activate();
}

bool TOptionListView::CommandEnabled(uint16_t command) {
  const bool rowHere = HasRows() && CurrentRowInside();
  switch (command) {
    case cmListModify: return rowHere && (Options & olModify);
    case cmListAdd: return (Options & olAdd) != 0;
    case cmListSelectAll:
    case cmListUnselect: return (Options & olSelect) != 0;
    case cmListToggle:
      // Asking whether the toggle is enabled also brings its menu check mark up to date, so the
      // mark follows Options without a separate call.
      if (TViewCommandSet* set = MenuCommandSet()) set->CheckMenuItemDeep(cmListToggle, (Options & olToggleOn) != 0);
      return (Options & olToggle) != 0;
    case cmList175: return (Options & olCommand175) != 0;
    case cmList176: return (Options & olCommand176) != 0;
    case cmCut: return rowHere && (Options & olDelete) && CanCut();
    case cmListPaste: return (Options & olAdd) && CanPaste();
    case cmListDelete: return rowHere && (Options & olDelete);
    case cmPrint:
    case cmPrintPreview:
    case cmPrintNow: return true;
    default: return TListTableView::CommandEnabled(command);
  }
}

// ---- transfer ----

uint16_t TOptionListView::DataSize() { return sizeof(int32_t); }

void TOptionListView::GetData(void* buffer) {
  // An empty list is reported as row -1, which keeps it apart from row 0.
  int32_t row = HasRows() ? CurRow : -1;
  std::memcpy(buffer, &row, sizeof row);
  if (Options & olKeepColumn) RememberItemText(ItemText(CurColumn));
}

// Goes to the transferred row, then may scroll and start a command. Both need a window handle, so
// before the window exists only the row is set.
void TOptionListView::SetData(void* buffer) {
  int32_t row = 0;
  std::memcpy(&row, buffer, sizeof row);
  TableViewGoTo(this, (Options & olKeepColumn) ? CurColumn : 0, row);
  if (!(Options & olNoHost) && HWnd) {
    int visible = RowsPerPage;
    if (auto* dialog = dynamic_cast<TChoiceDialog*>(WindowObjectFromHandle(TableViewFrame(this))))
      visible = dialog->VisibleRowCount;
    // Scrolls one line further when the row is the last visible one or lies below it. With TopRow
    // 10 and 20 visible rows, row 29 gives 30 >= 30 and scrolls, while row 28 gives 29 and does
    // not.
    if (CurRow + 1 >= visible + TopRow) PostMessageA(HWnd, WM_VSCROLL, SB_LINEDOWN, 0);
  }
  if (!HWnd) return;
  // The commands are posted, so they run from the message loop after this transfer has returned.
  // Each needs its right besides the posting bit. LParam 0 makes OnCommand take them for menu
  // commands.
  if ((Options & olPostAdd) && (Options & olAdd)) PostMessageA(HWnd, WM_COMMAND, cmListAdd, 0);
  if ((Options & olPostModify) && (Options & olModify)) PostMessageA(HWnd, WM_COMMAND, cmListModify, 0);
  if ((Options & olPostDelete) && (Options & olDelete)) PostMessageA(HWnd, WM_COMMAND, cmListDelete, 0);
}

// ---- host ----

ShortStr TOptionListView::HostTitle() {
  if (Options & olNoHost) return {};
  // The host is found through the window that frames the table. If that is not a TDialog, the
  // title is empty, and SetHostTitle likewise does nothing.
  auto* dialog = dynamic_cast<TDialog*>(WindowObjectFromHandle(TableViewFrame(this)));
  return dialog ? dialog->GetTitle() : ShortStr();
}

void TOptionListView::SetHostTitle(const ShortStr& text) {
  if (Options & olNoHost) return;
  if (auto* dialog = dynamic_cast<TDialog*>(WindowObjectFromHandle(TableViewFrame(this))))
    dialog->SetTitle(text.Str().c_str());
}

ShortStr TOptionListView::ListTitle() {
  if (!(Options & olListTitle)) return {};
  auto* list = dynamic_cast<TChoiceList*>(Parent);
  return list ? list->StoredTitle : ShortStr();
}

// ---- defaults ----

void TOptionListView::OpenSpecial() {}
void TOptionListView::DeleteRecords() {}
void TOptionListView::SelectRows(bool) {}
// Cut and paste stay disabled until a descendant overrides these checks, even if the option bits
// allow them.
bool TOptionListView::CanCut() { return false; }
void TOptionListView::CopyRecords() {}
// Copying must come first, since the records are gone after the deletion. Both steps are virtual,
// so a descendant that supplies them gets a working cut without overriding this method.
void TOptionListView::CutRecords() {
  CopyRecords();
  DeleteRecords();
}
bool TOptionListView::CanPaste() { return false; }
void TOptionListView::PasteRecords() {}
void TOptionListView::Command175() {}
void TOptionListView::Command176() {}
TViewCommandSet* TOptionListView::MenuCommandSet() { return nullptr; }
ShortStr TOptionListView::ItemText(int) { return {}; }
