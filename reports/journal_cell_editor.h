// Editing a journal row in the grid: the date, the document number (under
// the date when shown) and the content of a transaction, stored as the
// transaction dialog stores them (date checks, the next number of a new
// date, the hooks and the change notice).
#pragma once

#include <memory>
#include <string>

#include "reports/view_cell_editor.h"

class TJournalView;
class TTransactionRecord;

// The transaction's fields as embedded items: 0 the date (date column,
// line 0), 1 the document (date column, line 1; only when the document is
// shown), 3 the content (content column, up to three lines).
class TTransactionEditPage : public TItemPage {
 public:
  TTransactionEditPage(TJournalView* view, std::unique_ptr<TTransactionRecord> transaction, bool readOnly);
  ~TTransactionEditPage() noexcept(false) override;

  TJournalView* View;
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
  explicit TJournalCellEditor(TJournalView* view);
  TJournalView* Journal;

  void BuildRecordEdit() override;
  int DefaultLine() override { return 0; }
  void AfterViewCommand(std::uint16_t command) override;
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
