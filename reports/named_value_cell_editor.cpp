/*
 * Edits a requisite or definition row inside the table's cells. The editor builds a page for the
 * current row, and the page fetches the record, locks it and fills one text item per column. On
 * storing, the page hands the texts as loaded and as edited to the view's StoreRecord, which
 * decides whether anything is written. FullRow controls which columns CheckCell opens, and the
 * view sets it around the start of an edit.
 */
#include "reports/named_value_cell_editor.h"

#include <memory>
#include <new>

#include "accounting/requisites.h"
#include "core/process_utils.h"
#include "core/text_ops.h"
#include "reports/named_value_view.h"
#include "ui/field_items.h"

namespace {

enum : int { kNameColumn = 0, kValueColumn = 1, kCommentColumn = 2 };

// The row's record (a blank one when appending) locked while the edit lasts;
// a record another work place holds is shown read-only and stores nothing.
class TNamedValuePage : public TItemPage {
 public:
  TNamedValuePage(TNamedValueView* view, int row, bool adding) : View(view), Row(row), Adding(adding) {}
  // The lock is given back only if this page obtained it. The body runs before the members are
  // destroyed, so Record still exists here.
  ~TNamedValuePage() override {
    if (Locked) Record->Unlock();
  }
  TNamedValueView* View;
  int Row;
  bool Adding;
  bool Locked = false;
  std::unique_ptr<TRequisiteRecord> Record;
  TNamedValueBuffer Loaded;

  bool LoadData() override { return true; }
  bool BuildControls() override { return true; }
  ShortStr Title(bool) override { return ShortStr(); }

  // Returning false, for a missing table or a record that is absent or of another type, leaves the
  // page without items.
  bool BuildItems() override {
    TNamedTextTable* table = View->Table();
    if (table == nullptr) return false;
    if (Adding) {
      Record.reset(dynamic_cast<TRequisiteRecord*>(table->BlankRecord()));
    } else {
      Record.reset(View->RecordAt(Row));
      if (Record) {
        Locked = LockRecordOrWarn(*Record, View, 0);
        // The same length limits as the text items are applied, so a stored text that is too long
        // does not differ from its unedited item in the later comparison.
        Loaded = {Record->Name, Record->Comment, Record->Value};
        Loaded.Name.CutAt(kRequisiteNameMax);
        Loaded.Comment.CutAt(kRequisiteCommentMax);
        Loaded.Value.CutAt(kRequisiteValueMax);
      }
    }
    if (!Record) return false;
    // Text items hold one character less than their size.
    auto* name = new TTextItem(kNameColumn, -1, kRequisiteNameMax + 1);
    auto* value = new TTextItem(kValueColumn, -1, kRequisiteValueMax + 1);
    auto* comment = new TTextItem(kCommentColumn, -1, kRequisiteCommentMax + 1);
    name->SetText(Loaded.Name);
    value->SetText(Loaded.Value);
    comment->SetText(Loaded.Comment);
    // The index in Items is the column number, and StoreData reads the texts back by the same
    // indexes.
    Items[0] = name;
    Items[1] = value;
    Items[2] = comment;
    // A new record is never locked, so a missing lock means read-only just for an existing row.
    if (!Adding && !Locked)
      for (TFieldItem* item : Items)
        if (item) item->Enabled = 0;
    return true;
  }

  bool StoreData() override {
    // A read-only page reports success without storing, so the edit can end normally.
    if (!Adding && !Locked) return true;
    // The buffer's field order is name, comment, value, while the columns run name, value,
    // comment; hence item 2 is read before item 1.
    const TNamedValueBuffer edited{TrimShort(static_cast<TTextItem*>(Items[0])->Text),
                                   static_cast<TTextItem*>(Items[2])->Text,
                                   static_cast<TTextItem*>(Items[1])->Text};
    if (View->StoreRecord(*Record, Loaded, edited, Adding)) TableViewReload(View);
    return true;
  }
};

}  // namespace

TNamedValueCellEditor::TNamedValueCellEditor(TNamedValueView* view) : TViewCellEditor(view), Named(view) {
  Options |= ceAfterStore;
  Options2 |= ceReopenAfterUpDown;
}

void TNamedValueCellEditor::AfterStore() { DispatchWaitingAppCommand(); }

void TNamedValueCellEditor::BuildRecordEdit() {
  DisposeObject(RecordEdit);
  RecordEdit = TItemPage::Create<TNamedValuePage>(0, nullptr, Named, Row, Appending);
}

// The base class decides first, and its refusals are passed on unchanged. Of the cells it allows,
// lines after the first (line > 0) get no editor. With FullRow at 0 only the value column opens;
// with 1 or 2 all three columns do.
int TNamedValueCellEditor::CheckCell(int row, int column, bool exact, int& line) {
  const int answer = TViewCellEditor::CheckCell(row, column, exact, line);
  if (answer != ccEditable) return answer;
  if (line > 0) return ccNoEditor;
  if (FullRow == 0 && column != kValueColumn) {
    TableViewInvalidate(TableView, false);
    return ccNoEditor;
  }
  return ccEditable;
}
