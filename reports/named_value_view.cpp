/*
 * Shows the requisites or the definitions as a table and carries out the commands on its rows; the
 * Requisites flag picks the table, texts and settings used. DoCommand tries the cell editor first
 * for whole-row edits and falls back to the dialog when that does not start. Both ways end in
 * StoreRecord, while value-only edits update the record directly. An existing record stays locked
 * from before the dialog opens until after it is stored. Successful stores and deletions call
 * Notify, and the dialog and delete operations then reload the view.
 */
#include "reports/named_value_view.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "accounting/requisites.h"
#include "accounting/typed_value.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/process_utils.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/named_value_cell_editor.h"
#include "reports/shared_data_refresh.h"
#include "reports/table_editing_options.h"
#include "reports/table_window.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/file_dialogs.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

namespace {

constexpr uint16_t kTextRequisitesTitle = 14597, kTextDefinitionsTitle = 14538;
constexpr uint16_t kTextNameColumn = 14401, kTextValueColumn = 14539, kTextCommentColumn = 14540;
constexpr uint16_t kTextDeleteRequisite = 14541, kTextDeleteDefinition = 14542;
constexpr uint16_t kTextRequisite = 14543, kTextNewRequisite = 14544;
constexpr uint16_t kTextDefinition = 14545, kTextNewDefinition = 14546;
constexpr uint16_t kTextNameLabel = 14406, kTextValueLabel = 14547, kTextCommentLabel = 14548;
constexpr uint16_t kTextNameEmpty = 15075;
constexpr uint16_t kTextDuplicateRequisite = 15111, kTextDuplicateDefinition = 15112, kTextDuplicateEnd = 15113;
constexpr uint16_t kTextImportTitle = 14359, kTextExportTitle = 14348;
constexpr uint16_t kTextDefinitionFiles = 16029, kTextRequisiteFiles = 16030;
constexpr int16_t kHelpRequisiteDialog = 2006, kHelpDefinitionDialog = 2005;
constexpr uint16_t kNamedValueStyle = tvsAppendRow | tvsRowCursor | tvsHorzLines | tvsVertLines;
// The value column shows at most this many characters; longer values wrap
// into the cell's hint and the dialog.
constexpr int kValueColumnChars = 40;
constexpr int32_t kHeaderCell = tcCentre | tcPixels;

// CutAt shortens its object in place, so the work is done on a copy and the caller's text keeps
// its full length.
ShortStr Cut(const ShortStr& text, int max) {
  ShortStr out = text;
  out.CutAt(max);
  return out;
}

// The stored texts are cut to the same lengths as the dialog's results. Without this, a text
// longer than its field would look edited even if the user changed nothing.
TNamedValueBuffer BufferOf(const TRequisiteRecord& record) {
  return {Cut(record.Name, kRequisiteNameMax), Cut(record.Comment, kRequisiteCommentMax),
          Cut(record.Value, kRequisiteValueMax)};
}

// The record dialog in two forms. With ValueOnly set, name and comment are plain display fields
// and the Name and Comment pointers stay null, so the other methods test them before use. Value is
// an input field in both forms. Buffer belongs to the caller and must outlive the dialog.
class TNamedValueDialog : public TDialog {
 public:
  TNamedValueDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                    uint8_t barKind, bool valueOnly, bool readOnly, TNamedValueBuffer* buffer)
      : TDialog(parent, templateName, width, height, title, barKind),
        ValueOnly(valueOnly),
        ReadOnly(readOnly),
        Buffer(buffer) {}

  bool ValueOnly, ReadOnly;
  TNamedValueBuffer* Buffer;
  TInputField* Name = nullptr;
  TInputField* Comment = nullptr;
  TInputField* Value = nullptr;

