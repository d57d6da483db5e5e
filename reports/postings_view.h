// The postings of one transaction as a table: the journal window's lower
// pane follows the journal's current transaction and writes every change
// at once; inside the transaction dialog the view edits the dialog's
// transaction, which the dialog writes on OK.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/money.h"
#include "reports/report_window.h"

class TJournalView;
class TTransactionRecord;
class TPostingRecord;

// Grid lines, whole-row cursor, append row, blocks.
inline constexpr std::uint16_t kPostingsViewStyle = 0x0570;
enum : std::uint16_t { cmSavePostings = 50005 };

class TPostingsView : public TReportWindow {
 public:
  // dialogMode: the transaction dialog's view, whose transaction the
  // dialog sets (journal nil).
  TPostingsView(TWindowBase* parent, TJournalView* journal, bool dialogMode = false);
  ~TPostingsView() override;

  TJournalView* Journal;
  const bool DialogMode;
  TTransactionRecord* Transaction = nullptr;
  std::unique_ptr<TTransactionRecord> OwnTransaction;  // the pane's copy of the journal's current one
  // The dialog's view: called when its posting list changed.
  std::function<void()> PostingsChanged;
  bool ReadOnly = false;
  bool FrozenShown = false;
  Money Total = 0;
  // Column widths in characters: the codes widened to the longest, the sum
  // to the largest and the smallest sum as shown.
  int CodeWidth = 15, SumWidth = 15;

  const char* SettingsSection() override { return "ProvTable"; }
  TStringValueNode* RowItems(int row) override;
  int RowCount() override;
  uint16_t RowLineRange() override { return 0x0201; }
  uint8_t ColumnKind(int column) override { return column >= 2 ? 1 : 0; }
  bool LoadData() override;
  std::vector<std::string> StatusItems() override;
  bool CommandEnabled(uint16_t command) override;
  void DoCommand(uint16_t& command) override;
  int HintText(uint16_t command, char* buffer) override;
  ShortStr CellHint(int row, int column, int& line) override;
  bool HintsEnabled() override;

  TPostingRecord* PostingAt(int row);
  // The pane writes at once, so an edit of its transaction starts from the
  // transaction as read under its lock, not from the pane's copy read before
  // it: the pane takes and shows what was locked (a refreshed copy told with
  // 16034). Each row follows its posting (-1 when the posting went
  // elsewhere; rows past the postings stay). False when not locked (held
  // elsewhere, warned, or another work place's).
  bool LockForEdit(std::vector<int>& rows);
  // The pane writes the transaction with its changed postings, tells the
  // others and the ModOper hook (false when the write failed); the dialog's
  // view marks the list changed and tells the dialog.
  bool SavePostings();
  bool InDialog() const { return DialogMode; }

 private:
  // The total, the column widths and whether the frozen column shows.
  void SumPostings();
  // The date check and, in the pane, the EditOperDlg hook that come before
  // every change of the postings; false when refused or handled.
  bool ChangeAllowed();
  // Both accounts of each posting of the rows may be written by the user;
  // else 15078 and false.
  bool AccountsWritable(int first, int count);
  // Copy (24321) and cut (24320) of the selected postings.
  void CopySelected(bool cut);
  // A cut removes without asking; asked: ChangeAllowed ran already.
  void RemoveSelected(bool cut, bool asked = false);
  // After a block or a paste: one waiting program notice, and the focus.
  void AfterBlock();
  // The clipboard's postings into the transaction as locked; true when any.
  bool PasteUnderLock();
  // In the grid; a new posting on the append row.
  void EditInPlace(bool newPosting);
  // The posting dialog: a new posting, or the current row's (past the
  // rows a new one too).
  void EditInDialog(bool newPosting = false);
};

// One write of the pane: its transaction locked as read under the lock
// (LockForEdit), and the pane not reloaded, which would put a copy read
// without the lock in its place, until the lock goes. The transaction
// dialog's view locks nothing: the dialog holds its transaction.
class TPostingsWriteLock {
 public:
  TPostingsWriteLock(TPostingsView* view, std::vector<int>& rows);
  TPostingsWriteLock(TPostingsView* view, int& row);
  ~TPostingsWriteLock();
  TPostingsWriteLock(const TPostingsWriteLock&) = delete;
  TPostingsWriteLock& operator=(const TPostingsWriteLock&) = delete;
  // Whether the pane may write.
  bool Held() const { return Writable; }

 private:
  void Take(std::vector<int>& rows);

  TPostingsView* View;
  TTransactionRecord* Locked = nullptr;
  bool Writable = false, ReloadHeld = false;
};

// Read-only also dims the view and drops its append row.
void SetPostingsReadOnly(TPostingsView* view, bool readOnly);

// The style of an account code cell: red when the chart lacks it, green
// for an analytic account.
std::int32_t AccountCodeStyle(std::string_view code);
// "DEBIT <-> CREDIT".
ShortStr PostingCaption(const TPostingRecord& posting);
