// Editing a posting in the postings view's grid: debit, credit, quantity
// and price (the two lines of the quantity cell), sum and, while the
// frozen column shows, the frozen mark, checked and kept
// consistent as the posting dialog does, then written with the transaction.
#pragma once

#include <optional>

#include "reports/view_cell_editor.h"

class TPostingsView;

class TPostingEditPage : public TItemPage {
 public:
  TPostingEditPage(TPostingsView* view, int index, bool readOnly);
  TPostingsView* View;
  int Index;  // the posting's index; the posting count for a new one
  bool ReadOnly;

  bool BuildItems() override;
  bool LoadData() override { return true; }
  bool StoreData() override;
  // The store onto the transaction as locked, the posting at index: whether
  // it was written, nothing when refused before the write.
  std::optional<bool> StoreLocked(int index);
  bool BuildControls() override { return true; }
  ShortStr Title(bool) override { return ShortStr(); }
};

class TPostingCellEditor : public TViewCellEditor {
 public:
  explicit TPostingCellEditor(TPostingsView* view);
  TPostingsView* Postings;
  void BuildRecordEdit() override;
  // Quantity and price take input only while one of the row's accounts
  // keeps quantities, the price not when an account fixes it.
  int CheckCell(int row, int column, bool exact, int& line) override;
  // No account and no amount.
  bool NewRowEmpty() override;
  // One program notice waiting for the main window is handled at once.
  void AfterStore() override;
};