  bool BuildControls() override {
    if (ValueOnly) {
      auto* name = TDisplayField::Create(this, Buffer->Name.Str().c_str(), 2, 2, kRequisiteNameMax);
      auto* comment = TDisplayField::Create(this, Buffer->Comment.Str().c_str(), 2, 4, kRequisiteCommentMax);
      if (!name || !comment || !AddControl(name, LoadResString(kTextNameLabel).Str().c_str()) ||
          !AddControl(comment, LoadResString(kTextCommentLabel).Str().c_str()))
        return false;
    } else {
      Name = new (std::nothrow) TInputField(this, 2, 2, kRequisiteNameMax, 1, kRequisiteNameMax);
      Comment = new (std::nothrow) TInputField(this, 2, 4, kRequisiteCommentMax, 1, kRequisiteCommentMax);
      if (!Name || !Comment || !AddControl(Name, LoadResString(kTextNameLabel).Str().c_str()) ||
          !AddControl(Comment, LoadResString(kTextCommentLabel).Str().c_str()))
        return false;
    }
    Value = new (std::nothrow) TInputField(this, 2, 6, 60, 4, kRequisiteValueMax);
    if (!Value || !AddControl(Value, LoadResString(kTextValueLabel).Str().c_str())) return false;
    return AddStandardButtons(sbOk | sbCancel);
  }

  void SetupControls() override {
    TDialog::SetupControls();
    if (Name) Name->SetText(Buffer->Name);
    if (Comment) Comment->SetText(Buffer->Comment);
    Value->SetText(Buffer->Value);
    if (ReadOnly) {
      // The casts give the three fields one type for the loop; Name and Comment are null in the
      // value-only form and are skipped.
      for (TWindow* field : {static_cast<TWindow*>(Name), static_cast<TWindow*>(Comment), static_cast<TWindow*>(Value)})
        if (field) EnableControl(field, false);
    }
  }

  // Writes the fields back to Buffer as a side effect of closing. A read-only dialog closes
  // without touching Buffer. A name that is empty after trimming keeps the dialog open with the
  // focus on that field, and nothing has been written by then.
  bool CanClose() override {
    if (!TDialog::CanClose()) return false;
    if (ReadOnly) return true;
    // In the value-only form this block is skipped, so the name and comment in Buffer keep what
    // the caller put there.
    if (Name) {
      const ShortStr name = TrimShort(Name->GetText());
      if (name.Empty()) {
        ShowErrorBox(this, LoadResString(kTextNameEmpty).View());
        SetFocus(Name->HWnd);
        return false;
      }
      Buffer->Name = Cut(name, kRequisiteNameMax);
      Buffer->Comment = Cut(Comment->GetText(), kRequisiteCommentMax);
    }
    Buffer->Value = Cut(Value->GetText(), kRequisiteValueMax);
    return true;
  }
};

}  // namespace

bool NamedValueDialog(TWindowBase* owner, bool requisites, bool newRecord, bool valueOnly, bool readOnly,
                      TNamedValueBuffer& buffer) {
  const uint16_t titleId = requisites ? (newRecord ? kTextNewRequisite : kTextRequisite)
                                      : (newRecord ? kTextNewDefinition : kTextDefinition);
  // The dialog works on a copy, so a cancelled or read-only dialog leaves the caller's buffer as
  // it was.
  TNamedValueBuffer edited = buffer;
  auto* dialog = TDialog::CreateBuilt<TNamedValueDialog>(owner, 64, 11, LoadResString(titleId).Str().c_str(),
                                                         bkBottom, valueOnly, readOnly, &edited);
  if (dialog == nullptr) return false;
  dialog->HelpContext = requisites ? kHelpRequisiteDialog : kHelpDefinitionDialog;
  // A read-only dialog is still run, to show the record, but it reports false even on OK. Callers
  // rely on this to store nothing without a lock.
  if (!ExecDialogConfirmed(dialog, nullptr) || readOnly) return false;
  buffer = edited;
  return true;
}

TNamedValueView::TNamedValueView(TWindowBase* parent, bool requisites)
    : TReportWindow(parent, kNamedValueStyle), Requisites(requisites) {
  // The allocation can yield null; RowCount and EditInPlace test for that, and editing then goes
  // through the dialog.
  CellEditor = new (std::nothrow) TNamedValueCellEditor(this);
}

