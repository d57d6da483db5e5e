// TRecordDialog: a built dialog that shows one record of a list and moves
// through the list with first, previous, next and last buttons, or, in
// single mode, applies one new record after another with an apply button.
// The descendants load, store and begin records; the list they browse is a
// TRecordView (the rows of a table view), or their own CanMove and Move.
//
// A store that fails keeps the dialog on its record: no move, no apply, no
// end other than Cancel. A record that cannot be loaded turns the dialog to
// a new record when one can be begun.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ui/dialog.h"

// Commands of the record dialog's buttons.
enum : uint16_t {
  kCmRecordFirst = 120,
  kCmRecordPrevious = 121,
  kCmRecordNext = 122,
  kCmRecordLast = 123,
  kCmRecordApply = 125,
};
// The apply button's caption.
inline constexpr uint16_t kTextRecordApply = 12146;

// Narrow bar buttons that move through records ("<", ">" and the like);
// false when one cannot be made.
struct TRecordMoveButton {
  const char* Caption;
  uint16_t Command;
};
bool AddRecordMoveButtons(TDialog& dialog, std::initializer_list<TRecordMoveButton> buttons);

// The rows a record dialog browses: a current row among a count of rows.
class TRecordView {
 public:
  virtual ~TRecordView() = default;
  virtual int CurrentRow() = 0;
  virtual int RowCount() = 0;
  // Makes the row current in the current column, scrolled into view.
  virtual void GoToRow(int row) = 0;
  // Moves the current row by step rows.
  virtual void StepRows(int step) = 0;
  virtual void Reload() = 0;
};

// Move kinds.
enum : int { kMoveFirst = 0, kMovePrevious = 1, kMoveNext = 2, kMoveLast = 3 };

class TRecordDialog : public TDialog {
 public:
  // view may be nil: then the descendant answers HasRecords, CanMove and
  // Move, or the dialog has no records. single: an apply button instead of
  // the navigation buttons.
  TRecordDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                uint8_t barKind, TRecordView* view, bool single);

  bool Single = false;
  bool OkDisabled = false;
  bool NewMode = false;
  TRecordView* View = nullptr;  // not owned

  // ---- inherited ----
  // Adds the navigation or apply buttons to the bar when a view is bound.
  // The bar is laid out below what the dialog holds when they are added:
  // descendants place their controls first, then call it, then add their
  // standard buttons.
  bool BuildControls() override;
  void EndModal(int result) override;
  // Loads the current record and renews the caption once the controls exist.
  void SetupControls() override;
  void UpdateControls() override;
  void OnBarButton(uint16_t& command) override;
  void OnKeyDown(TMessage& msg) override;
  void EnableBarButton(uint16_t command, bool enable) override;

  // ---- appended operations, in slot order ----
  virtual bool NewRecord();
  virtual bool LoadRecord();
  virtual bool StoreRecord();
  virtual bool HasRecords();
  virtual bool CanMove(bool forward);
  virtual void Move(int kind);
  virtual void LockCommands(bool lock);
  virtual void SetLoading(bool loading);
  // The window text for the record; empty keeps the title.
  virtual ShortStr Caption(bool newRecord);

  void LoadCurrent();
  bool StoreCurrent();
  // False when nothing moved (no records, no way, invalid fields or a
  // failed store).
  bool Navigate(int kind);
  bool CanMoveEx(bool forward);
  bool IsSingleMode() const { return Single; }
  // Begins a new record (clears the OK-disabled flag first).
  bool BeginNewRecord();
  void RenewCaption();
  void RefreshView();

 private:
  // Runs one of the record operations with the window disabled.
  template <class Call>
  bool Disabled(Call call);
};
