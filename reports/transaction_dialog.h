// The transaction dialog: number, date, document, work place, content, the
// frozen mark and the postings of one transaction. OK writes it as the
// in-place editor does (date checks, the next number of a new date, AddOper
// or ModOper, the change notice); a refusal or a failed write keeps the
// dialog open. The journal's in-place editor is the embedded half
// (TTransactionEditPage).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/day_number.h"
#include "ui/dialog.h"

class TDateField;
class TDisplayField;
class TGridCheckBox;
class TInputField;
class TNumberField;
class TJournalView;
class TPostingsView;
class TTableWindow;
class TTransactionRecord;

enum : std::uint16_t { cmTransactionSaveAndNew = 18002 };
inline constexpr std::int16_t kTransactionDialogHelp = 403;

// The rows of the window a dialog was opened from, which its previous and
// next buttons step through.
class TTransactionSteps {
 public:
  // The transaction (OPER_NUMB) of the nearest row step (-1 or 1) away
  // that stands for another transaction, -1 when there is none; move makes
  // that row current.
  virtual std::int32_t StepTransaction(int step, bool move) = 0;
  // The rows again after a write, the transaction's row current.
  virtual void ReloadAt(std::int32_t number) = 0;

 protected:
  ~TTransactionSteps() = default;
};

// What the dialog shows of a transaction; the copy taken when it was
// filled tells whether anything changed.
struct TTransactionTransfer {
  std::string Number;  // at most 7 characters
  DayNumber Date = kNoDate;
  std::string Document;
  int WorkPlace = 0;
  std::string Content;  // lines separated by CR LF
  bool Frozen = false;
  bool operator==(const TTransactionTransfer&) const = default;
};

class TTransactionDialogLink : public TDialog {
 public:
  // transaction nil: a new one dated with the working date.
  TTransactionDialogLink(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                         uint8_t barKind, TJournalView* journal, std::unique_ptr<TTransactionRecord> transaction,
                         bool readOnly, bool mayAddNext, int postingLines, TTransactionSteps* steps = nullptr);
  ~TTransactionDialogLink() override;

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void OnBarButton(uint16_t& command) override;
  void EndModal(int result) override;

  TJournalView* Journal;  // nil from scripts and the funds window
  std::unique_ptr<TTransactionRecord> Transaction;
  bool IsNew;
  bool ReadOnly;
  bool Locked;  // the transaction's lock is ours to release
  bool MayAddNext;
  int PostingLines;
  bool FrozenShown = false;  // the state the postings last had
  int Saved = 0;             // transactions written while the dialog was open
  // Holding one transaction handed in: a write, or a failed one, ends it.
  bool EndsOnSave = false;
  bool StoreFailed = false;  // the last write failed (not a refusal)
  bool SavedAndNew = false;  // ended by save-and-new
  TTransactionTransfer Shown;
  // The rows the previous and next buttons step through; nil: no buttons.
  TTransactionSteps* Steps = nullptr;

  TDisplayField* Number = nullptr;
  TDateField* Date = nullptr;
  TInputField* Document = nullptr;
  TNumberField* WorkPlace = nullptr;
  TInputField* Content = nullptr;
  TGridCheckBox* Frozen = nullptr;
  TTableWindow* PostingsWindow = nullptr;
  TPostingsView* Postings = nullptr;

  TTransactionTransfer ReadControls();
  // Writes the transaction; false when refused or not written (the dialog
  // stays). True also when there was nothing to write.
  bool Apply();

 private:
  TTransactionTransfer Fill();
  void LoadControls(const TTransactionTransfer& data);
  // Asks when only some postings are frozen; sets the postings' state.
  void FollowFrozenBox();
  void StartNew(DayNumber date);
  // Writes the shown transaction, then shows the one step rows away.
  void StepTo(int step);
};

// Opens the dialog on the transaction of the number (OPER_NUMB; -1 for a
// new one) after the EditOperDlg or AddOperDlg hook; journal: the view that
// shows the result (nil elsewhere). True when anything was written.
// steps: the rows its previous and next buttons step through (none without).
bool EditTransaction(TWindowBase* parent, TJournalView* journal, std::int32_t number, bool mayAddNext = false,
                     TTransactionSteps* steps = nullptr);
// The dialog on a stored transaction whose EditOperDlg hook has already
// declined (an in-place edit that could not start); true when written.
bool EditTransactionAfterHook(TWindowBase* parent, std::int32_t number, TJournalView* journal = nullptr,
                              TTransactionSteps* steps = nullptr);
// The new-transaction command: the AddOperDlg hook first (true: the script
// handled it), then the typical-operation chooser (a chosen operation is
// carried out instead, Cancel stops), then the dialog on a new
// transaction without asking the hook again, dated with the working date
// unless a date is given.
enum class TNewTransactionOutcome { None, ByHook, ByTypicalOperation, ByDialog };
TNewTransactionOutcome AddNewTransaction(TWindowBase* parent, TJournalView* journal, bool mayAddNext,
                                         DayNumber date = kNoDate);
// How the dialog on a transaction handed in ended.
enum class TDialogSaveOutcome { Stored, Cancelled, StoreFailed };
// Opens the dialog on a new transaction assembled elsewhere (a script's)
// for the user to confirm. OK or save-and-new (18002) writes it and ends
// the dialog, save-and-new also setting saveAndNew (left as it was
// otherwise); a failed write ends it as well. Stored with position: the
// open journal window moves to it.
TDialogSaveOutcome EditTransactionInDialog(TWindowBase* parent, std::unique_ptr<TTransactionRecord> transaction,
                                           bool position, bool& saveAndNew);
// Opens the dialog on a transaction held elsewhere (a script object's):
// stored ones under their lock, new ones appended by OK. True on OK; the
// record comes back as the dialog left it.
// With edits a stored transaction is the row as its holder read it, and
// edits the holder's changes since: they go onto the row read under the
// lock unless another work place changed it meanwhile (then told, shown as
// stored, and changedElsewhere set); without OK they come off again.
bool EditTransactionRecord(TWindowBase* parent, std::unique_ptr<TTransactionRecord>& transaction,
                           TTransactionRecord* edits = nullptr, bool* changedElsewhere = nullptr);
// Called with every transaction dialog once it is set up (tests).
extern std::function<void(TDialog&)> TransactionDialogShownHook;