bool TNamedValueView::InPlaceEditing() const {
  return InPlaceEditingAllowed(Requisites ? kNoInPlaceRequisites : kNoInPlaceDefinitions);
}

// False sends the caller to the dialog: there is no editor object, in-place editing is switched
// off for this window, or no cell editor came up.
bool TNamedValueView::EditInPlace(bool exact, bool append) {
  auto* editor = static_cast<TNamedValueCellEditor*>(CellEditor);
  if (editor == nullptr || !InPlaceEditing()) return false;
  // FullRow must be raised before the edit starts, because CheckCell refuses the name and comment
  // columns while it is 0. It is lowered to 1 afterwards, which still admits the whole row.
  editor->FullRow = 2;
  if (append)
    editor->Edit(0, -1, false, false, true, true);
  else
    // The whole row is current: the edit starts at its value.
    editor->BeginAt(1, -1, exact, false);
  editor->FullRow = 1;
  return editor->Editor != nullptr;
}

TNamedTextTable* TNamedValueView::Table() const {
  return Requisites ? static_cast<TNamedTextTable*>(RequisitesTable) : static_cast<TNamedTextTable*>(DefinitionsTable);
}

// The fetched record stays in a unique_ptr until its type is proven, so one of another type is
// deleted rather than leaked. On success release hands it to the caller, who must delete it; the
// callers here wrap it in a unique_ptr at once.
TRequisiteRecord* TNamedValueView::RecordAt(int row) {
  TNamedTextTable* table = Table();
  if (table == nullptr || row < 0 || row >= RowCount()) return nullptr;
  std::unique_ptr<TDbRecord> record(table->GetRecordAt(row, 0));
  if (auto* named = dynamic_cast<TRequisiteRecord*>(record.get())) {
    record.release();
    return named;
  }
  return nullptr;
}

const char* TNamedValueView::SettingsSection() { return Requisites ? "RekvTable" : "OprTable"; }

int TNamedValueView::RowCount() {
  TNamedTextTable* table = Table();
  const int rows = table != nullptr ? std::max(0, int(table->RowCount())) : 0;
  // While the cell editor appends, its blank row counts too: with 5 records the view then has 6
  // rows. A negative count from the table is treated as 0.
  return CellEditor != nullptr && CellEditor->IsAppending() ? rows + 1 : rows;
}

// Builds the row's cells as a linked list in column order: name, value, comment. A null result
// means the row has no record.
TStringValueNode* TNamedValueView::RowItems(int row) {
  std::string texts[3];
  int32_t values[3] = {0, 0, 0};
  if (row == kHeaderRow) {
    texts[0] = LoadResString(kTextNameColumn).Str();
    texts[1] = LoadResString(kTextValueColumn).Str();
    texts[2] = LoadResString(kTextCommentColumn).Str();
    // A header cell's number combines flags with a width in its low bits. With a measured name
    // width of 120 the cell carries tcCentre, tcPixels and 120. The lower limit of 1 covers a
    // width that is still 0 because LoadData has not run.
    values[0] = kHeaderCell | std::max(NameWidth, 1);
    values[1] = kHeaderCell | std::max(ValueWidth, 1);
    // The comment column is marked to stretch and has no tcPixels flag, so unlike the other two it
    // does not depend on a width measured in LoadData.
    values[2] = tcCentre | tcStretch | 33;
  } else {
    std::unique_ptr<TRequisiteRecord> record(RecordAt(row));
    if (!record) return nullptr;
    texts[0] = record->Name.Str();
    texts[1] = record->Value.Str();
    texts[2] = record->Comment.Str();
  }
  TListNode* list = nullptr;
  // Each new node is put in front of the list, so the loop runs backwards: comment, then value,
  // then name, which ends up as the head. A node that could not be made is left out and the list
  // stays intact.
  for (int i = 2; i >= 0; --i)
    if (TListNode* node = NewStringValueNode(ShortStr(texts[i]), values[i], list)) list = node;
  return static_cast<TStringValueNode*>(list);
}

