// TListTableView: a report view whose rows are the items of a list object.
// Its data transfer is 8 bytes: the list pointer, then the current row.
// Descendants draw the items; this type only binds the list.
#pragma once

#include <cstdint>

#include "core/item_collection.h"
#include "reports/report_window.h"

#pragma pack(push, 1)
struct TListTransfer {
  TItemCollection* List;
  int32_t Row;
};
#pragma pack(pop)
static_assert(sizeof(TListTransfer) == 8);

class TListTableView : public TReportWindow {
 public:
  TListTableView(TWindowBase* parent, uint16_t style);

  TItemCollection* List = nullptr;  // not owned

  // Binds the list, reloads and makes the row current in column 0.
  void SetList(TItemCollection* list, int row);
  void* ItemAt(int index);
  int RowCount() override;

  uint16_t TransferData(void* buffer, int direction) override;
  virtual void GetData(void* buffer);
  virtual void SetData(void* buffer);
  virtual uint16_t DataSize();
};
