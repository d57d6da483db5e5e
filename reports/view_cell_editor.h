// The in-place row editor of a table view: knows the edited row, column and
// text line, keeps a copy of the row's cells that the grid draws while the
// row holds changes, holds the record edit (an embedded page of up to 16
// field items, each naming its column and line) and opens the overlay
// editor that fits the current item over the cell. Derived editors build
// the record edit and move data between it and their records.
#pragma once

#include <cstdint>

#include "reports/dialog_link.h"
#include "ui/cell_editor.h"

class TTableView;
class TFieldItem;
class TStringValueNode;

// First option byte.
enum : std::uint8_t {
  ceMoveOnAfterEnter = 0x01,
  ceStoreOnLeave = 0x04,
  ceStoreBeforeRowKeys = 0x08,
  ceContinueNextRow = 0x10,
  ceFocusOkOnLastRow = 0x20,
  cePaintFocused = 0x40,
  ceAfterStore = 0x80,
};
// Second option byte.
enum : std::uint8_t {
  ceChoiceMovesOn = 0x01,
  ceReopenAfterUpDown = 0x02,
  ceNewRowAfterLast = 0x04,
  ceRowStepFromEditor = 0x08,
  ceOneLineCells = 0x10,
};

// CheckCell answers.
enum : int { ccEditable = 0, ccNoEditor = 2, ccOutside = 3 };

// Editor kinds beyond the overlay editors' 0 to 8.
inline constexpr int kEditorNeedsNone = 9, kEditorNone = 10;

class TViewCellEditor : public TCellEditor, public TLinkHost {
 public:
  explicit TViewCellEditor(TTableView* view);
  ~TViewCellEditor() override;

  int FieldIndex = -1;
  TFieldItem* Field = nullptr;
  std::uint8_t Options = ceMoveOnAfterEnter | ceStoreOnLeave | ceStoreBeforeRowKeys | ceContinueNextRow;
  std::uint8_t Options2 = ceChoiceMovesOn;
  bool ClickedOnEditedRow = false;
  TDialogLink* RecordEdit = nullptr;  // owned
  bool ChangesPending = false, ItemsChanged = false, RebuildRecordEdit = true;
  int AppendedRow = -1, ReturnColumn = -1, ReturnLine = -1;
  TStringValueNode* Items = nullptr;  // owned copy of the edited row
  bool Appending = false, AppendAtEnd = false, MovingBetweenFields = false, RepaintAfterEdit = false;
  TTableView* TableView;
  int Row = -1, Column = -1, Line = -1, MaxLine = 2;
  bool Closing = false;
  int StoreResult = 0;
  bool ReloadingItems = false;
  bool Storing = false;  // the record edit is being written: moves of the view wait

  // ---- the editor's own operations ----
  virtual void AfterControlCreated() {}
  virtual void SyncField();
  // The item of the column and line (line adjusted when nearest); -1 none.
  virtual int FieldIndexFor(int column, int& line, bool nearest);
  virtual bool OnViewCommand(std::uint16_t command);
  virtual void StoreCellText(const ShortStr& text, int column, bool append, bool keep, int line);
  virtual void RowChanged(int row);
  virtual void AfterViewCommand(std::uint16_t command);
  virtual int DefaultLine() { return 0; }
  virtual int CheckCell(int row, int column, bool exact, int& line);
  virtual int EditorKind();
  // Derived editors make the record edit here (replacing the old one).
  virtual void BuildRecordEdit() {}
  // The row opened for reading only (a neighbour holds it, a closed
  // period): the edit began, though no control opened over a cell.
  virtual bool RowReadOnly() const { return false; }
  virtual void AfterStore() {}
  // The row being added holds nothing yet (derived editors know what empty
  // is for their records): committing it drops it instead.
  virtual bool NewRowEmpty() { return false; }

  // ---- what the overlay editors ask ----
  TWindow* View() override;
  int EditedRow() override { return Row; }
  int EditedColumn() override { return Column; }
  int ViewCurrentRow() override;
  int RowCount() override;
  bool CellRect(RECT& rect) override;
  HFONT ViewFont() override;
  ShortStr GetCellText() override;
  void SetCellText(const ShortStr& text) override;
  TCellValue GetCellValue() override;
  void SetCellValue(const TCellValue& value) override;
  void EnsureLines(int count) override;
  void End() override;
  bool Commit(bool moveOn) override { return CommitRow(moveOn, true); }
  void NextCell(bool wrap) override { NextField(wrap, true, true); }
  void PrevCell() override { PrevField(); }
  void Begin(int column, int row) override;
  void DestroyControl() override;
  bool StoreRow() override;
  void Refresh() override { RefreshItems(); }

  // ---- the record edit's host ----
  void ClearPage() override {}
  ShortStr RowPart(int column, int line) override { return CellLine(column, line); }
  void SetRowPart(int column, int line, const ShortStr& text, int option, int flag) override;
  void SetChanged() override { ChangesPending = true; }
  void SetRecord(void*) override {}
  void GetRecord(void*) override {}

  // ---- operations ----
  // False when no control opened over the cell.
  bool BeginAt(int column, int line, bool exact, bool append);
  // False when no control opened (the row was stored or the edit ended).
  bool Edit(int column, int line, bool nextRowWithoutEditor, bool storeWhenClosedAtOnce, bool appendAtEnd,
            bool newRow);
  bool CommitRow(bool moveOn, bool check);
  void NextField(bool noStoreAtEnd, bool storeWhenClosedAtOnce, bool continueWithNewRow);
  void PrevField();
  void Reposition(bool forgetRow);
  void LoadItems();
  void RefreshItems();
  ShortStr CellLine(int column, int line);
  void SetCurrentText(const ShortStr& text);
  bool IsAppending() const { return Appending; }
  bool Unlocked() const { return ModalCounter == 0; }
  // The field item of the index when its kind is one of the mask's
  // (bit per kind); nil otherwise.
  TFieldItem* FieldOf(int index, std::uint32_t kinds);

  // What the view draws for a row: a copy of the edited row's cells while
  // they hold changes (the caller owns it), nil to draw the row itself;
  // rowToRead is the data row to ask (rows after an appended one move down).
  TStringValueNode* PaintItems(int row, int& rowToRead);

 private:
  void SyncControlFlags();
  void ScrollEditedColumnIntoView();
  void KeepControlInsideView();
  void ApplyControl();
  // Writes the record edit; a refusal sets bit 0 of the store result.
  void StoreRecordEdit();
  // Opens the cell when it has an editor (a walk's step); false otherwise.
  bool EditIfEditable(int column, int line, bool storeWhenClosedAtOnce);
};

// The typed accessors of derived editors.
ShortStr CellEditorGetText(TViewCellEditor* editor, int index);
void CellEditorSetText(TViewCellEditor* editor, int index, const ShortStr& text);
double CellEditorGetNumber(TViewCellEditor* editor, int index);
void CellEditorSetNumber(TViewCellEditor* editor, int index, double value);
std::int64_t CellEditorGetSum(TViewCellEditor* editor, int index);
void CellEditorSetSum(TViewCellEditor* editor, int index, std::int64_t value);
std::uint16_t CellEditorGetChoice(TViewCellEditor* editor, int index);
void CellEditorSetChoice(TViewCellEditor* editor, int index, std::uint16_t value);
std::uint16_t CellEditorGetDate(TViewCellEditor* editor, int index);
void CellEditorSetDate(TViewCellEditor* editor, int index, std::uint16_t value);