// Measures the columns from the data. Both widths start at their heading's width, so a heading
// fits even over an empty table, and each record scanned can only widen them.
bool TNamedValueView::LoadData() {
  NameWidth = TableViewTextWidth(this, LoadResString(kTextNameColumn));
  ValueWidth = TableViewTextWidth(this, LoadResString(kTextValueColumn));
  if (TNamedTextTable* table = Table()) {
    // Rows written or deleted since the last load count again.
    table->FlushRecordCache();
    table->ScanRecords([this](TDbRecord& record) {
      if (auto* named = dynamic_cast<TRequisiteRecord*>(&record)) {
        NameWidth = std::max(NameWidth, TableViewTextWidth(this, named->Name));
        ValueWidth = std::max(ValueWidth, TableViewTextWidth(this, named->Value));
      }
      return false;
    });
  }
  // Only the value column is capped. If 40 characters take 280 pixels and the longest value
  // measures 900, the column gets 280; if the longest measures 150, it stays at 150.
  ValueWidth = std::min(ValueWidth, TableViewColumnWidthFor(this, kValueColumnChars));
  RegisterReportWindow(this);
  return Table() != nullptr;
}

// The current record's comment, cut to 40 characters, goes before the base class's items. It is
// omitted when the current row has no record.
std::vector<std::string> TNamedValueView::StatusItems() {
  std::vector<std::string> items;
  if (std::unique_ptr<TRequisiteRecord> record{RecordAt(CurRow)}) items.push_back(Cut(record->Comment, 40).Str());
  std::vector<std::string> own = TReportWindow::StatusItems();
  items.insert(items.end(), own.begin(), own.end());
  return items;
}

void TNamedValueView::Notify() {
  if (Requisites)
    NotifyRequisitesChanged();
  else
    NotifyDefinitionsChanged();
}

// The shared storing steps of the dialog and the cell editor. True means the record was posted and
// the change announced. False covers a missing table, an empty name, a declined question,
// unchanged texts and a failed write. The caller keeps ownership of the record and handles its
// lock.
bool TNamedValueView::StoreRecord(TRequisiteRecord& record, const TNamedValueBuffer& loaded,
                                  const TNamedValueBuffer& edited, bool single) {
  TNamedTextTable* table = Table();
  const ShortStr name = TrimShort(edited.Name);
  if (table == nullptr || name.Empty()) return false;
  // The question is asked for new records only. The search covers requisites and definitions
  // together, since a name may be taken in either.
  if (single && FindRequisiteOrDefinition(name.View())) {
    const std::string question = LoadResString(Requisites ? kTextDuplicateRequisite : kTextDuplicateDefinition).Str() +
                                 " " + name.Str() + " " + LoadResString(kTextDuplicateEnd).Str();
    if (!AskYesNo(this, question, BoxWarning | BoxDefaultSecond)) return false;
    // Only a namesake in this view's own table is replaced; one found just in the other table
    // stays, and the new record is added beside it. If the old record cannot be deleted, the new
    // one is not written.
    if (auto existing = table->FindByName(name.View())) {
      if (!table->DeleteRecord(*existing, true)) return false;
      TableViewReload(this);
    }
  }
  record.Name = name;
  record.Value = edited.Value;
  record.Comment = edited.Comment;
  // The trimmed name is compared, so blanks typed around an otherwise unchanged name cause no
  // write. The record's fields have been assigned by now, so the object holds the edited texts
  // even when false is returned.
  if (!single && TNamedValueBuffer{name, edited.Comment, edited.Value} == loaded) return false;
  if (!table->PostRecord(&record)) return false;
  Notify();
  return true;
}

