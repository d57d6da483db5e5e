// The list view of the journal-order forms and its windows: the list
// window and the chooser.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "reports/account_window_shell.h"
#include "reports/record_window.h"
#include "reports/table_window.h"
#include "reports/zo_form_window.h"
#include "ui/dialog_utils.h"
#include "ui/message.h"
#include "ui/select_dialog.h"

namespace {

// Shows the program's forms as a two-level list: level 0 has the kinds in use, level 1 the forms
// of the kind entered. LoadData fills Kinds or Entries for the current level, and the row methods
// read from these, so a changed ZOFormList needs a reload before rows are used again. Changes made
// here set Modified and post cmZOFormsChanged, on which a view reloads. The same view serves the
// list window and, embedded, the chooser, whose result is an index into ZOFormList that
// ChooseZOForm turns into a record window.
enum : uint16_t {
  kTextListTitle = 14490,
  kTextColumnName = 14400,
  kTextColumnPeriod = 14521,
  kTextColumnAccounts = 14493,
  kTextColumnKind = 14496,
  kTextAskDelete = 14494,
  kTextDeleteKind = 14495,
};

// Width values of the header cells (characters and alignment bits).
constexpr int32_t kWideColumn = 0x50050;
constexpr int32_t kNameColumn = 0x5003C;
constexpr int32_t kPeriodColumn = 0x1000D;
constexpr int32_t kAccountsColumn = 0x10014;

constexpr uint16_t kListStyle = 0x0370;
constexpr int kChooserColumns = 60;

TStringValueNode* Cells(std::initializer_list<std::pair<ShortStr, int32_t>> cells) {
  TListNode* list = nullptr;
  // Nodes are added in front, so the cells are taken from last to first to come out in column
  // order.
  for (auto cell = std::rbegin(cells); cell != std::rend(cells); ++cell) {
    TListNode* next = NewStringValueNode(cell->first, cell->second, list);
    if (!next) {
      // When a node cannot be made, the cells built so far are freed, so the caller gets a whole
      // row or none.
      ListFreeAll(list);
      return nullptr;
    }
    list = next;
  }
  return static_cast<TStringValueNode*>(list);
}

// Takes indexes into ZOFormList, not names. The bytes are compared unsigned, as Insert does, so
// rows and list follow the same order of names. A missing form is before nothing.
bool FormNameBefore(int a, int b) {
  const TZOForm* x = ZOFormList.At(a);
  const TZOForm* y = ZOFormList.At(b);
  if (!x || !y) return false;
  const uint8_t* p = x->Name.Raw() + 1;
  const uint8_t* q = y->Name.Raw() + 1;
  return std::lexicographical_compare(p, p + x->Name.Length(), q, q + y->Name.Length());
}

}  // namespace

TZOFormTable::TZOFormTable(TWindowBase* parent, bool embedded) : TReportWindow(parent, kListStyle), Embedded(embedded) {
  EnableTransfer();
}

const char* TZOFormTable::SettingsSection() { return "ZOFormTable"; }

// Turns the current row into an index of ZOFormList. It is -1 at the level of kinds, without a
// valid row, or when the list has no entry at that index.
int TZOFormTable::CurrentEntryIndex() {
  if (TableViewLevel(this) != 1 || CurRow < 0 || CurRow >= int(Entries.size())) return -1;
  const int index = Entries[size_t(CurRow)];
  return ZOFormList.At(index) ? index : -1;
}

