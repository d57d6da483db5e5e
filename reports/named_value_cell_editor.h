// In-place editing in the requisites and definitions windows: by default
// only the value of a row is edited in its cell; the edit and new-row
// commands open the whole row (name, value and comment). A row is stored
// by the same steps as the record dialog.
#pragma once

#include "reports/view_cell_editor.h"

class TNamedValueView;

class TNamedValueCellEditor : public TViewCellEditor {
 public:
  explicit TNamedValueCellEditor(TNamedValueView* view);

  TNamedValueView* Named;
  // 0: the value alone is edited in place; the edit and new-row commands
  // raise it to 2 while they start an edit and leave 1 (the whole row).
  int FullRow = 0;

  void BuildRecordEdit() override;
  int CheckCell(int row, int column, bool exact, int& line) override;
  // One program notice waiting for the main window (the reload a store
  // posted) is handled before the next key.
  void AfterStore() override;
};
