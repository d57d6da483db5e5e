// Editing a transaction's row in the grid (the journal, the funds movement
// window): the date, the document number (under the date when shown) and
// the content of a transaction, stored as the transaction dialog stores them
// (date checks, the next number of a new date, the hooks and the change
// notice).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "reports/transaction_rows.h"
#include "reports/view_cell_editor.h"

class TTransactionRecord;

// The transaction's fields as embedded items: 0 the date (date column,
// line 0), 1 the document (date column, line 1; only when the document is
// shown), 3 the content (content column, up to three lines).
class TTransactionEditPage : public TItemPage {
 public:
  TTransactionEditPage(TTableView* view, TTransactionRows* rows, std::unique_ptr<TTransactionRecord> transaction,
                       bool readOnly);
  ~TTransactionEditPage() noexcept(false) override;

  TTableView* View;
  TTransactionRows* Rows;
  std::unique_ptr<TTransactionRecord> Transaction;  // nil for a new one
  bool ReadOnly;

  bool BuildItems() override;
  bool LoadData() override { return true; }
  bool StoreData() override;
  bool BuildControls() override { return true; }
  ShortStr Title(bool) override { return ShortStr(); }
};

class TJournalCellEditor : public TViewCellEditor {
 public:
  TJournalCellEditor(TTableView* view, TTransactionRows* rows);
  TTransactionRows* Rows;
  // The date and the document are edited on the button-face colour (the
  // funds movement window, where the rows are postings).
  bool ShadeDateItems = false;

  void AfterControlCreated() override;
  void BuildRecordEdit() override;
  int CheckCell(int row, int column, bool exact, int& line) override;
  int DefaultLine() override { return 0; }
  void AfterViewCommand(std::uint16_t command) override;
  bool RowReadOnly() const override;
  // One program notice waiting for the main window is handled at once.
  void AfterStore() override;

 private:
  // The last row's edit was built for reading only; it stays known after
  // the edit ends without a control.
  bool BuiltReadOnly = false;
};

// Writes an edited transaction as the journal's dialogs do: the date checks
// (and for a changed date the old one's), the next number of a new date,
// AppendRecord or UpdateRecord, AddOper or ModOper, the change notice.
// False when refused or not written (nothing changed then); writeFailed,
// when given, tells the failed write from a refusal.
bool ApplyTransactionEdit(TRootObject* owner, TTransactionRecord& transaction, bool isNew, DayNumber oldDate,
                          bool* writeFailed = nullptr);
// The content as stored: cut to the width (a line break counting as one
// character), lines separated by CR LF.
std::string StoredTransactionComment(const std::string& edited, int width);
// The content with every lone CR or LF made CR LF (for an edit control).
std::string TransactionCommentWithCrLf(const std::string& comment);