bool TZOFormTable::LoadData() {
  Kinds.clear();
  Entries.clear();
  try {
    if (TableViewLevel(this) == 0) {
      for (int i = 0; i < ZOFormList.Count(); ++i) {
        const uint16_t kind = ZOFormList.At(i)->Kind;
        // Keeps Kinds sorted and free of repeats: forms of the kinds 3, 0, 3 give the rows 0 and
        // 3.
        auto place = std::lower_bound(Kinds.begin(), Kinds.end(), kind);
        if (place == Kinds.end() || *place != kind) Kinds.insert(place, kind);
      }
    } else {
      for (int i = 0; i < ZOFormList.Count(); ++i)
        if (ZOFormList.At(i)->Kind == CurrentKind) Entries.push_back(uint16_t(i));
      // The properties dialog renames a form without moving it in the list, so the rows are sorted
      // by the names as they are now. Equal names keep their list order.
      std::stable_sort(Entries.begin(), Entries.end(), FormNameBefore);
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory while the rows are built is reported as a failed load and does not
    // leave this method as an exception.
    return false;
  }
  return RegisterReportWindow(this);
}

int TZOFormTable::RowCount() { return int(TableViewLevel(this) == 0 ? Kinds.size() : Entries.size()); }

TStringValueNode* TZOFormTable::RowItems(int row) {
  const bool kinds = TableViewLevel(this) == 0;
  // The header comes first, ahead of the test that turns away negative rows. Its number of cells
  // must match the rows below: one for kinds and for the embedded list, three otherwise.
  if (row == kHeaderRow) {
    if (kinds) return Cells({{LoadResString(kTextColumnKind), kWideColumn}});
    if (Embedded) return Cells({{LoadResString(kTextColumnName), kWideColumn}});
    return Cells({{LoadResString(kTextColumnName), kNameColumn},
                  {LoadResString(kTextColumnPeriod), kPeriodColumn},
                  {LoadResString(kTextColumnAccounts), kAccountsColumn}});
  }
  if (row < 0) return nullptr;
  if (kinds) {
    if (row >= int(Kinds.size())) return nullptr;
    return Cells({{ZOFormKindName(Kinds[size_t(row)]), 0}});
  }
  if (row >= int(Entries.size())) return nullptr;
  const TZOForm* entry = ZOFormList.At(Entries[size_t(row)]);
  if (!entry) return nullptr;
  // The chooser has a single column, so the accounts are put into the caption beside the name.
  if (Embedded) return Cells({{ZOFormCaption(entry->Name, entry->Accounts), 0}});
  return Cells({{entry->Name, 0}, {ZOFormPeriodKindName(entry->PeriodKind), 0}, {entry->Accounts, 0}});
}

ShortStr TZOFormTable::GetTitle() {
  ShortStr title = LoadResString(kTextListTitle);
  if (TableViewLevel(this) == 1) {
    title += " / ";
    title += ZOFormKindName(CurrentKind).View();
  }
  return title;
}

bool TZOFormTable::IsFolderRow(int row) { return TableViewLevel(this) == 0 && row >= 0 && row < int(Kinds.size()); }

bool TZOFormTable::CanOpenCurrent() {
  if (TableViewLevel(this) == 0) {
    // Opening a kind means stepping into it. That is done here, and false tells the caller that no
    // form was picked.
    TableViewEnterLevel(this, CurRow);
    return false;
  }
  return true;
}

bool TZOFormTable::EnterFolder(int row) {
  if (row < 0 || row >= int(Kinds.size())) return false;
  // LoadData filters by this kind at level 1, so it must be set before the forms are loaded.
  CurrentKind = Kinds[size_t(row)];
  return true;
}

// Reading gives the current form's index and leaves the record alone at
// level 0; writing changes nothing.
uint16_t TZOFormTable::TransferData(void* buffer, int direction) {
  if (buffer && direction == tdGetData) {
    const int index = CurrentEntryIndex();
    if (index >= 0) {
      const uint16_t value = uint16_t(index);
      // Copied as bytes, so the caller's buffer needs no particular alignment. With no current
      // form the buffer keeps what the caller put there, which RunZOFormChooser relies on.
      std::memcpy(buffer, &value, sizeof value);
    }
  }
  return sizeof(uint16_t);
}

void TZOFormTable::DeleteCurrent() {
  if (TableViewLevel(this) == 0) {
    ShowErrorBox(this, LoadResString(kTextDeleteKind).View());
    return;
  }
  const int index = CurrentEntryIndex();
  if (index < 0) return;
  if (!AskYesNo(WindowObjectFromHandle(TableViewFrame(this)), LoadResString(kTextAskDelete).View(),
                 BoxWarning | BoxDefaultSecond)) return;
  // Removing an entry moves the later ones down by one, so the indexes in Entries are out of date
  // until the reload below.
  ZOFormList.Remove(index);
  ZOFormList.Modified = true;
  TableViewReload(this);
  PostAppCommand(cmZOFormsChanged);
}

void TZOFormTable::DoCommand(uint16_t& command) {
  // The shared handling goes first and may use the command up by setting it to 0. Below, a break
  // marks the command as handled, while a return leaves it as it is.
  ReportWindowCommand(this, command);
  switch (command) {
    case 0:
      return;
    case cmEditRow:
      if (TableViewLevel(this) == 1) EditZOFormProperties(this, false);
      break;
    case cmNewRow:
    case cmInsertRow:
      EditZOFormProperties(this, true);
      break;
    case cmOpenRow:
      // Opening depends on the place: a kind is entered, a form in the chooser is reported to the
      // host, and a form in the list window opens its properties.
      if (TableViewLevel(this) == 0)
        TableViewEnterLevel(this, CurRow);
      else if (Embedded)
        TableViewNotifyHost(this);
      else
        EditZOFormProperties(this, false);
      break;
    case cmDeleteSelection:
      DeleteCurrent();
      break;
    case cmRecordWindowLegalRef:
      // Without the title flag or the shell's hook the command is left unhandled.
      if (!TableViewTitleFlag(this) || !AccountWindowShell.LegalRefOpen) return;
      AccountWindowShell.LegalRefOpen(GetCaption());
      break;
    case cmZOFormsChanged:
      // Every open list sees the notice: it stays unhandled.
      TableViewReload(this);
      return;
    default:
      TReportWindow::DoCommand(command);
      return;
  }
  command = 0;
}

bool TZOFormTable::CaptionChanged(const ShortStr& caption) {
  // With no hook set, no caption counts as having a reference.
  return AccountWindowShell.LegalRefPresent != nullptr && AccountWindowShell.LegalRefPresent(caption);
}

bool TZOFormTable::CommandEnabled(uint16_t command) {
  switch (command) {
    case cmEditRow:
      return TableViewLevel(this) == 1 && CurrentEntryIndex() >= 0;
    case cmNewRow:
      // Also allowed at the level of kinds, where EditZOFormProperties starts the new form as kind
      // 0.
      return true;
    case cmInsertRow:
      return ReportWindowCommandEnabled(this, command);
    case cmDeleteSelection:
      return TableViewLevel(this) == 1 && CurrentEntryIndex() >= 0;
    case cmRecordWindowLegalRef:
      return TableViewTitleFlag(this);
    case cmPrint:
    case cmPrintPreview:
    case cmPrintNow:
      return true;
    default:
      return TReportWindow::CommandEnabled(command);
  }
}

// ---------------------------------------------------------------- windows --

TTableWindow* MakeZOFormListWindow(TWindowBase* parent) {
  auto* window = TTableWindow::Create<TMadeTableWindow>(
      parent, twPlain, nullptr, LoadResString(kTextListTitle).Str().c_str(),
      [](TTableWindow& frame, void*) -> TTableView* { return new (std::nothrow) TZOFormTable(&frame, false); });
  if (!window) return nullptr;
  // OpenZOFormList finds an open list by this kind, so a window without it would be opened a
  // second time.
  window->Kind = kZOFormWindowKind;
  window->HelpIdValue = kZOFormListHelp;
  if (!window->CreateHandle()) {
    // The object exists even though its window could not be made, so it is disposed of here and
    // the caller gets nil.
    DisposeObject(window);
    return nullptr;
  }
  return window;
}

void OpenZOFormList() {
  // An open list window is used again, so this command does not make a second one.
  if (FindMdiChildByKind(kZOFormWindowKind, true)) return;
  MakeZOFormListWindow(nullptr);
}

namespace {

class TZOFormChooser : public TSelectDialog {
 public:
  using TSelectDialog::TSelectDialog;

  TWindow* MakeList(void*) override {
    auto* window = TTableWindow::CreateEmbedded<TMadeTableWindow>(
        this, nullptr,
        [](TTableWindow& frame, void*) -> TTableView* { return new (std::nothrow) TZOFormTable(&frame, true); });
    if (window) window->HelpIdValue = kZOFormChooserHelp;
    return window;
  }

  // Wide enough for a caption with its accounts.
  SIZE ListExtent(TWindow*, int rows) override { return SIZE{kChooserColumns * CharWidth, rows * LinePitch()}; }
};

}  // namespace

int RunZOFormChooser() {
  auto* dialog =
      TSelectDialog::CreateWithButtons<TZOFormChooser>(nullptr, nullptr, LoadResString(kTextListTitle).Str().c_str());
  if (!dialog) return -1;
  dialog->HelpContext = kZOFormChooserHelp;
  // TransferData writes nothing when no form is current. The index then stays 65535, which At
  // answers with nil in a shorter list, and the result is -1.
  uint16_t chosen = 0xFFFF;
  if (!ExecDialogConfirmed(dialog, &chosen)) return -1;
  return ZOFormList.At(chosen) ? int(chosen) : -1;
}

void ChooseZOForm() {
  const int index = RunZOFormChooser();
  if (index < 0) return;
  TRecordWindowOptions options;
  // The options are a filled copy, so the record window is opened from values and not from the
  // list entry itself.
  ZOFormToShellViewParams(ZOFormList.At(index), options);
  OpenRecordWindow(options);
}