// Runs the whole-record dialog. A new record starts from empty texts and needs no lock; an
// existing one is locked first, and if that fails the dialog opens read-only.
bool TNamedValueView::EditInDialog(bool newRecord) {
  TNamedTextTable* table = Table();
  if (table == nullptr) return false;
  std::unique_ptr<TRequisiteRecord> record;
  bool readOnly = false;
  if (newRecord) {
    record.reset(dynamic_cast<TRequisiteRecord*>(table->BlankRecord()));
  } else {
    record.reset(RecordAt(CurRow));
    if (record) readOnly = !LockRecordOrWarn(*record, this, 0);
  }
  if (!record) return false;
  const TNamedValueBuffer loaded = newRecord ? TNamedValueBuffer{} : BufferOf(*record);
  TNamedValueBuffer edited = loaded;
  bool stored = false;
  if (NamedValueDialog(this, Requisites, newRecord, false, readOnly, edited))
    stored = StoreRecord(*record, loaded, edited, newRecord);
  // Unlocking mirrors the locking above: it is done only for an existing record whose lock was
  // obtained, and only after the store has finished.
  if (!newRecord && !readOnly) record->Unlock();
  TableViewReload(this);
  return stored;
}

// Changes the value alone. Name and comment cannot be edited here, so StoreRecord's name checks
// are not needed and the record is updated directly.
bool TNamedValueView::EditValue() {
  TNamedTextTable* table = Table();
  std::unique_ptr<TRequisiteRecord> record(RecordAt(CurRow));
  if (table == nullptr || !record) return false;
  const bool readOnly = !LockRecordOrWarn(*record, this, 0);
  const TNamedValueBuffer loaded = BufferOf(*record);
  TNamedValueBuffer edited = loaded;
  bool stored = false;
  // The dialog returns false when read-only, so the update is reached only with the lock held. An
  // unchanged value is not written and no notice goes out.
  if (NamedValueDialog(this, Requisites, false, true, readOnly, edited) && !(edited.Value == loaded.Value)) {
    record->Value = edited.Value;
    stored = table->UpdateRecord(*record);
    if (stored) Notify();
  }
  if (!readOnly) record->Unlock();
  TableViewReload(this);
  return stored;
}

bool TNamedValueView::DeleteCurrent() {
  TNamedTextTable* table = Table();
  std::unique_ptr<TRequisiteRecord> record(RecordAt(CurRow));
  if (table == nullptr || !record) return false;
  const std::string question =
      LoadResString(Requisites ? kTextDeleteRequisite : kTextDeleteDefinition).Str() + " " + record->Name.Str();
  // The question opens with its second button as the default, so pressing Enter by habit does not
  // delete the record.
  if (!AskYesNo(this, question, BoxWarning | BoxDefaultSecond)) return false;
  const bool deleted = table->DeleteRecord(*record, true);
  if (deleted) Notify();
  TableViewReload(this);
  return deleted;
}

namespace {

// Fills in a proposed name before the file dialog runs, LV.REK for requisites or LV.OPR for
// definitions. The same extension feeds the file filter, so the two agree.
bool AskExchangeFile(TWindowBase* owner, bool requisites, bool save, ShortStr& fileName) {
  const ShortStr extension(requisites ? "REK" : "OPR");
  TStringNode* filters =
      AddFileFilter(LoadResString(requisites ? kTextRequisiteFiles : kTextDefinitionFiles), extension, nullptr);
  int filterIndex = 1;
  fileName = ShortStr("LV." + extension.Str());
  return RunFileDialog(owner, LoadResString(save ? kTextExportTitle : kTextImportTitle), filters, filterIndex,
                       save ? fdSave : fdOpenExisting, fileName);
}

}  // namespace

NamedValueFileAsker AskNamedValueFile = AskExchangeFile;

bool TNamedValueView::ImportFile() {
  ShortStr fileName;
  if (!AskNamedValueFile(this, Requisites, false, fileName)) return false;
  const bool done = Requisites ? ImportRequisitesFile(fileName.View(), false)
                               : ImportDefinitionsFile(fileName.View(), false);
  // The reload does not depend on the import's result, so the rows shown match the table after a
  // failed import too.
  TableViewReload(this);
  return done;
}

