// The list table view: rows from a list object, 8-byte data transfer.
#include "reports/list_table_view.h"

#include <cstring>

TListTableView::TListTableView(TWindowBase* parent, uint16_t style) : TReportWindow(parent, style) {
  EnableTransfer();
}

// The list is stored before the reload because RowCount and ItemAt answer from it. The row is set
// last, once the view has taken up the new row count.
void TListTableView::SetList(TItemCollection* list, int row) {
  List = list;
  TableViewReload(this);
  TableViewGoTo(this, 0, row);
}

// Yields null when no list is bound or the index is outside 0 to Count - 1.
void* TListTableView::ItemAt(int index) {
  if (!List || index < 0 || index >= List->Count) return nullptr;
  return List->ItemAt(index);
}

int TListTableView::RowCount() { return List ? List->Count : 0; }

// A null buffer, or a direction other than the two tested, moves no data and just reports the
// size. DataSize is virtual, so a descendant with another record layout must override it together
// with GetData and SetData.
uint16_t TListTableView::TransferData(void* buffer, int direction) {
  if (buffer) {
    if (direction == tdGetData) GetData(buffer);
    if (direction == tdSetData) SetData(buffer);
  }
  return DataSize();
}

void TListTableView::GetData(void* buffer) {
  TListTransfer record{List, CurRow};
  std::memcpy(buffer, &record, sizeof record);
}

void TListTableView::SetData(void* buffer) {
  TListTransfer record{};
  std::memcpy(&record, buffer, sizeof record);
  SetList(record.List, record.Row);
}

uint16_t TListTableView::DataSize() { return sizeof(TListTransfer); }
