// The owner side of in-place cell editing as the overlay editors see it: a
// table view's cell-edit controller gives the cell's rectangle, text and
// typed value, its choosers and the moves that end or continue editing.
// The journal's cell editor and the test owners implement it; the overlay
// editors (ui/overlay_editors.h) know nothing else of the table.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "core/day_number.h"
#include "core/short_str.h"

class TOverlayEditor;
class TWindow;

// The typed value of a cell, 8 bytes: a day number, day seconds or a choice
// index in the first word (the second word 0, or the typed parts of an
// impossible date); a double; or a signed 64-bit count of hundredths.
struct TCellValue {
  uint32_t First = 0, Second = 0;

  static TCellValue FromDouble(double v) { return FromBits(&v); }
  static TCellValue FromHundredths(int64_t v) { return FromBits(&v); }
  double AsDouble() const { return ToBits<double>(); }
  int64_t AsHundredths() const { return ToBits<int64_t>(); }
  bool operator==(const TCellValue&) const = default;

 private:
  static TCellValue FromBits(const void* bits) {
    TCellValue v;
    std::memcpy(&v.First, bits, 4);
    std::memcpy(&v.Second, static_cast<const char*>(bits) + 4, 4);
    return v;
  }
  template <class T>
  T ToBits() const {
    char bits[8];
    std::memcpy(bits, &First, 4);
    std::memcpy(bits + 4, &Second, 4);
    T v;
    std::memcpy(&v, bits, 8);
    return v;
  }
};

class TCellEditor {
 public:
  virtual ~TCellEditor() = default;

  // The live overlay editor; its destructor clears this.
  TOverlayEditor* Editor = nullptr;
  bool Modified = false;      // the row was changed
  int32_t ModalCounter = 0;   // raised around choosers
  // Owner flags.
  bool CommitOnFocusLeave = false;
  bool CommitBeforeRowChange = false;
  bool AdvanceAfterChooser = false;
  bool EditAgainAfterUpDown = false;
  bool RowStepFromOwner = false;
  bool RefreshAfterLineChange = false;

  // ---- the table ----
  virtual TWindow* View() = 0;
  // The row being edited, and the view's own current row (they differ
  // once the view moved on).
  virtual int EditedRow() = 0;
  // The edited column; -1 when the owner does not tell.
  virtual int EditedColumn() { return -1; }
  virtual int ViewCurrentRow() = 0;
  virtual int RowCount() = 0;
  // The current cell inside the view, 1 pixel inside the grid lines;
  // false when it is not visible.
  virtual bool CellRect(RECT& rect) = 0;
  // The font the view draws its cells with (the editors use it too).
  virtual HFONT ViewFont() = 0;

  // ---- the cell ----
  virtual ShortStr GetCellText() = 0;
  virtual void SetCellText(const ShortStr& text) = 0;
  virtual TCellValue GetCellValue() = 0;
  virtual void SetCellValue(const TCellValue& value) = 0;
  // The raw typed text of the field.
  virtual void RecordTypedText(const ShortStr&) {}
  // Every change of an editor's text.
  virtual void OnEditChanged() {}
  // Pads the cell to that many lines.
  virtual void EnsureLines(int) {}

  // ---- the owner's own choosers: false (none) unless the owner has one ----
  virtual bool ChooseText(HWND, ShortStr&) { return false; }
  virtual bool ChooseDate(HWND, DayNumber&) { return false; }
  virtual bool ChooseNumber(HWND, double&) { return false; }
  virtual bool ChooseMoney(HWND, int64_t&) { return false; }
  virtual bool ChooseAccount(HWND, ShortStr&) { return false; }
  virtual bool ChooseItem(HWND, int&) { return false; }
  // Rows to move after a chooser.
  virtual int RowStep(int) { return 1; }

  // ---- ending and moving ----
  // Ends without storing: the editor is destroyed, the focus returns to
  // the view.
  virtual void End() = 0;
  // Stores the row when modified; false when the row refused.
  virtual bool Commit(bool moveOn) = 0;
  virtual void NextCell(bool wrap) = 0;
  virtual void PrevCell() = 0;
  // Begins editing at a cell; -1, -1 the view's current one.
  virtual void Begin(int column, int row) = 0;
  // Destroys the editor and gives the focus back to the view.
  virtual void DestroyControl() = 0;
  // Stores the row when modified; false when the row ended editing.
  virtual bool StoreRow() { return true; }
  // Reloads and repaints keeping the edit state.
  virtual void Refresh() {}
  // The row object's refresh after a store, and its command (3544 from
  // the text edit's menu).
  virtual void RowRefresh() {}
  virtual void RowCommand(uint16_t) {}
};