bool TNamedValueView::ExportFile() {
  ShortStr fileName;
  if (!AskNamedValueFile(this, Requisites, true, fileName)) return false;
  return Requisites ? ExportRequisitesFile(fileName.View()) : ExportDefinitionsFile(fileName.View());
}

// The shared report window handling goes first and may use up the command by setting it to 0.
// Commands handled in the switch are set to 0 at the end, while the default branch returns early
// and leaves that to the base class.
void TNamedValueView::DoCommand(uint16_t& command) {
  ReportWindowCommand(this, command);
  switch (command) {
    case 0:
      return;
    case cmEditRow:
      // On a data row the command edits that row; anywhere else, such as the empty row after the
      // last record, it starts a new one.
      if (TableViewOnDataRow(this)) {
        if (!EditInPlace(false, false)) EditInDialog(false);
      } else if (!EditInPlace(true, true)) {
        EditInDialog(true);
      }
      break;
    case cmNewRow:
      if (!EditInPlace(true, true)) EditInDialog(true);
      break;
    case cmInsertRow:
      if (!EditInPlace(false, true)) EditInDialog(true);
      break;
    case cmOpenRow:
      // Opening a row goes straight to the value dialog and does not try the cell editor.
      EditValue();
      break;
    case cmDeleteSelection:
      DeleteCurrent();
      break;
    case cmNamedImport:
      ImportFile();
      break;
    case cmNamedExport:
      ExportFile();
      break;
    case cmNamedReload:
      TableViewReload(this);
      break;
    case cmNamedRefresh:
      PostAppCommand(kAppRefreshSharedData);
      break;
    default:
      TReportWindow::DoCommand(command);
      return;
  }
  command = 0;
}

int TNamedValueView::HintText(uint16_t command, char* buffer) {
  if (command != cmNamedRefresh) return TDocWindow::HintText(command, buffer);
  return CopyHintText(LoadResString(kTextRefreshHint), buffer);
}

bool TNamedValueView::CommandEnabled(uint16_t command) {
  switch (command) {
    case cmEditRow:
    case cmNewRow:
    case cmInsertRow:
    case cmNamedImport:
    case cmNamedExport:
    case cmNamedReload:
    case cmPrint:
    case cmPrintPreview:
    case cmPrintNow:
      return true;
    case cmOpenRow:
    case cmDeleteSelection:
      return TableViewOnDataRow(this);
    case cmNamedRefresh:
      // The check is a function pointer that may be unset, so it is tested before the call; the
      // command stays disabled in that case.
      return ChartSharedChangesPending != nullptr && ChartSharedChangesPending();
    default:
      return ReportWindowCommandEnabled(this, command);
  }
}

namespace {

// The frame around the view. It hands its own flag to the view it makes, so kind, help context and
// table shown agree.
class TNamedValueWindow : public TTableWindow {
 public:
  TNamedValueWindow(TWindowBase* parent, uint8_t kind, const char* title, bool requisites)
      : TTableWindow(parent, kind, title), Requisites(requisites) {
    Kind = requisites ? kKindRequisitesWindow : kKindDefinitionsWindow;
    HelpIdValue = requisites ? kHelpRequisitesWindow : kHelpDefinitionsWindow;
  }
  bool Requisites;
  TTableView* MakeTableView(void*) override { return new (std::nothrow) TNamedValueView(this, Requisites); }
};

}  // namespace

TWindowBase* OpenNamedValueWindow(bool requisites) {
  const std::string title = LoadResString(requisites ? kTextRequisitesTitle : kTextDefinitionsTitle).Str();
  // The flag travels through CreateSimple to the window's constructor. If no window could be
  // created, the result is null and OpenWindow is not called.
  auto* window = TTableWindow::CreateSimple<TNamedValueWindow>(title.c_str(), nullptr, requisites);
  return window != nullptr ? OpenWindow(window) : nullptr;
}
